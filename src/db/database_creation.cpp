#include "db/database_creation.h"

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/script_processor.h"

namespace db {

namespace {

// The connection creates the database at its next connect while its
// property list holds the create-database line; the line goes again
// whatever the connect did, so that no later connect creates anew.
void createEmptyDatabase(Connection& connection)
{
    connection.disconnect();
    const PropertyList before = connection.properties();
    connection.properties().add(createDatabaseLine(DatabaseName, connection.user(), connection.password()));
    try {
        connection.connect();
    } catch (...) {
        connection.properties() = before;
        throw;
    }
    connection.properties() = before;
}

// As the user reads it: the path, or the server's location and the path there.
std::string shownName(const Connection& connection)
{
    if (connection.hostName().empty())
        return connection.database();
    return ServerLocation{connection.hostName(), connection.port(), connection.database()}.text();
}

}  // namespace

void runCreationScripts(Connection& connection, const CreationScripts& scripts, const CreationOptions& options)
{
    ScriptProcessor own;
    ScriptProcessor& processor = options.processor ? *options.processor : own;
    processor.setConnection(&connection);
    // however the run ends, the next one starts from the default splitting
    struct Reset {
        ScriptProcessor& processor;
        ~Reset()
        {
            processor.setDelimiterType(DelimiterType::Default);
            processor.clearScript();
        }
    } reset{processor};
    const auto run = [&](const std::vector<std::string>& lines, DelimiterType splitting, const std::string& name) {
        if (lines.empty())
            return;
        processor.setDelimiterType(splitting);
        processor.setScriptName(name);
        processor.setScript(lines);
        if (options.runScript)
            options.runScript(processor);
        else
            processor.execute();
    };
    run(scripts.table, TableScriptSplitting, scripts.tableName);
    run(scripts.trigger, TriggerScriptSplitting, scripts.triggerName);
}

void createDatabase(Connection& connection, const CreationScripts& scripts, const CreationOptions& options)
{
    if (options.forcedWrites)
        connection.setForcedWrites(*options.forcedWrites);
    createEmptyDatabase(connection);
    try {
        runCreationScripts(connection, scripts, options);
    } catch (const std::exception& error) {
        if (!options.dropWhenScriptFails)
            throw;
        // a half-made database would open silently at the next start and
        // fail at the first post: it goes, through the engine that made it
        std::string cleanup;
        try {
            connection.dropDatabase();
        } catch (const DatabaseError& dropError) {
            cleanup = std::string("\nThe half-made file could not be removed: ") + dropError.what();
        }
        const auto* engine = dynamic_cast<const DatabaseError*>(&error);
        const std::string shown = options.shownName.empty() ? shownName(connection) : options.shownName;
        throw DatabaseError(std::string(error.what()) + "\n\nThe database " + shown + " was not created." + cleanup
                                + options.failureNote,
                            engine ? engine->engineCodes() : std::vector<long>{});
    }
}

}  // namespace db
