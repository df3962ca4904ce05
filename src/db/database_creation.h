#pragma once
// Building a database from nothing: the connection creates an empty one at
// its Database path (the create-database line), then the table script runs,
// split at each ';', and the trigger script, split only at empty lines
// because a trigger's body holds ';'. Each statement is committed as it
// completes. The window's Create Database, the report's scratch databases
// and the tests' databases are all built here.

#include "db/script_splitter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Connection;
class ScriptProcessor;

// How the scripts are cut into statements: the table script at each ';',
// the trigger script only at empty lines.
inline constexpr DelimiterType TableScriptSplitting = DelimiterType::Default;
inline constexpr DelimiterType TriggerScriptSplitting = DelimiterType::EmptyLine;

struct CreationScripts {
    std::vector<std::string> table, trigger;
    // How an error names where the failing statement stands ("line 5 of
    // the table script pane").
    std::string tableName = "the script", triggerName = "the script";
};

// Where the callers differ.
struct CreationOptions {
    // Off for a database that is thrown away afterwards: a crash may lose
    // it, so nothing waits for the disk. Unset, the engine's own (on).
    std::optional<bool> forcedWrites;
    // The caller's own processor, to be cancelled from elsewhere while a
    // script runs; without one the scripts run on a processor of their own.
    ScriptProcessor* processor = nullptr;
    // Runs one script the processor holds; by default here and now
    // (`execute()`). The window runs it on another thread behind a box
    // with Cancel. A script with no lines is not run at all.
    std::function<void(ScriptProcessor&)> runScript;
    // A failed (or cancelled) script drops the half-made database through
    // the engine that made it, and the error then says the database was
    // not created, followed by `failureNote`. Otherwise the database stays
    // for the caller to remove, and the script's error goes on unchanged.
    bool dropWhenScriptFails = false;
    std::string failureNote;
    // How that error names the database, when the connection builds it
    // under another name than the user knows it by.
    std::string shownName;
};

// Creates the database the connection names (nothing may exist there yet)
// and runs both scripts in it. Returns with the connection attached to the
// new database and its property list as it was. An error creating the
// database goes on as the engine gave it; a script's error as `options` say.
void createDatabase(Connection& connection, const CreationScripts& scripts, const CreationOptions& options = {});

// The scripts' half alone, on the database the connection names.
void runCreationScripts(Connection& connection, const CreationScripts& scripts, const CreationOptions& options = {});

}  // namespace db
