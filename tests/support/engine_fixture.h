#pragma once
// A real database per test, built the way the window builds it: the
// create-database line, then the two default pane scripts. Embedded, in a
// temporary directory of its own; or, when NUMBENCH_TEST_SERVER is set
// (scripts/with-test-server.sh does), through that Firebird server.

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_creation.h"
#include "db/invitems_fields.h"
#include "db/query.h"
#include "db/script_processor.h"
#include "db/sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_db {

// "host[/port]:directory": every connection the tests configure goes
// through that server, and each EngineTest creates its database in
// `directory` there and drops it afterwards. The tests' own temporary
// directories are used as server paths too, so the server must run on this
// machine.
inline constexpr std::string_view TestServerVariable = "NUMBENCH_TEST_SERVER";
std::optional<db::ServerLocation> testServer();

std::string testExecutablePath();
std::vector<std::string> defaultTableScript();
std::vector<std::string> defaultTriggerScript();

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points a connection at `database` with the runtime beside the test binary
// (and through the test server, when there is one).
void configure(db::Connection& connection, const std::string& database);
// The two default scripts as db::createDatabase takes them.
db::CreationScripts defaultScripts();
// Creates an empty database at the connection's Database path.
void createEmptyDatabase(db::Connection& connection);
// Runs the two default scripts as the Create Database action does.
void runDefaultScripts(db::Connection& connection);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A query with the window's eleven fields and sequence, opened.
    void openQuery();
    // Runs one statement and commits it.
    void exec(const std::string& sql) { connection.executeImmediate(sql); }
    // The engine's own text of one value, read by plain SQL.
    std::string scalar(const std::string& sql);

    TemporaryDirectory directory;
    std::string databasePath;
    db::Connection connection;
    db::Sequence sequence;
    db::Query query{"ZQueryInvItems"};
    db::InvItemsFields fields{};

private:
    bool created_ = false;  // on a server, what TearDown has to drop
};

}  // namespace testing_db
