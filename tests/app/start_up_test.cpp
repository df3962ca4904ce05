#include "window_fixture.h"

#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"

#include <QFileInfo>

namespace {

TEST_F(WindowTest, FirstStartCreatesTheDatabaseWithoutAskingAndShowsTheEmptyTable)
{
    TForm1& form = start();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "there was nothing to overwrite";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "Database\r" + databasePath() + "\ris created!");
    EXPECT_EQ(withLineBreaks(dialogs.messages[0]).split('\n').size(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
    EXPECT_TRUE(form.ZQueryInvItems.active());
    EXPECT_TRUE(form.ZQueryInvItems.isEmpty());
    EXPECT_EQ(form.windowTitle(), "Testing of Numeric Fields with Zeos and Firebird");

    const QStringList titles = {"ITEMTEST1", "ITEMTEST2", "ITEMDECIMAL8", "ITEMDECIMAL4", "ITEMNUMERIC8", "ITEMNUMERIC4",
                                "ITEMTEST3", "ITEMTEST4", "NAME", "ID", "CREATED"};
    const auto& columns = form.RxDBGrid1->columns();
    ASSERT_EQ(columns.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(columns[i].title, titles[i]);
    EXPECT_EQ(columns[8].fieldName, "ITEMSNAME");
    EXPECT_EQ(columns[0].designWidth, 225);
    EXPECT_EQ(columns[9].designWidth, 100);
}

TEST_F(WindowTest, StartWithRowsShowsThemAndFitsTheCurrencyEdits)
{
    start();
    stop();
    execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME, ITEMNUMERIC4) VALUES ('a', 1.25)");
    execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME, ITEMNUMERIC4) VALUES ('b', 2.5)");
    dialogs.clear();
    TForm1& form = start();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(form.ZQueryInvItems.recordCount(), 2);
    EXPECT_EQ(form.LabelA->text(), "#,##0.##");

    struct Fit {
        widgets::DBCurrEdit* edit;
        unsigned decimals;
        const char* displayFormat;
    };
    for (const Fit& fit : {Fit{form.RxDBCurrEditItemTest1, 2, "#,##0.00"}, Fit{form.RxDBCurrEditItemTest2, 4, "#,##0.00"},
                           Fit{form.RxDBCurrEditItemDecimal8, 3, "###0.000"},
                           Fit{form.RxDBCurrEditItemDecimal4, 4, "#,##0.0000"},
                           Fit{form.RxDBCurrEditNumeric8, 10, "###0.00###"},
                           Fit{form.RxDBCurrEditNumeric4, 5, "#,##0.##"}}) {
        EXPECT_EQ(fit.edit->decimalPlaces(), fit.decimals) << fit.edit->objectName().toStdString();
        EXPECT_EQ(fit.edit->displayFormat(), fit.displayFormat) << fit.edit->objectName().toStdString();
        EXPECT_TRUE(fit.edit->isEnabled());
    }
}

TEST_F(WindowTest, UnusableFileAndNoKeepsTheFileAndOpensTheWindowAsLaidOut)
{
    {
        QFile file(databasePath());
        file.open(QIODevice::WriteOnly);
        file.write("no database at all");
    }
    // a session file that must not be applied after a failed start
    {
        QFile session(QStringLiteral("numbench.max"));
        session.open(QIODevice::WriteOnly);
        session.write("[FormMain]\nForm1_Height=333\nForm1_Width=444\n");
    }
    dialogs.answers = {Dialogs::Answer::No};
    TForm1& form = start();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("Do you wish overwrite existing Database:\r" + databasePath() + "?"));
    EXPECT_EQ(dialogs.messages, QStringList{"Database create aborted!"});
    ASSERT_EQ(dialogs.errors.size(), 1) << "the second open's error";
    EXPECT_FALSE(dialogs.errors[0].isEmpty());
    EXPECT_EQ(QFileInfo(databasePath()).size(), 18) << "the file is left alone";
    EXPECT_EQ(form.LabelA->text(), "LabelA");
    EXPECT_NE(form.height(), 333);
    EXPECT_FALSE(form.RxDBCurrEditItemTest1->isEnabled());
    EXPECT_FALSE(form.ZQueryInvItems.active());
}

TEST_F(WindowTest, MissingClientLibraryIsReportedAndTheWindowStaysUsable)
{
    std::filesystem::remove(executableDirectory.path() / "fb464");
    TForm1& form = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("fb464/lib/libfbclient.so")) << dialogs.errors[0].toStdString();
    EXPECT_FALSE(form.ZQueryInvItems.active());
    EXPECT_EQ(form.LabelA->text(), "LabelA");
}

}  // namespace
