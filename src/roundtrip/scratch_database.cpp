#include "roundtrip/scratch_database.h"

#include "db/connection_settings.h"
#include "db/connection_target.h"
#include "db/database_creation.h"
#include "db/database_error.h"
#include "db/script_processor.h"
#include "roundtrip/stop_signals.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace roundtrip {

namespace {

std::string joined(const std::vector<std::string>& lines, char separator)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += separator;
        text += lines[i];
    }
    return text;
}

// Refuses the scripts, whole, before anything runs: a statement refused
// half-way would leave the user guessing what the statements before it did.
void refuseOutsideStatements(const db::CreationScripts& scripts)
{
    std::vector<RefusedStatement> refused;
    const auto check
        = [&](const std::vector<std::string>& lines, db::DelimiterType splitting, const std::string& name) {
              // the text the script processor splits and counts lines in
              for (db::OutsideStatement& statement : db::outsideStatements(joined(lines, '\n'), splitting))
                  refused.push_back({name, std::move(statement)});
          };
    check(scripts.table, db::TableScriptSplitting, scripts.tableName);
    check(scripts.trigger, db::TriggerScriptSplitting, scripts.triggerName);
    if (!refused.empty())
        throw ScriptRefused(std::move(refused));
}

std::vector<std::string> describe(const std::vector<RefusedStatement>& statements)
{
    std::vector<std::string> lines;
    for (const RefusedStatement& refused : statements) {
        const db::OutsideStatement& s = refused.statement;
        lines.push_back(refused.scriptName + " line " + std::to_string(s.line) + ": " + s.reach.statement + " "
                        + s.reach.reaches + ": " + s.text);
    }
    return lines;
}

// What a table and trigger script make and change, and no more.
std::vector<std::string> scriptUserGrants()
{
    std::vector<std::string> grants;
    for (const char* object :
         {"TABLE", "VIEW", "PROCEDURE", "FUNCTION", "PACKAGE", "GENERATOR", "DOMAIN", "EXCEPTION", "ROLE", "COLLATION"})
        for (const char* action : {"CREATE ", "ALTER ANY ", "DROP ANY "})
            grants.push_back(std::string("GRANT ") + action + object + " TO USER " + ScriptUser);
    return grants;
}

}  // namespace

ScriptRefused::ScriptRefused(std::vector<RefusedStatement> statements)
    : std::runtime_error(joined(describe(statements), '\n')),
      statements_(std::move(statements))
{
}

std::vector<std::string> ScriptRefused::lines() const { return describe(statements_); }

std::string confinedSettings(const std::filesystem::path& directory)
{
    // Of the three access settings only ExternalFileAccess belongs to a
    // database. DatabaseAccess (shadows, secondary and difference files) and
    // UdfAccess (UDF and blob filter libraries) belong to the whole engine:
    // firebird.conf alone sets them, and the engine ignores them here. What
    // they let through is refused before it runs.
    const std::string path = std::filesystem::absolute(directory).lexically_normal().string();
    // The setting is a list of directories cut at ';', read as a line of
    // firebird.conf ('#' starts a comment, $(...) is expanded): a path with
    // anything beyond the plainest characters could widen the list, so then
    // no directory at all.
    const bool plain = path.size() > 1 && std::all_of(path.begin(), path.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'
                               || c == '.' || c == '_' || c == '-' || c == '+';
                       });
    return "ExternalFileAccess = " + (plain ? "Restrict " + path : std::string("None"));
}

ScratchDatabase::ScratchDatabase(const std::string& clientLibrary, const std::vector<std::string>& tableScript,
                                 const std::vector<std::string>& triggerScript, StopSignals* stop)
    : ScratchDatabase(clientLibrary,
                      db::CreationScripts{tableScript, triggerScript, "the table script", "the trigger script"}, stop)
{
}

ScratchDatabase::ScratchDatabase(const std::string& clientLibrary, const db::CreationScripts& scripts,
                                 StopSignals* stop)
    : stop_(stop)
{
    refuseOutsideStatements(scripts);
    const auto temporary = std::filesystem::temp_directory_path();
    std::string pattern = (temporary / "numbench-report-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw db::DatabaseError("Cannot make a temporary directory in " + temporary.string()
                                + " for the report's database");
    directory_ = std::filesystem::absolute(pattern);
    try {
        connection_.setDatabaseSettings(confinedSettings(directory_));
        db::ConnectionTarget target;
        target.database = (directory_ / std::string(db::DatabaseName)).string();
        target.password = db::databasePassword();
        target.clientLibrary = clientLibrary;
        db::configureConnection(connection_, target);
        const auto throwIfStopped = [this] {
            if (stop_ && stop_->stopped())
                throw BuildStopped{};
        };
        if (stop_) {
            // the engine puts in handlers of its own when it loads, at the first attach
            connection_.setAfterAttach([stop] { stop->takeBack(); });
            stop_->setStopAction([this] { connection_.cancelOperation(); });
        }
        db::CreationOptions options;
        // thrown away afterwards: a crash may lose it, so no waiting for the disk
        options.forcedWrites = false;
        options.runScript = [&](db::ScriptProcessor& processor) {
            throwIfStopped();
            processor.execute();
        };
        db::createDatabase(connection_, {}, options);
        throwIfStopped();
        if (!scripts.table.empty() || !scripts.trigger.empty())
            runScripts(scripts, options);
        throwIfStopped();
    } catch (const db::DatabaseError&) {
        removeFiles();
        if (stop_ && stop_->stopped())
            throw BuildStopped{};  // the error is the cancelled statement
        throw;
    } catch (...) {
        removeFiles();
        throw;
    }
}

void ScratchDatabase::runScripts(const db::CreationScripts& scripts, const db::CreationOptions& options)
{
    for (const std::string& grant : scriptUserGrants())
        connection_.executeImmediate(grant);
    const std::unique_ptr<db::Connection> scriptsConnection = connection_.another();
    scriptsConnection->setUser(ScriptUser);
    scriptsConnection->setAfterAttach({});
    // a signal stops the script's statement; the database's own
    // connection takes the stop back however the scripts end
    struct StopsTheScripts {
        StopSignals* stop;
        db::Connection& own;
        ~StopsTheScripts()
        {
            if (stop) {
                db::Connection& connection = own;
                stop->setStopAction([&connection] { connection.cancelOperation(); });
            }
        }
    } stops{stop_, connection_};
    if (stop_) {
        db::Connection& running = *scriptsConnection;
        stop_->setStopAction([&running] { running.cancelOperation(); });
    }
    db::runCreationScripts(*scriptsConnection, scripts, options);
    scriptsConnection->disconnect();
}

ScratchDatabase::~ScratchDatabase() { removeFiles(); }

void ScratchDatabase::removeFiles() noexcept
{
    // no cancel may reach the attachment while it goes
    if (stop_)
        stop_->setStopAction({});
    connection_.setAfterAttach({});
    try {
        connection_.disconnect();
    } catch (...) {
        // the files go anyway
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace roundtrip
