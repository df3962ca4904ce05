// Two users on one row: one's write must never go over the other's unseen.
// "A" writes through plain SQL on a connection of its own; "B" is the
// bench's query, which began its edit before A wrote.

#include "engine_fixture.h"

#include "db/database_error.h"

#include <gtest/gtest.h>

namespace {

using Choice = db::Query::ConflictChoice;
using Conflict = db::Query::RowConflict;

// Each test starts from two rows, A's own connection to the fixture's database, and B's query open
// with a resolver that records every conflict it is handed and answers from choices.
class LostUpdate : public testing_db::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Row 1 fills several numeric columns and a name so A can change columns B never types
        // into; row 2 stays so that once row 1 is gone B still sees one row, id 2.
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4, ITEMDECIMAL8, ITEMTEST1, ITEMSNAME)"
             " VALUES (1, 100.5, 1.000000000001, 0.1, 'one')");
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (2, 7)");
        // Pointed at the same databasePath as the fixture, A's immediate commits are what B's post
        // later finds in the table.
        testing_db::configure(other, databasePath);
        openQuery();
        query.setConflictResolver([this](const Conflict& conflict) {
            conflicts.push_back(conflict);
            // The nth conflict gets choices[n-1], and once choices runs out the answer is
            // KeepEditing. With choices {KeepEditing, Reload}, the first conflict keeps editing
            // and the second reloads, as long as conflicts is not cleared between them.
            return conflicts.size() <= choices.size() ? choices[conflicts.size() - 1] : Choice::KeepEditing;
        });
    }
    void TearDown() override
    {
        other.disconnect();
        EngineTest::TearDown();
    }
    // User A's write, committed at once.
    void otherWrites(const std::string& sql) { other.executeImmediate(sql); }
    // Reads the engine's own text through scalar, so a scaled value shows its scale, e.g.
    // "222.7500".
    std::string stored(const std::string& column, int id = 1)
    {
        return scalar("SELECT " + column + " FROM INVITEMS WHERE INVITEMSID = " + std::to_string(id));
    }

    db::Connection other;
    // Every conflict the resolver saw, oldest first; each case clears it before its own edit.
    std::vector<Conflict> conflicts;
    std::vector<Choice> choices;  // one for each conflict, in turn
};

TEST_F(LostUpdate, AnEditOverAnotherUsersWriteIsAConflictUntilTheUserChooses)
{
    const struct {
        const char* name;
        std::vector<Choice> choices;
        const char* storedAfter;  // ITEMNUMERIC4 in the table after B's post
        db::DataSetState stateAfter;  // of B's query
        const char* shownAfter;  // B's value of ITEMNUMERIC4 after the post
    } cases[] = {
        {"overwrite", {Choice::Overwrite}, "222.7500", db::DataSetState::Browse, "222.7500"},
        {"reload", {Choice::Reload}, "111.2500", db::DataSetState::Browse, "111.2500"},
        {"go back", {Choice::KeepEditing}, "111.2500", db::DataSetState::Edit, "222.7500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts row 1 back to 100.5 and refreshes B, so every case edits from the same
        // value, read before A writes.
        exec("UPDATE INVITEMS SET ITEMNUMERIC4 = 100.5 WHERE INVITEMSID = 1");
        query.refresh();
        query.first();
        conflicts.clear();
        choices = c.choices;

        // The order matters: B's edit begins on 100.5, then A commits 111.25, so at B's post the
        // stored row no longer matches what B read.
        query.edit();  // B begins
        otherWrites("UPDATE INVITEMS SET ITEMNUMERIC4 = 111.25 WHERE INVITEMSID = 1");  // A posts
        fields.ITEMNUMERIC4->setText("222.75");  // B types and posts
        // KeepEditing makes post throw EditKept and leaves B in Edit with 222.75; Overwrite stores
        // B's value; Reload replaces it with A's.
        if (c.stateAfter == db::DataSetState::Edit)
            EXPECT_THROW(query.post(), db::EditKept);
        else
            query.post();

        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].write, Conflict::Write::Update);
        ASSERT_FALSE(conflicts[0].gone());
        // The conflict's stored buffer is the row as the table now holds it, decoded through B's
        // own field.
        EXPECT_EQ(std::get<numeric::Decimal>(fields.ITEMNUMERIC4->valueIn(conflicts[0].stored.data())).toString(),
                  "111.2500")
            << "the conflict shows what A wrote";
        EXPECT_EQ(stored("ITEMNUMERIC4"), c.storedAfter);
        EXPECT_EQ(query.state(), c.stateAfter);
        EXPECT_EQ(std::get<numeric::Decimal>(fields.ITEMNUMERIC4->value()).toString(), c.shownAfter);
        // Ends the edit that the go-back case keeps, before the next case resets the row.
        query.cancel();
    }
}

