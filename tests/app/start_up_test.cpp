/*
 * Checks how the window starts up, depending on what sits at the database path: nothing, a
 * database with rows, a file the engine cannot read, a database missing objects the program needs,
 * a directory, or no client library. Each test calls start() on the WindowTest fixture, whose
 * dialogs object records questions, messages and errors and hands out the answers a test sets
 * beforehand. The tests then check the recorded texts, the files beside the executable, and the
 * state of ZQueryInvItems and the form's controls. The parameterized fixtures build the bad
 * database in SetUp before any start. The incomplete cases first create a real database with a
 * start/stop cycle and then alter it through execOnDatabase.
 */
#include "window_fixture.h"

#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"

#include <QDir>
#include <QFileInfo>
#include <ostream>

namespace {

TEST_F(WindowTest, FirstStartCreatesTheDatabaseWithoutAskingAndShowsTheEmptyTable)
{
    TForm1& form = start();
    // Nothing existed at the path, so there was nothing to overwrite and no question may be asked.
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "there was nothing to overwrite";
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message separates its parts with \r. The next line converts them to \n and expects
    // exactly three lines: "Database", the path, "is created!".
    EXPECT_EQ(dialogs.messages[0], "Database\r" + databasePath() + "\ris created!");
    EXPECT_EQ(withLineBreaks(dialogs.messages[0]).split('\n').size(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
    EXPECT_TRUE(form.ZQueryInvItems.active());
    EXPECT_TRUE(form.ZQueryInvItems.isEmpty());
    EXPECT_EQ(form.windowTitle(), "Testing of Numeric Fields with Zeos and Firebird");

    // Titles are listed in grid order. Column 8 is titled NAME but bound to ITEMSNAME (checked
    // below), so a title need not match its field name.
    const QStringList titles
        = {"ITEMTEST1", "ITEMTEST2", "ITEMDECIMAL8", "ITEMDECIMAL4", "ITEMNUMERIC8", "ITEMNUMERIC4",
           "ITEMTEST3", "ITEMTEST4", "NAME",         "ID",           "CREATED"};
    const auto& columns = form.RxDBGrid1->columns();
    ASSERT_EQ(columns.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(columns[i].title, titles[i]);
    EXPECT_EQ(columns[8].fieldName, "ITEMSNAME");
    EXPECT_EQ(columns[0].designWidth, 225);
    EXPECT_EQ(columns[9].designWidth, 100);
}

// Only the second start is under test; the first one exists just to create the database that the
// rows go into.
TEST_F(WindowTest, StartWithRowsShowsThemAndFitsTheCurrencyEdits)
{
    start();
    // The rows are inserted while the window is stopped. The recorded dialogs are then cleared so
    // that only the second start's messages are checked.
    stop();
    execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME, ITEMNUMERIC4) VALUES ('a', 1.25)");
    execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME, ITEMNUMERIC4) VALUES ('b', 2.5)");
    dialogs.clear();
    TForm1& form = start();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(form.ZQueryInvItems.recordCount(), 2);
    // After a successful start LabelA shows a format text; on a failed start it keeps its design
    // text "LabelA" (see the No test).
    EXPECT_EQ(form.LabelA->text(), "#,##0.##");

    // Pairs each currency edit with the decimal places and display format it must have after a
    // start with rows present.
    struct Fit {
        widgets::DBCurrEdit* edit;
        unsigned decimals;
        const char* displayFormat;
    };
    for (const Fit& fit :
         {Fit{form.RxDBCurrEditItemTest1, 2, "#,##0.00"}, Fit{form.RxDBCurrEditItemTest2, 4, "#,##0.00"},
          Fit{form.RxDBCurrEditItemDecimal8, 3, "###0.000"}, Fit{form.RxDBCurrEditItemDecimal4, 4, "#,##0.0000"},
          Fit{form.RxDBCurrEditNumeric8, 10, "###0.00###"}, Fit{form.RxDBCurrEditNumeric4, 5, "#,##0.##"}}) {
        // The object name is added to the failure message so that a failing case names its edit.
        EXPECT_EQ(fit.edit->decimalPlaces(), fit.decimals) << fit.edit->objectName().toStdString();
        EXPECT_EQ(fit.edit->displayFormat(), fit.displayFormat) << fit.edit->objectName().toStdString();
        EXPECT_TRUE(fit.edit->isEnabled());
    }
}

// Files the engine cannot read as a database: the offer is to move them
// aside, never to delete them.
struct UnreadableFile {
    // name becomes the test's suffix and its printed form; content is written byte for byte to the
    // database path.
    const char* name;
    QByteArray content;
};

// Lets googletest print the parameter by its name instead of dumping its bytes.
void PrintTo(const UnreadableFile& c, std::ostream* out) { *out << c.name; }

class UnreadableDatabaseFile : public WindowTest, public ::testing::WithParamInterface<UnreadableFile> {
protected:
    // Writes the bad file before any test starts the window; for ZeroLength this leaves an empty
    // file at the path.
    void SetUp() override
    {
        WindowTest::SetUp();
        QFile file(databasePath());
        file.open(QIODevice::WriteOnly);
        file.write(GetParam().content);
    }
    // Lists plain files in the executable's directory that match the pattern a moved-aside
    // database is expected to take.
    QStringList movedAside() const
    {
        return QDir(QString::fromStdString(executableDirectory.path().string()))
            .entryList({QStringLiteral("TESTOFNUMBERS.FDB.2*")}, QDir::Files);
    }
};

TEST_P(UnreadableDatabaseFile, NoLeavesTheFileAndOpensTheWindowAsLaidOut)
{
    // a session file that must not be applied after a failed start
    {
        // A session file asking for height 333. Later the height must differ from 333, which shows
        // the session file was not applied after the aborted start.
        QFile session(QStringLiteral("numbench.max"));
        session.open(QIODevice::WriteOnly);
        session.write("[FormMain]\nForm1_Height=333\nForm1_Width=444\n");
    }
    // Exactly one answer is queued: No to the single move-aside question.
    dialogs.answers = {Dialogs::Answer::No};
    TForm1& form = start();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("The file\r" + databasePath() + "\ris not a database"))
        << dialogs.questions[0].toStdString();
    EXPECT_TRUE(dialogs.questions[0].contains("Move it aside"));
    EXPECT_EQ(dialogs.messages, QStringList{"Database create aborted!"});
    EXPECT_TRUE(dialogs.errors.isEmpty()) << "the reason stood in the question";
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), GetParam().content) << "the file is left alone";
    EXPECT_TRUE(movedAside().isEmpty());
    // The window stays as laid out: the label keeps its design text, the edits are disabled and
    // the dataset is closed.
    EXPECT_EQ(form.LabelA->text(), "LabelA");
    EXPECT_NE(form.height(), 333);
    EXPECT_FALSE(form.RxDBCurrEditItemTest1->isEnabled());
    EXPECT_FALSE(form.ZQueryInvItems.active());
}

