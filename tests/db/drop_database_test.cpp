// Dropping the database through the connection: the window's Create Database
// deletes a database on a server this way. Runs on whichever engine the
// fixture uses (embedded, or the test server).
#include "engine_fixture.h"

#include "db/database_error.h"

#include <gtest/gtest.h>

namespace {

using testing_db::EngineTest;

TEST_F(EngineTest, DropClosesTheDatasetsAndDeletesTheDatabase)
{
    openQuery();
    ASSERT_TRUE(query.active());
    connection.dropDatabase();
    EXPECT_FALSE(query.active());
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(std::filesystem::exists(databasePath));
    EXPECT_THROW(connection.connect(), db::DatabaseError) << "nothing is left to attach";

    // the name is free again, as Create Database needs it
    testing_db::createEmptyDatabase(connection);
    testing_db::runDefaultScripts(connection);
    openQuery();
    EXPECT_TRUE(query.isEmpty());
}

TEST_F(EngineTest, DropAttachesFirstWhenClosed)
{
    connection.disconnect();
    connection.dropDatabase();
    EXPECT_FALSE(std::filesystem::exists(databasePath));
    testing_db::createEmptyDatabase(connection);  // for the fixture's own clean-up
}

TEST_F(EngineTest, DropRefusedWhileAnotherAttachmentIsOpenKeepsBoth)
{
    db::Connection other;
    testing_db::configure(other, databasePath);
    other.connect();
    connection.ensureConnected();
    EXPECT_THROW(connection.dropDatabase(), db::DatabaseError);
    EXPECT_TRUE(connection.connected()) << "the attachment survives a refused drop";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'INVITEMS'"), "1");
    other.disconnect();
}

}  // namespace
