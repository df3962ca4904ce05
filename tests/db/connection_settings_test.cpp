/*
 * Tests for the settings a connection is built from. They cover files placed beside the
 * executable, the password and user read from ISC_* environment variables, and the CREATE DATABASE
 * line written into connection properties and parsed back. They also cover the NUMBENCH_SERVER
 * location, parsed into host, port and path or refused with a message, and the single codepage
 * line in a connection's properties. Tests that change the environment put each variable back
 * before they end, by hand or through ScopedVariable's destructor. Each parameterized suite gives
 * gtest a PrintTo and ReadableName, so a case is named by its input text.
 */
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/create_database_request.h"
#include "db/database_error.h"

#include <gtest/gtest.h>

#include "../support/readable_names.h"
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

// An executable path and the directory expected from it, which ends in exactly one separator.
struct DirectoryCase {
    const char* executable;
    const char* directory;
};

// Lets gtest show a case by its executable path instead of its raw bytes.
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.executable; }

class ExecutableDirectory : public ::testing::TestWithParam<DirectoryCase> { };

TEST_P(ExecutableDirectory, EndsInExactlyOneSeparator)
{
    EXPECT_EQ(db::executableDirectory(GetParam().executable), GetParam().directory);
}

// With no separator, or an empty path, the result is the root separator. On Windows a drive prefix
// gives "C:\\" for "C:bench.exe"; elsewhere ':' and '\\' are ordinary characters, so the same path
// gives "/".
INSTANTIATE_TEST_SUITE_P(Paths, ExecutableDirectory,
                         ::testing::Values(
                             DirectoryCase{"/opt/bench/bench", "/opt/bench/"}, DirectoryCase{"/bench", "/"},
#ifdef _WIN32
                             DirectoryCase{"C:\\Bench\\bench.exe", "C:\\Bench\\"}, DirectoryCase{"C:bench.exe", "C:\\"},
                             DirectoryCase{"bench", "\\"}, DirectoryCase { "", "\\" }
#else
                             // ':' and '\\' belong to the file name here
                             DirectoryCase{"/opt/bench/numbench:old", "/opt/bench/"},
                             DirectoryCase{"/opt/a\\b/num\\bench", "/opt/a\\b/"}, DirectoryCase{"C:bench.exe", "/"},
                             DirectoryCase{"bench", "/"}, DirectoryCase{"", "/"}
#endif
                             ),
                         testing_names::ReadableName{});

// Both files are placed in the executable's directory; on POSIX a colon in the executable's name
// does not cut the path short.
TEST(ConnectionSettings, FilesBesideTheExecutable)
{
    EXPECT_EQ(db::databasePath("/opt/bench/bench"), "/opt/bench/TESTOFNUMBERS.FDB");
    EXPECT_EQ(db::clientLibraryPath("/opt/bench/bench"), "/opt/bench/fb464/lib/libfbclient.so");
#ifndef _WIN32
    EXPECT_EQ(db::databasePath("/opt/bench/numbench:old"), "/opt/bench/TESTOFNUMBERS.FDB");
    EXPECT_EQ(db::clientLibraryPath("/opt/bench/numbench:old"), "/opt/bench/fb464/lib/libfbclient.so");
#endif
}

// Saves ISC_PASSWORD, checks that unset gives an empty password and that a quote comes back as
// set, with no doubling. It then restores the old value or unsets the variable again; a saved
// empty value is restored as empty.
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

// A quote in the password is doubled inside its SQL literal, so it's becomes 'it''s'; the page
// size and character set are fixed.
TEST(ConnectionSettings, CreateLineQuotesAndDoublesQuotes)
{
    EXPECT_EQ(db::createDatabaseLine("TESTOFNUMBERS.FDB", "SYSDBA", "it's"),
              "CreateNewDatabase=CREATE DATABASE 'TESTOFNUMBERS.FDB' USER 'SYSDBA' PASSWORD 'it''s'"
              " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8");
}

