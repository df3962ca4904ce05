// What only a server shows. Skipped unless NUMBENCH_TEST_SERVER is set, as
// scripts/with-test-server.sh sets it for the db_tests_on_server run.
#include "engine_fixture.h"

#include "db/connection_settings.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

namespace {

class ServerTest : public testing_db::EngineTest {
protected:
    void SetUp() override
    {
        if (!testing_db::testServer())
            GTEST_SKIP() << "no test server (NUMBENCH_TEST_SERVER)";
        EngineTest::SetUp();
    }
};

// Without this the "server" run could quietly be a second embedded run.
TEST_F(ServerTest, TheFixtureGoesThroughTheServerOnLoopbackAsTheConventionalUser)
{
    const std::string mine = "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION";
    EXPECT_EQ(scalar("SELECT MON$REMOTE_PROTOCOL " + mine), "TCPv4");
    EXPECT_EQ(scalar("SELECT MON$REMOTE_ADDRESS " + mine).rfind("127.0.0.1/", 0), 0u);
    EXPECT_EQ(scalar("SELECT CURRENT_USER FROM RDB$DATABASE"), db::serverUser());
}

TEST_F(ServerTest, WrongPasswordIsRefusedAndNotRepeated)
{
    const std::string wrong = db::databasePassword() + "-not-it";
    db::Connection other;
    testing_db::configure(other, databasePath);
    other.setPassword(wrong);
    try {
        other.connect();
        FAIL() << "the server let a wrong password in";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).find(wrong), std::string::npos) << "the message repeats the password";
    }
    EXPECT_FALSE(other.connected());
}

}  // namespace
