#include "engine_fixture.h"

#include "db/connection_settings.h"
#include "db/connection_target.h"
#include "db/script_splitter.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace testing_db {

namespace {
// The window under test reads NUMBENCH_SERVER. A developer's own setting must
// never send a test's "Create Database" (which drops what is there) to the
// team's shared server; tests that want a server set it themselves.
const bool sharedServerIgnored = [] {
    unsetenv(std::string(db::ServerVariable).c_str());
    return true;
}();

std::vector<std::string> readLines(const std::string& name)
{
    std::ifstream file(std::string(NUMBENCH_FORMS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return db::linesOfText(text.str());
}
}  // namespace

std::string testExecutablePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::optional<db::ServerLocation> testServer()
{
    const char* value = std::getenv(std::string(TestServerVariable).c_str());
    if (!value || !*value)
        return std::nullopt;
    return db::parseServerLocation(value, TestServerVariable);
}

std::vector<std::string> defaultTableScript() { return readLines("TableScript.sql"); }
std::vector<std::string> defaultTriggerScript() { return readLines("TriggerScript.sql"); }

TemporaryDirectory::TemporaryDirectory()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path()
        / ("numbench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void configure(db::Connection& connection, const std::string& database)
{
    db::configureConnection(connection, db::databaseTarget(database, testServer(), testExecutablePath()));
}

db::CreationScripts defaultScripts() { return {defaultTableScript(), defaultTriggerScript()}; }

void createEmptyDatabase(db::Connection& connection) { db::createDatabase(connection, {}); }

void runDefaultScripts(db::Connection& connection) { db::runCreationScripts(connection, defaultScripts()); }

void EngineTest::SetUp()
{
    const auto server = testServer();
    // named after the temporary directory, which no other test shares
    databasePath = server ? server->path + "/" + directory.path().filename().string() + ".FDB"
                          : (directory.path() / std::string(db::DatabaseName)).string();
    configure(connection, databasePath);
    db::CreationOptions options;
    options.dropWhenScriptFails = true;  // on a server, TearDown drops only what was made
    db::createDatabase(connection, defaultScripts(), options);
    created_ = true;
    fields = db::setUpInvItemsQuery(query, sequence, connection);
}

void EngineTest::TearDown()
{
    query.close();
    if (!testServer() || !created_) {
        connection.disconnect();  // the temporary directory takes the file with it
        return;
    }
    // A drop fails while any other attachment is open, so this also catches
    // a test that leaves a connection behind.
    try {
        connection.dropDatabase();
    } catch (const db::DatabaseError& error) {
        ADD_FAILURE() << "dropping " << databasePath << " on the test server: " << error.what();
        connection.disconnect();
    }
}

void EngineTest::openQuery() { query.open(); }

std::string EngineTest::scalar(const std::string& sql)
{
    connection.ensureConnected();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    db::Statement statement(connection, transaction, sql);
    std::vector<std::byte> row(statement.output().size());
    statement.execute(transaction, nullptr, row.data());
    const auto& column = statement.output().columns().at(0);
    db::ValueCodec codec(connection.client());
    if (db::ValueCodec::isNull(column, row.data()))
        return "NULL";
    if (column.type == SQL_VARYING || column.type == SQL_TEXT)
        return db::ValueCodec::readString(column, row.data());
    return codec.engineText(column, row.data());
}

}  // namespace testing_db
