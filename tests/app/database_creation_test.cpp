/*
 * Tests the window's database creation: BitBtnCreateDBClick runs the table and trigger panes'
 * scripts after a question. The tests check the outcome through the fixture's recorded dialogs,
 * the query's state and direct statements on the database file. SetUp posts one row first, so a
 * rebuild shows by dropping it. A yes rebuilds everything and a no leaves all as it was. A failing
 * or cancelled run throws db::DatabaseError naming the database and leaves no file behind, and a
 * lock file held elsewhere refuses the run before any question.
 */
#include "window_fixture.h"

#include "db/database_error.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <ostream>

namespace {

class CreateDatabaseTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        window->ZQueryInvItems.append();
        window->ZQueryInvItemsITEMSNAME->setText("old row");
        window->ZQueryInvItems.post();
        // Cleared so each test sees only the dialogs of its own run, not those of start() and the
        // post.
        dialogs.clear();
    }
};

TEST_F(CreateDatabaseTest, YesRebuildsEverythingFromThePanesCurrentText)
{
    QStringList table = window->SynEditCreate->lines();
    // Lowering the generator's start to 500 shows the run took the pane's current text: the next
    // insert gets 501.
    table.replaceInStrings("SET GENERATOR GEN_INVITEMSID TO 10000;", "SET GENERATOR GEN_INVITEMSID TO 500;");
    window->SynEditCreate->setLines(table);
    window->BitBtnCreateDBClick();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(dialogs.messages, QStringList{"Database\r" + databasePath() + "\ris created!"});
    EXPECT_TRUE(window->ZQueryInvItems.active());
    EXPECT_TRUE(window->ZQueryInvItems.isEmpty()) << "the old rows are gone";

    execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME) VALUES ('x')");
    EXPECT_EQ(scalarOnDatabase("SELECT INVITEMSID FROM INVITEMS"), "501") << "generator and trigger rebuilt";
}

TEST_F(CreateDatabaseTest, NoLeavesRowsAndConnectionAsTheyWere)
{
    // The answer to the one question; the test above queues none, and its run goes ahead.
    dialogs.answers = {Dialogs::Answer::No};
    window->BitBtnCreateDBClick();
    EXPECT_EQ(dialogs.messages, QStringList{"Database create aborted!"});
    EXPECT_TRUE(window->ZQueryInvItems.active());
    EXPECT_EQ(window->ZQueryInvItems.recordCount(), 1);
}

TEST_F(CreateDatabaseTest, BrokenTriggerFailsAndTheNextRunAfterMendingItSucceeds)
{
    QStringList trigger = window->SynEditCreateTerm->lines();
    const QStringList original = trigger;
    trigger.insert(8, QString());  // an empty line inside the trigger body
    window->SynEditCreateTerm->setLines(trigger);
    // The error leaves the click handler, and the query stays closed afterwards.
    EXPECT_THROW(window->BitBtnCreateDBClick(), db::DatabaseError);
    EXPECT_FALSE(window->ZQueryInvItems.active());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "no success message";
    EXPECT_FALSE(QFileInfo::exists(databasePath())) << "no half-made database is left";

    window->SynEditCreateTerm->setLines(original);
    dialogs.clear();
    window->BitBtnCreateDBClick();  // the table script is split at ';' again
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "there was nothing left to overwrite";
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(window->ZQueryInvItems.active());
}

// A failed or cancelled run drops the database it has just created, so the
// next start cannot open half a database silently; the message says so and
// names the line of the pane.
struct FailedRun {
    // The test's name, used by PrintTo and by the suite's name generator.
    const char* name;
    const char* replace;  // in the table pane
    const char* by;
    const char* trigger;  // the trigger pane instead, when set
    // Text the error message must hold besides the sentence naming the database.
    const char* expected;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const FailedRun& run, std::ostream* out) { *out << run.name; }

class FailedCreation : public CreateDatabaseTest, public ::testing::WithParamInterface<FailedRun> { };

TEST_P(FailedCreation, LeavesNoDatabaseAndSaysSo)
{
    const FailedRun& run = GetParam();
    // A run either swaps the trigger pane's whole text or replaces one string in the table pane.
    if (run.trigger) {
        window->SynEditCreateTerm->setLines(QString::fromUtf8(run.trigger).split('\n'));
        // the endless block is stopped through the box's Cancel, once the
        // box counts the trigger pane's statement
        auto* clock = new QTimer(window.get());
        // The slot runs on the window's thread, so it fires only while the run lets events
        // through; the timer, a child of the window, goes with it.
        QObject::connect(clock, &QTimer::timeout, window.get(), [this, clock] {
            auto* box = window->findChild<QProgressDialog*>();
            // Cancel only once the box reaches the trigger pane's statement, so the table script
            // has run before.
            if (box && box->labelText().contains("trigger script pane: statement 1 of 1")) {
                box->findChild<QPushButton*>()->click();  // as the user does
                clock->stop();
            }
        });
        clock->start(200);
    } else {
        QStringList table = window->SynEditCreate->lines();
        table.replaceInStrings(QString::fromUtf8(run.replace), QString::fromUtf8(run.by));
        window->SynEditCreate->setLines(table);
    }
    QString message;
    try {
        window->BitBtnCreateDBClick();
        // Reached only if the click returns; any other exception type fails the test as uncaught.
        ADD_FAILURE() << "the run must fail";
    } catch (const db::DatabaseError& error) {
        message = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(message.contains("The database " + databasePath() + " was not created.")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(run.expected))) << message.toStdString();
    EXPECT_FALSE(message.contains("239155408"));
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_FALSE(window->ZQueryInvItems.active());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The lambda names each instance after its run; the unterminated quote must be reported by its
// line in the table pane, the endless block by the word cancelled.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailedCreation,
    ::testing::Values(FailedRun{"BrokenStatement", "CREATE GENERATOR", "CREATE GENERATORX", nullptr, "GENERATORX"},
                      FailedRun{"UnterminatedString", "CREATE GENERATOR GEN_INVITEMSID;",
                                "CREATE GENERATOR 'GEN_INVITEMSID;", nullptr, "line 53 of the table script pane"},
                      FailedRun{"CancelledEndlessBlock", nullptr, nullptr,
                                "EXECUTE BLOCK AS\nDECLARE I INTEGER = 0;\nBEGIN\n  WHILE (1 = 1) DO I = I + 1;\nEND",
                                "cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateDatabaseTest, RefusedWhileAnotherWindowHoldsTheDatabase)
{
    window.reset();  // the first window's lock goes with it
    // Taken before start(), so the new window finds the lock file held; QLockFile writes this
    // process's id, which the error then names.
    QLockFile other(databasePath() + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    TForm1& second = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("is open in another window (process id "
                                           + QString::number(QCoreApplication::applicationPid())))
        << dialogs.errors[0].toStdString();
    EXPECT_FALSE(second.ZQueryInvItems.active());
    // The refused window throws std::runtime_error instead of running the scripts.
    EXPECT_THROW(second.BitBtnCreateDBClick(), std::runtime_error);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "not even asked";
    // The row posted in SetUp is still in the file: nothing was rebuilt.
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'old row'"), "1");
}

}  // namespace
