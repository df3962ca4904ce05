#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/create_database_request.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct DirectoryCase {
    const char* executable;
    const char* directory;
};

class ExecutableDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ExecutableDirectory, EndsInExactlyOneSeparator)
{
    EXPECT_EQ(db::executableDirectory(GetParam().executable), GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecutableDirectory,
                         ::testing::Values(DirectoryCase{"/opt/bench/bench", "/opt/bench/"},
                                           DirectoryCase{"/bench", "/"},
                                           DirectoryCase{"C:\\Bench\\bench.exe", "C:\\Bench\\"},
                                           DirectoryCase{"C:bench.exe", "C:/"},
                                           DirectoryCase{"bench", "/"},
                                           DirectoryCase{"", "/"}));

TEST(ConnectionSettings, FilesBesideTheExecutable)
{
    EXPECT_EQ(db::databasePath("/opt/bench/bench"), "/opt/bench/TESTOFNUMBERS.FDB");
    EXPECT_EQ(db::clientLibraryPath("/opt/bench/bench"), "/opt/bench/fb464/lib/libfbclient.so");
}

TEST(ConnectionSettings, PasswordComesFromTheEnvironmentOnly)
{
    const char* saved = std::getenv("ISC_PASSWORD");
    const std::string restore = saved ? saved : "";
    unsetenv("ISC_PASSWORD");
    EXPECT_EQ(db::databasePassword(), "");
    setenv("ISC_PASSWORD", "se'cret", 1);
    EXPECT_EQ(db::databasePassword(), "se'cret");
    saved ? setenv("ISC_PASSWORD", restore.c_str(), 1) : unsetenv("ISC_PASSWORD");
}

TEST(ConnectionSettings, CreateLineQuotesAndDoublesQuotes)
{
    EXPECT_EQ(db::createDatabaseLine("TESTOFNUMBERS.FDB", "SYSDBA", "it's"),
              "CreateNewDatabase=CREATE DATABASE 'TESTOFNUMBERS.FDB' USER 'SYSDBA' PASSWORD 'it''s'"
              " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8");
}

TEST(ConnectionSettings, CreateLineReadsBackAsItsRequest)
{
    const std::string line = db::createDatabaseLine("TESTOFNUMBERS.FDB", "SYSDBA", "a'b''c");
    const auto request = db::parseCreateDatabase(line.substr(line.find('=') + 1));
    EXPECT_EQ(request.fileName, "TESTOFNUMBERS.FDB");
    EXPECT_EQ(request.user, "SYSDBA");
    EXPECT_EQ(request.password, "a'b''c");
    EXPECT_EQ(request.pageSize, 8192);
    EXPECT_EQ(request.defaultCharacterSet, "UTF8");
}

TEST(ConnectionSettings, UnreadableCreateRequestIsAnError)
{
    for (const char* statement : {"CREATE TABLE X", "CREATE DATABASE 'x' PAGE_SIZE many",
                                  "CREATE DATABASE 'x", "CREATE DATABASE 'x' SHOUT 'y'"})
        EXPECT_THROW(db::parseCreateDatabase(statement), db::DatabaseError) << statement;
}

TEST(ConnectionProperties, CodepageSettingKeepsOneLine)
{
    db::Connection connection;
    connection.properties().add("codepage=WIN1252");
    connection.properties().add("controls_cp=CP_UTF8");
    connection.properties().clear();
    connection.setProtocol("firebird");
    connection.setDatabase("/x/TESTOFNUMBERS.FDB");
    connection.setUser("SYSDBA");
    EXPECT_EQ(connection.properties().count(), 0u) << "only the code page adds a line";
    connection.setClientCodepage("UTF8");
    connection.setClientCodepage("UTF8");
    ASSERT_EQ(connection.properties().lines(), std::vector<std::string>{"codepage=UTF8"});
    connection.properties().add(db::createDatabaseLine("T.FDB", "SYSDBA", ""));
    connection.properties().clear();
    connection.setClientCodepage("UTF8");
    EXPECT_EQ(connection.properties().lines(), std::vector<std::string>{"codepage=UTF8"});
}

TEST(ConnectionProperties, CodepageLineFollowsANewValue)
{
    db::Connection connection;
    connection.properties().add(" codepage = UTF8 ");
    connection.setClientCodepage("UTF8");
    EXPECT_EQ(connection.properties().count(), 1u) << "the same value, trimmed, is not written again";
    connection.setClientCodepage("WIN1252");
    EXPECT_EQ(connection.properties().value("codepage"), "WIN1252");
    EXPECT_EQ(connection.properties().count(), 1u);
}

}  // namespace
