/*
 * Tests how the database layer reports and survives bad input: a missing client library or
 * database file, a file that is not a database, a failing script statement, and values that a
 * field or the engine refuses. Each failure is caught as exception text through messageOf and
 * searched for the detail that names its cause. Then the state after it is checked: the connection
 * stays unconnected, files on disk keep their byte length, and earlier script statements stay in
 * place. The RefusedPost fixture seeds two rows before each test, so a lost, changed or extra row
 * shows up in the count and the list.
 */
#include "engine_fixture.h"

#include "db/connection_settings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using db::DataSetState;
using testing_db::EngineTest;

// Runs the action and returns the what() text of any std::exception it throws, or the "(no error)"
// marker when it returns normally; tests compare against that marker to assert that something
// failed. Exceptions not derived from std::exception are not caught here and propagate to the
// test.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(BadConnection, MissingClientLibraryNamesThePath)
{
    db::Connection connection;
    testing_db::configure(connection, "/tmp/none.fdb");
    connection.setLibraryLocation("/nowhere/fb464/lib/libfbclient.so");
    const std::string message = messageOf([&] { connection.connect(); });
    EXPECT_NE(message.find("/nowhere/fb464/lib/libfbclient.so"), std::string::npos) << message;
    EXPECT_FALSE(connection.connected());
}

TEST(BadConnection, MissingDatabaseFileGivesTheEnginesMessage)
{
    testing_db::TemporaryDirectory directory;
    db::Connection connection;
    testing_db::configure(connection, (directory.path() / "absent.fdb").string());
    const std::string message = messageOf([&] { connection.connect(); });
    EXPECT_NE(message.find("absent.fdb"), std::string::npos) << message;
    EXPECT_FALSE(connection.connected());
}

TEST(BadConnection, FileThatIsNoDatabaseIsRefusedAndKept)
{
    testing_db::TemporaryDirectory directory;
    const auto path = directory.path() / "TESTOFNUMBERS.FDB";
    // The 22 bytes written here are checked again once connect has failed.
    std::ofstream(path) << "this is not a database";
    db::Connection connection;
    testing_db::configure(connection, path.string());
    const std::string message = messageOf([&] { connection.connect(); });
    EXPECT_NE(message, "(no error)");
    EXPECT_FALSE(connection.connected());
    // "this is not a database" is 22 characters, so a size of 22 shows that the failed connect
    // neither truncated nor rewrote the file.
    EXPECT_EQ(std::filesystem::file_size(path), 22u);
}

TEST(BadConnection, CreatingOverAnExistingFileFails)
{
    testing_db::TemporaryDirectory directory;
    const auto path = directory.path() / "TESTOFNUMBERS.FDB";
    std::ofstream(path) << "keep me";
    db::Connection connection;
    testing_db::configure(connection, path.string());
    EXPECT_THROW(testing_db::createEmptyDatabase(connection), db::DatabaseError);
    // "keep me" is 7 bytes, so a size of 7 after the throw shows the refused creation wrote
    // nothing over the existing file.
    EXPECT_EQ(std::filesystem::file_size(path), 7u);
}

TEST_F(EngineTest, FailingStatementStopsTheScriptAndNamesIt)
{
    db::ScriptProcessor processor;
    processor.setConnection(&connection);
    // The middle statement is misspelled so the script fails partway: T1 before it must exist, and
    // T3 after it must never have been run.
    processor.setScript(
        {"CREATE TABLE T1 (A INTEGER);", "CREATE TABLEX T2 (B INTEGER);", "CREATE TABLE T3 (C INTEGER);"});
    const std::string message = messageOf([&] { processor.execute(); });
    EXPECT_NE(message.find("TABLEX"), std::string::npos) << message;
    // Counts rows in the engine's system table of relations to see whether each table was created.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T1'"), "1")
        << "statements before the failure stay committed";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T3'"), "0");
}

class RefusedPost : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME, ITEMNUMERIC4) VALUES (1, 'one', 1)");
        exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME, ITEMNUMERIC4) VALUES (2, 'two', 2)");
        openQuery();
    }
    // After a refused post the row is still being edited with what was typed,
    // and the table holds what it held.
    void expectNothingLost(const std::string& message, const char* typedName)
    {
        // A state other than Browse means the query is still appending or editing, so what was
        // typed was not thrown away.
        EXPECT_NE(message, "(no error)");
        EXPECT_NE(query.state(), DataSetState::Browse);
        EXPECT_EQ(fields.ITEMSNAME->asString(), typedName);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), "2");
        // LIST joins the names in sorted order with commas, so "one,two" shows that neither seeded
        // name changed and no third row appeared.
        EXPECT_EQ(
            scalar("SELECT CAST(LIST(ITEMSNAME) AS VARCHAR(100)) FROM (SELECT ITEMSNAME FROM INVITEMS ORDER BY 1)"),
            "one,two");
    }
};

TEST_F(RefusedPost, DuplicateKey)
{
    query.append();
    // Id 1 already belongs to the seeded row 'one', so the post must fail on the primary key.
    fields.INVITEMSID->setAsInt64(1);
    fields.ITEMSNAME->setText("dup");
    const std::string message = messageOf([&] { query.post(); });
    EXPECT_NE(message.find("PRIMARY"), std::string::npos) << message;
    expectNothingLost(message, "dup");
}

TEST_F(RefusedPost, NameLongerThanTenCharacters)
{
    query.edit();
    // "eleven char" is 11 characters, one more than the test name says the column takes.
    fields.ITEMSNAME->setText("eleven char");
    const std::string message = messageOf([&] { query.post(); });
    EXPECT_NE(message.find("truncation"), std::string::npos) << message;
    expectNothingLost(message, "eleven char");
    // Cancel drops the typed text, so the field shows the stored 'one' again.
    query.cancel();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "one");
}

TEST_F(RefusedPost, OverflowingNumericIsRefusedBeforeTheValueChanges)
{
    query.edit();
    fields.ITEMSNAME->setText("typed");
    // The value is refused inside setText, before any post; the message must name both the field
    // and the rejected text.
    const std::string message = messageOf([&] { fields.ITEMNUMERIC8->setText("12345678901.5"); });
    EXPECT_NE(message.find("ITEMNUMERIC8"), std::string::npos) << message;
    EXPECT_NE(message.find("12345678901.5"), std::string::npos) << message;
    // The seeding inserts never set ITEMNUMERIC8, so still being null shows the refused setText
    // left it unchanged.
    EXPECT_TRUE(fields.ITEMNUMERIC8->isNull()) << "the field keeps its value";
    // Text that is not a number at all is refused the same way, naming its field.
    const std::string garbage = messageOf([&] { fields.ITEMDECIMAL4->setText("12x"); });
    EXPECT_NE(garbage.find("ITEMDECIMAL4"), std::string::npos) << garbage;
}

TEST_F(RefusedPost, EngineOverflowOfAScaledColumn)
{
    // 10^15 with 4 decimals does not fit the 64-bit storage of NUMERIC(16,4)
    const std::string message
        = messageOf([&] { exec("UPDATE INVITEMS SET ITEMNUMERIC4 = 1000000000000000 WHERE INVITEMSID = 1"); });
    EXPECT_NE(message.find("overflow"), std::string::npos) << message;
    // The failed UPDATE leaves the stored 1, shown with the column's four decimals.
    EXPECT_EQ(scalar("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = 1"), "1.0000");
}

}  // namespace