TEST_P(UnreadableDatabaseFile, YesMovesItAsideAndCreatesANewDatabase)
{
    // No answer is set here; the test relies on the fixture's default leading to the move, as the
    // assertions below require.
    TForm1& form = start();
    ASSERT_EQ(dialogs.questions.size(), 1);
    const QStringList moved = movedAside();
    ASSERT_EQ(moved.size(), 1);
    // The full path of the moved copy; the creation message must contain this exact path, not just
    // the file name.
    const QString keptAs = QString::fromStdString(executableDirectory.path().string()) + "/" + moved[0];
    QFile kept(keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), GetParam().content);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Database\r" + databasePath() + "\ris created!"));
    EXPECT_TRUE(dialogs.messages[0].contains(keptAs)) << "the new name is shown";
    EXPECT_TRUE(form.ZQueryInvItems.active());
    EXPECT_TRUE(form.ZQueryInvItems.isEmpty());
}

// The lambda names each instance after its name field. RandomPages is 16384 bytes of a single
// repeated value.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableDatabaseFile,
                         ::testing::Values(UnreadableFile{"Text", "no database at all"},
                                           UnreadableFile{"ZeroLength", ""},
                                           UnreadableFile{"RandomPages", QByteArray(16384, '\x5a')}),
                         [](const auto& info) { return std::string(info.param.name); });

// A database that opens but lacks what the bench needs (a creation that
// stopped half-way, or one made by another tool): named at start, with the
// offer to move it aside, never changed without a yes.
struct IncompleteDatabase {
    const char* name;
    std::vector<std::string> mends;  // SQL that takes the default database apart
    QStringList named;  // what the question must name
    bool rowsShown;  // after No
};

void PrintTo(const IncompleteDatabase& c, std::ostream* out) { *out << c.name; }

class IncompleteDatabaseTest : public WindowTest, public ::testing::WithParamInterface<IncompleteDatabase> {
protected:
    // Creates a complete database with one start/stop cycle, runs the mends in listed order, then
    // clears dialogs so the test sees only its own start's dialogs.
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        stop();
        for (const std::string& sql : GetParam().mends)
            execOnDatabase(sql);
        dialogs.clear();
    }
    QStringList movedAside() const
    {
        return QDir(QString::fromStdString(executableDirectory.path().string()))
            .entryList({QStringLiteral("TESTOFNUMBERS.FDB.2*")}, QDir::Files);
    }
};

