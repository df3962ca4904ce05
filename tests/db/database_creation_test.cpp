/*
 * Checks what creating a database from the default scripts leaves behind, and how creation
 * behaves: the table's columns, key, generator and trigger, where the file lands, forced writes,
 * and a failing script that keeps or drops the database. The EngineTest fixture supplies an
 * already created database, its connection and a query. Tests that point the connection at another
 * file point it back at databasePath before they return, so the fixture's clean-up finds its own
 * database.
 */
#include "engine_fixture.h"

#include "db/connection_settings.h"
#include "db/database_creation.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

namespace {

using testing_db::EngineTest;

TEST_F(EngineTest, DefaultScriptsBuildTableGeneratorAndTrigger)
{
    // The table holds eleven columns, the same eleven that the next test checks one by one by name
    // and kind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'INVITEMS'"), "11");
    EXPECT_EQ(scalar("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC"
                     " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
                     " WHERE RC.RDB$RELATION_NAME = 'INVITEMS' AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              "INVITEMSID");
    // GEN_ID with an increment of 0 reads the generator's current value without advancing it, so
    // this checks the start value the scripts set.
    EXPECT_EQ(scalar("SELECT GEN_ID(GEN_INVITEMSID, 0) FROM RDB$DATABASE"), "10000");
    // RDB$TRIGGER_INACTIVE is 0 for an active trigger.
    EXPECT_EQ(scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIGINVITEMSID'"), "0");
    EXPECT_EQ(scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "8192");
    EXPECT_EQ(scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "UTF8");
}

TEST_F(EngineTest, ColumnsComeInScriptOrderAsTheirFieldKinds)
{
    // A separate query on the fixture's connection, read by position: field i must be the i-th
    // column of the create script.
    db::Query plain;
    plain.setConnection(&connection);
    plain.setSql("SELECT * FROM INVITEMS");
    plain.open();
    const std::vector<std::pair<std::string, db::DataType>> expected
        = {{"ITEMTEST1", db::DataType::Float},     {"ITEMTEST2", db::DataType::Float},
           {"ITEMTEST3", db::DataType::Float},     {"ITEMTEST4", db::DataType::Float},
           {"ITEMDECIMAL8", db::DataType::FMTBcd}, {"ITEMNUMERIC8", db::DataType::FMTBcd},
           {"ITEMDECIMAL4", db::DataType::BCD},    {"ITEMNUMERIC4", db::DataType::BCD},
           {"INVITEMSID", db::DataType::Largeint}, {"ITEMSCREATED", db::DataType::Date},
           {"ITEMSNAME", db::DataType::String}};
    ASSERT_EQ(plain.fieldCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < plain.fieldCount(); ++i) {
        EXPECT_EQ(plain.field(i).fieldName(), expected[i].first);
        // The column name is streamed with the failure, so a mismatch says which column it is.
        EXPECT_EQ(plain.field(i).dataType(), expected[i].second) << expected[i].first;
    }
}

TEST_F(EngineTest, CreateLineMakesTheFileAtTheConnectionsPathNotTheStatementsName)
{
    // the working directory is elsewhere; only the full path counts
    const auto other = directory.path() / "elsewhere" / "OTHER.FDB";
    std::filesystem::create_directories(other.parent_path());
    db::Connection second;
    // The second connection gets the full path under the temporary directory; the checks below
    // show the file appears there and nothing appears under the working directory with the
    // statement's name.
    testing_db::configure(second, other.string());
    testing_db::createEmptyDatabase(second);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "TESTOFNUMBERS.FDB"));
    // After creation the connection's properties hold only the code page line.
    EXPECT_TRUE(second.properties().lines() == std::vector<std::string>{"codepage=UTF8"});
}

TEST_F(EngineTest, DisconnectClosesTheQuery)
{
    openQuery();
    ASSERT_TRUE(query.active());
    connection.disconnect();
    EXPECT_FALSE(query.active());
    EXPECT_FALSE(connection.connected());
    // openQuery attaches again on its own when the connection is closed.
    openQuery();  // reconnects on its own
    EXPECT_TRUE(connection.connected());
}

TEST_F(EngineTest, ForcedWritesAreTheEnginesUnlessTheCreationTurnsThemOff)
{
    // With default options the engine's forced writes are on, read as 1 from the monitoring table.
    EXPECT_EQ(scalar("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), "1");
    connection.disconnect();
    const auto scratch = directory.path() / "SCRATCH.FDB";
    testing_db::configure(connection, scratch.string());
    db::CreationOptions options;
    options.forcedWrites = false;
    // Creating on the same connection leaves it attached to SCRATCH.FDB, so the scalar below reads
    // the new database.
    db::createDatabase(connection, testing_db::defaultScripts(), options);
    EXPECT_EQ(scalar("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), "0");
    connection.dropDatabase();
    testing_db::configure(connection, databasePath);  // for the fixture's own clean-up
}

// A script that fails leaves the database to its caller, or drops it and
// says so; either way the error names the statement's line in that script.
class FailingCreationScript : public ::testing::TestWithParam<bool> { };

TEST_P(FailingCreationScript, KeepsOrDropsTheDatabase)
{
    // true drops the database when the script fails, false leaves it in place; the instantiation
    // names these Dropped and Kept.
    const bool drop = GetParam();
    testing_db::TemporaryDirectory directory;
    const auto path = directory.path() / "BROKEN.FDB";
    db::Connection connection;
    testing_db::configure(connection, path.string());
    db::CreationScripts scripts = testing_db::defaultScripts();
    // The error message must carry this script name.
    scripts.triggerName = "the trigger script";
    scripts.trigger.insert(scripts.trigger.begin() + 8, "");  // an empty line inside the trigger body
    db::CreationOptions options;
    options.dropWhenScriptFails = drop;
    // The note must follow the "was not created." sentence directly, as the check below expects.
    options.failureNote = "\nNOTE";
    std::string message;
    try {
        db::createDatabase(connection, scripts, options);
        // Reached only when creation did not throw.
        ADD_FAILURE() << "the broken trigger must fail";
    } catch (const db::DatabaseError& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("of the trigger script):"), std::string::npos) << message;
    const auto server = testing_db::testServer();
    // On a test server the database is named by its server location text; locally it is named by
    // its path alone.
    const std::string name
        = server ? db::ServerLocation{server->host, server->port, path.string()}.text() : path.string();
    // The not-created sentence followed by the note appears exactly when the database was dropped.
    EXPECT_EQ(message.find("The database " + name + " was not created.\nNOTE") != std::string::npos, drop) << message;
    // The file can only be checked on this machine.
    if (!server) {
        EXPECT_EQ(std::filesystem::exists(path), !drop);
    }
    if (!drop)
        connection.dropDatabase();  // the caller's to remove
}

INSTANTIATE_TEST_SUITE_P(Creation, FailingCreationScript, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dropped" : "Kept"; });

}  // namespace