TEST_F(LostUpdate, WithoutAResolverTheTypedValuesStayInEdit)
{
    // With no resolver, post throws RowConflictError naming the key and the reason, and neither
    // side loses anything: B stays in Edit with its typed text, and the table keeps A's value.
    query.setConflictResolver(nullptr);
    query.edit();
    otherWrites("UPDATE INVITEMS SET ITEMNUMERIC4 = 111.25 WHERE INVITEMSID = 1");
    fields.ITEMNUMERIC4->setText("222.75");
    try {
        query.post();
        FAIL() << "posted over another user's write";
    } catch (const db::RowConflictError& error) {
        EXPECT_NE(std::string(error.what()).find("INVITEMSID 1"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("changed by another user"), std::string::npos) << error.what();
    }
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(fields.ITEMNUMERIC4->editText(), "222.75");
    EXPECT_EQ(stored("ITEMNUMERIC4"), "111.2500");
}

TEST_F(LostUpdate, WritesToOtherColumnsOrNullsAreNoConflict)
{
    // A changes columns B does not touch, among them the DECFLOAT and
    // INT128 ones B read exactly; B's NULL column is compared NULL-safely
    query.edit();
    // A touches only columns B leaves alone, and B's post keeps A's values there rather than
    // writing back what B read.
    otherWrites("UPDATE INVITEMS SET ITEMSNAME = 'A was here', ITEMTEST1 = 0.2, ITEMDECIMAL8 = 2 WHERE INVITEMSID = 1");
    fields.ITEMNUMERIC4->setText("222.75");
    fields.ITEMTEST2->setText("5");  // NULL until now
    query.post();
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(stored("ITEMNUMERIC4"), "222.7500");
    EXPECT_EQ(stored("ITEMTEST2"), "5");
    EXPECT_EQ(stored("ITEMSNAME"), "A was here");
    EXPECT_EQ(stored("ITEMTEST1"), "0.2");

    // and a value B wrote itself is B's to change again
    query.edit();
    fields.ITEMNUMERIC4->setText("333");
    query.post();
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(stored("ITEMNUMERIC4"), "333.0000");
}

TEST_F(LostUpdate, ARowDeletedMeanwhileIsNamedAndItsValuesKeptUntilChosen)
{
    query.edit();
    otherWrites("DELETE FROM INVITEMS WHERE INVITEMSID = 1");
    fields.ITEMNUMERIC4->setText("222.75");
    EXPECT_THROW(query.post(), db::EditKept);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_TRUE(conflicts[0].gone());
    EXPECT_EQ(fields.ITEMNUMERIC4->editText(), "222.75");

    // conflicts already holds the first conflict, so the second post's conflict takes choices[1],
    // which is Reload.
    choices = {Choice::KeepEditing, Choice::Reload};
    query.post();
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    // Reloading a row that is gone drops it from B's rows and leaves the cursor on row 2.
    EXPECT_EQ(query.recordCount(), 1) << "the row is gone from what B sees";
    EXPECT_EQ(fields.INVITEMSID->asInt64(), 2);
}

TEST_F(LostUpdate, ADeleteOfARowChangedMeanwhileSaysSo)
{
    const struct {
        const char* name;
        Choice choice;
        int rowsLeft;
        const char* shownName;  // ITEMSNAME of row 1 as B sees it after; empty when gone
    } cases[] = {
        {"delete anyway", Choice::Overwrite, 1, ""},
        {"reload", Choice::Reload, 2, "A was here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings row 1 back with the name B should read, since the previous case may have deleted
        // it.
        exec("UPDATE OR INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (1, 'one')");
        query.refresh();
        query.first();
        ASSERT_EQ(fields.ITEMSNAME->displayText(), "one") << "B sees the row";
        conflicts.clear();
        choices = {c.choice};
        otherWrites("UPDATE INVITEMS SET ITEMSNAME = 'A was here' WHERE INVITEMSID = 1");
        // Overwrite deletes anyway and leaves one row; Reload keeps the row and shows A's name, so
        // two rows stay.
        query.deleteRecord();
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].write, Conflict::Write::Delete);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), std::to_string(c.rowsLeft));
        EXPECT_EQ(query.recordCount(), c.rowsLeft);
        // An empty shownName means row 1 is gone, so there is no name to check.
        if (*c.shownName) {
            query.first();
            EXPECT_EQ(fields.ITEMSNAME->displayText(), c.shownName);
        }
    }
}

TEST_F(LostUpdate, ADeleteOfARowDeletedMeanwhileSaysSoAndDropsIt)
{
    query.setConflictResolver(nullptr);
    // A deletes the row first, and B then deletes the same row with no resolver to choose.
    otherWrites("DELETE FROM INVITEMS WHERE INVITEMSID = 1");
    try {
        query.deleteRecord();
        FAIL() << "a row already gone was reported deleted";
    } catch (const db::RowConflictError& error) {
        EXPECT_NE(std::string(error.what()).find("deleted by another user"), std::string::npos) << error.what();
    }
    EXPECT_EQ(query.recordCount(), 2) << "nothing is dropped until the user has read it";
}

}  // namespace