TEST_P(IncompleteDatabaseTest, NoNamesWhatIsMissingAndChangesNothing)
{
    dialogs.answers = {Dialogs::Answer::No};
    TForm1& form = start();
    ASSERT_EQ(dialogs.questions.size(), 1);
    const QString& question = dialogs.questions[0];
    EXPECT_TRUE(question.startsWith("The database\r" + databasePath() + "\rlacks what this program needs:"))
        << question.toStdString();
    for (const QString& what : GetParam().named)
        EXPECT_TRUE(question.contains(what)) << what.toStdString() << " in " << question.toStdString();
    EXPECT_TRUE(question.contains("Move it aside"));
    EXPECT_EQ(dialogs.messages, QStringList{"Database create aborted!"});
    EXPECT_TRUE(movedAside().isEmpty());
    // rowsShown depends on the case. Missing trigger or generator objects still let the table
    // open; a missing or retyped column, or no table at all, keeps it closed.
    EXPECT_EQ(form.ZQueryInvItems.active(), GetParam().rowsShown);
    // If the dataset opened after No, it must be read-only.
    EXPECT_TRUE(!form.ZQueryInvItems.active() || form.ZQueryInvItems.readOnly())
        << "no row may be started that could not be written";
    // Create Database answered Yes makes the table writable again
    dialogs.answers = {Dialogs::Answer::Yes};
    // Create Database answered Yes rebuilds the database; afterwards the dataset must be open and
    // writable.
    form.BitBtnCreateDBClick();
    ASSERT_TRUE(form.ZQueryInvItems.active());
    EXPECT_FALSE(form.ZQueryInvItems.readOnly());
}

TEST_P(IncompleteDatabaseTest, YesMovesItAsideAndANewRowCanBePosted)
{
    TForm1& form = start();
    ASSERT_EQ(dialogs.questions.size(), 1);
    ASSERT_EQ(movedAside().size(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Database\r" + databasePath() + "\ris created!"));
    EXPECT_TRUE(dialogs.messages[0].contains(movedAside()[0]));
    ASSERT_TRUE(form.ZQueryInvItems.active());
    // Appending and posting through the field checks that the rebuilt database accepts a new row.
    // The engine's text shows four decimals, so 7.25 reads back as "7.2500".
    form.ZQueryInvItems.append();
    form.ZQueryInvItemsITEMNUMERIC4->setText("7.25");
    form.ZQueryInvItems.post();
    EXPECT_EQ(scalarOnDatabase("SELECT ITEMNUMERIC4 FROM INVITEMS"), "7.2500");
}

// Each named entry is a substring the question must contain. Only the first two cases keep every
// column, so only they show rows after No.
INSTANTIATE_TEST_SUITE_P(
    Databases, IncompleteDatabaseTest,
    ::testing::Values(
        IncompleteDatabase{"HalfMade",
                           {"DROP TRIGGER TRIGINVITEMSID", "DROP GENERATOR GEN_INVITEMSID"},
                           {"the generator GEN_INVITEMSID", "BEFORE INSERT trigger on INVITEMS"},
                           true},
        IncompleteDatabase{
            "InactiveTrigger", {"ALTER TRIGGER TRIGINVITEMSID INACTIVE"}, {"BEFORE INSERT trigger"}, true},
        IncompleteDatabase{"ColumnOfAnotherType",
                           {"ALTER TABLE INVITEMS DROP ITEMTEST4", "ALTER TABLE INVITEMS ADD ITEMTEST4 VARCHAR(30)"},
                           {"the column ITEMTEST4", "VARCHAR"},
                           false},
        IncompleteDatabase{
            "ColumnMissing", {"ALTER TABLE INVITEMS DROP ITEMDECIMAL8"}, {"the column ITEMDECIMAL8"}, false},
        IncompleteDatabase{"NoTable", {"DROP TABLE INVITEMS"}, {"the table INVITEMS"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every other cause of a failed open: the reason first, no question, what
// is there untouched, the window open with the dataset closed. (A broken
// runtime and a database held by another program are tried on the built
// program, in other processes.)
TEST_F(WindowTest, SomethingElseAtTheDatabasePathIsReportedAndKept)
{
    // A directory, with a subdirectory inside it, takes the database path. The start must report
    // an error, ask nothing, and leave both directories in place.
    QDir().mkpath(databasePath() + "/inside");
    TForm1& form = start();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("The database " + databasePath() + " could not be opened"))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("left as it is"));
    EXPECT_FALSE(form.ZQueryInvItems.active());
    EXPECT_TRUE(QFileInfo(databasePath() + "/inside").isDir());
}

TEST_F(WindowTest, MissingClientLibraryIsReportedAndTheWindowStaysUsable)
{
    // Removes the client library's directory next to the executable. The error must name the
    // library path beneath it, and the window must still open with the dataset closed.
    std::filesystem::remove(executableDirectory.path() / "fb464");
    TForm1& form = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("fb464/lib/libfbclient.so")) << dialogs.errors[0].toStdString();
    EXPECT_FALSE(form.ZQueryInvItems.active());
    EXPECT_EQ(form.LabelA->text(), "LabelA");
}

}  // namespace