// The statement is the text after the first '='; parsing undoes the doubling, so "a'b''c" returns
// unchanged.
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
    // Not a CREATE DATABASE, a non-numeric page size, an unclosed quote and an unknown clause must
    // each throw DatabaseError.
    for (const char* statement : {"CREATE TABLE X", "CREATE DATABASE 'x' PAGE_SIZE many", "CREATE DATABASE 'x",
                                  "CREATE DATABASE 'x' SHOUT 'y'"})
        EXPECT_THROW(db::parseCreateDatabase(statement), db::DatabaseError) << statement;
}

// Sets or clears one environment variable for a scope, restoring it after.
class ScopedVariable {
public:
    // saved_ is filled only when the variable exists, so the destructor puts back an empty value
    // as empty and an unset one as unset; a null value unsets.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

private:
    // Keeps the caller's pointer, not a copy, so the name must outlive the object; every caller
    // here passes a string literal.
    const char* name_;
    std::optional<std::string> saved_;
};

struct ServerCase {
    const char* value;
    const char* host;
    int port;
    const char* path;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.value; }

class ServerSetting : public ::testing::TestWithParam<ServerCase> { };

// Parsing and writing back must reproduce the input exactly; port 0 stands for a text with no
// "/port".
TEST_P(ServerSetting, ReadsHostPortAndPathAndWritesThemBack)
{
    const ServerCase& c = GetParam();
    const db::ServerLocation location = db::parseServerLocation(c.value);
    EXPECT_EQ(location, (db::ServerLocation{c.host, c.port, c.path}));
    EXPECT_EQ(location.text(), c.value);
}

// The path starts after the ':' that ends the host, so a Windows drive colon stays in it; brackets
// let an IPv6 host hold colons.
INSTANTIATE_TEST_SUITE_P(
    Forms, ServerSetting,
    ::testing::Values(ServerCase{"dbhost:/srv/firebird/TESTOFNUMBERS.FDB", "dbhost", 0,
                                 "/srv/firebird/TESTOFNUMBERS.FDB"},
                      ServerCase{"db-1.example.org/3051:/data/t.fdb", "db-1.example.org", 3051, "/data/t.fdb"},
                      ServerCase{"127.0.0.1/65535:/x.fdb", "127.0.0.1", 65535, "/x.fdb"},
                      ServerCase{"[::1]/3050:/x.fdb", "[::1]", 3050, "/x.fdb"},
                      ServerCase{"[fe80::1:2]:/x.fdb", "[fe80::1:2]", 0, "/x.fdb"},
                      // a Windows server's path keeps its drive colon
                      ServerCase{"winhost:C:\\Data\\T.FDB", "winhost", 0, "C:\\Data\\T.FDB"},
                      // an alias from the server's databases.conf
                      ServerCase{"dbhost:numbers", "dbhost", 0, "numbers"},
                      ServerCase{"dbhost:/path with spaces/t.fdb", "dbhost", 0, "/path with spaces/t.fdb"}),
    testing_names::ReadableName{});

