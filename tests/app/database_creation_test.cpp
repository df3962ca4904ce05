#include "window_fixture.h"

#include "db/database_error.h"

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
        dialogs.clear();
    }
};

TEST_F(CreateDatabaseTest, YesRebuildsEverythingFromThePanesCurrentText)
{
    QStringList table = window->SynEditCreate->lines();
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
    EXPECT_THROW(window->BitBtnCreateDBClick(), db::DatabaseError);
    EXPECT_FALSE(window->ZQueryInvItems.active());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "no success message";

    window->SynEditCreateTerm->setLines(original);
    dialogs.clear();
    window->BitBtnCreateDBClick();  // the table script is split at ';' again
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(window->ZQueryInvItems.active());
}

TEST_F(CreateDatabaseTest, FailingTableStatementKeepsTheWindowUsable)
{
    QStringList table = window->SynEditCreate->lines();
    table.replaceInStrings("CREATE GENERATOR", "CREATE GENERATORX");
    window->SynEditCreate->setLines(table);
    try {
        window->BitBtnCreateDBClick();
        FAIL() << "the statement must fail";
    } catch (const db::DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("GENERATORX"));
    }
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'INVITEMS'"), "1")
        << "the table, committed before the failure, stays";
}

}  // namespace
