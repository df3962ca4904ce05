#pragma once
// A database to be thrown away: built in a new temporary directory the way
// the window builds one (create-database line, table script, trigger
// script), run without forced writes because nothing in it has to survive
// a crash, and removed with its directory when it goes. The round-trip
// report and other runs over many values use one each.
//
// Its scripts may come from anyone who runs the report, so the database
// keeps to its directory: nothing it runs may make or touch a file outside
// it, or load code from outside. The statements that could are refused
// before anything runs, and the scripts run as a user the engine itself
// does not let change the database's files.

#include "db/connection.h"
#include "db/database_creation.h"
#include "db/outside_statements.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace roundtrip {

class StopSignals;

// Thrown when a signal stopped the building; the directory is gone.
struct BuildStopped { };

struct RefusedStatement {
    std::string scriptName;  // as db::CreationScripts names the script
    db::OutsideStatement statement;
};

// Thrown before anything is made when the scripts hold statements that
// reach outside the database's directory: none of their statements ran,
// and no directory was made.
class ScriptRefused : public std::runtime_error {
public:
    explicit ScriptRefused(std::vector<RefusedStatement> statements);
    const std::vector<RefusedStatement>& statements() const { return statements_; }
    // One for each statement: the script and line, the statement's text and
    // what it would reach.
    std::vector<std::string> lines() const;

private:
    std::vector<RefusedStatement> statements_;
};

// Who runs the scripts: not the database's owner, so that the engine itself
// refuses what changes the database as a whole (its files, backups,
// shadows, encryption, database triggers), filters and users, however a
// statement spells or reaches it, EXECUTE STATEMENT included.
inline constexpr const char* ScriptUser = "NUMBENCH_SCRIPT";

// The engine settings, in firebird.conf's form, that keep what the engine
// lets a database decide for itself inside `directory`.
std::string confinedSettings(const std::filesystem::path& directory);

class ScratchDatabase {
public:
    // With `stop`, takes the signals back from the engine as soon as it has
    // loaded, and lets a signal cancel the statement that runs (a script
    // statement while building, any statement later): the caller then
    // sees stop->stopped() and lets the database go. Throws BuildStopped
    // when a signal came while building, ScriptRefused when a statement of
    // the scripts reaches outside, db::DatabaseError when the database
    // cannot be built. The scripts' names say where a statement stands.
    ScratchDatabase(const std::string& clientLibrary, const db::CreationScripts& scripts, StopSignals* stop = nullptr);
    // Names them "the table script" and "the trigger script".
    ScratchDatabase(const std::string& clientLibrary, const std::vector<std::string>& tableScript,
                    const std::vector<std::string>& triggerScript, StopSignals* stop = nullptr);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    db::Connection& connection() { return connection_; }
    const std::filesystem::path& directory() const { return directory_; }

private:
    // Runs the scripts as a user who may make tables and their kind but
    // not change the database itself.
    void runScripts(const db::CreationScripts& scripts, const db::CreationOptions& options);
    void removeFiles() noexcept;

    std::filesystem::path directory_;
    db::Connection connection_;
    StopSignals* stop_;
};

}  // namespace roundtrip