// Returns the error's message, or "(accepted)" when nothing throws, so an unexpected acceptance
// shows in the failure text. source is the variable name the message reports.
std::string refusal(const char* value, std::string_view source = db::ServerVariable)
{
    try {
        db::parseServerLocation(value, source);
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "(accepted)";
}

struct BadServerCase {
    const char* value;
    const char* says;  // a part of the message that tells what is wrong
};

void PrintTo(const BadServerCase& c, std::ostream* os) { *os << c.value; }

class BadServerSetting : public ::testing::TestWithParam<BadServerCase> { };

// The message must start with the variable and the quoted value, name the reason, and show the
// expected form host[/port]:path.
TEST_P(BadServerSetting, IsRefusedWithTheVariableTheValueAndTheReason)
{
    const BadServerCase& c = GetParam();
    const std::string message = refusal(c.value);
    EXPECT_EQ(message.rfind("NUMBENCH_SERVER=\"", 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find("host[/port]:path"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BadServerSetting,
    ::testing::Values(BadServerCase{"", "empty"}, BadServerCase{"dbhost", "no ':'"},
                      BadServerCase{"dbhost/3050", "no ':'"}, BadServerCase{"dbhost:", "path after ':' is missing"},
                      BadServerCase{"dbhost/:/x.fdb", "port after '/' is missing"},
                      BadServerCase{"dbhost/gds_db:/x.fdb", "number from 1 to 65535"},
                      BadServerCase{"dbhost/0:/x.fdb", "number from 1 to 65535"},
                      BadServerCase{"dbhost/65536:/x.fdb", "number from 1 to 65535"},
                      BadServerCase{"dbhost/99999999999999999999:/x.fdb", "number from 1 to 65535"},
                      BadServerCase{"dbhost/-1:/x.fdb", "number from 1 to 65535"},
                      BadServerCase{"/srv/firebird/T.FDB", "no server name"},
                      BadServerCase{":/x.fdb", "no server name"}, BadServerCase{"C:\\Data\\T.FDB", "drive path"},
                      BadServerCase{"inet://dbhost/x.fdb", "URL"},
                      BadServerCase{"db host:/x.fdb", "server name holds ' '"},
                      BadServerCase{"user@dbhost:/x.fdb", "server name holds '@'"},
                      BadServerCase{" dbhost:/x.fdb", "begins or ends with a space"},
                      BadServerCase{"dbhost:/x.fdb ", "begins or ends with a space"},
                      BadServerCase{"dbhost:/x.fdb\n", "control character"},
                      BadServerCase{"[::1:/x.fdb", "no closing ']'"}, BadServerCase{"[]:/x.fdb", "brackets is empty"},
                      BadServerCase{"[::g]:/x.fdb", "holds 'g'"},
                      BadServerCase{"[::1]x:/x.fdb", "after the IPv6 address"}),
    testing_names::ReadableName{});

// A newline in the value appears as \x0A inside the quotes, and a given source name takes the
// variable's place at the start.
TEST(ServerSettingMessage, ShowsControlCharactersEscapedAndNamesItsVariable)
{
    EXPECT_NE(refusal("dbhost:/x\n.fdb").find("\"dbhost:/x\\x0A.fdb\""), std::string::npos);
    EXPECT_EQ(refusal("dbhost", "NUMBENCH_TEST_SERVER").rfind("NUMBENCH_TEST_SERVER=\"dbhost\": ", 0), 0u);
}

// Unset and empty both mean no server, while a malformed value throws. Nested scopes restore in
// reverse order, so bad puts back set's value before set puts back the original.
TEST(ServerEnvironment, UnsetOrEmptyMeansTheEmbeddedEngine)
{
    {
        ScopedVariable unset("NUMBENCH_SERVER", nullptr);
        EXPECT_EQ(db::serverLocation(), std::nullopt);
    }
    {
        ScopedVariable empty("NUMBENCH_SERVER", "");
        EXPECT_EQ(db::serverLocation(), std::nullopt);
    }
    ScopedVariable set("NUMBENCH_SERVER", "dbhost/3050:/x.fdb");
    EXPECT_EQ(db::serverLocation(), (db::ServerLocation{"dbhost", 3050, "/x.fdb"}));
    ScopedVariable bad("NUMBENCH_SERVER", "dbhost");
    EXPECT_THROW(db::serverLocation(), db::DatabaseError) << "a malformed value is not taken for unset";
}

// An empty ISC_USER counts as unset and falls back to SYSDBA.
TEST(ServerEnvironment, UserFollowsIscUserWithSysdbaWhenUnset)
{
    {
        ScopedVariable unset("ISC_USER", nullptr);
        EXPECT_EQ(db::serverUser(), "SYSDBA");
    }
    {
        ScopedVariable empty("ISC_USER", "");
        EXPECT_EQ(db::serverUser(), "SYSDBA");
    }
    ScopedVariable set("ISC_USER", "BENCHER");
    EXPECT_EQ(db::serverUser(), "BENCHER");
}

// Setting the protocol, database and user adds no property line. Setting the same codepage twice
// keeps one line, and after clear() setting it again writes the line anew.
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

// A line with spaces around key and value counts as the same setting; a new value replaces that
// line in place, so the count stays 1.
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
