#pragma once
// The bench's own database through its life: where it lies (the file beside
// the program, or the database NUMBENCH_SERVER names), opening it at start
// (creating it where there is none, moving a file the engine cannot read
// aside, naming what an incomplete one lacks) and Create Database
// (replacing or clearing what is there, then building it from the two
// scripts under a name of its own, which it takes once it is complete). It decides; whoever holds it answers its
// questions and shows its messages: the window with boxes, a test from a table.
//
// On a server the path is the server's, not this machine's: whether the
// database is there is whether it can be attached, and it is deleted by
// dropping it through the connection. No file call touches that path.

#include "db/database_creation.h"
#include "db/schema_check.h"

#include <functional>
#include <string>

namespace db {

class Connection;
class DatabaseError;
class Query;
class ScriptProcessor;

// The start went no further and the user has been told why (or a closing
// signal ended the question): the dataset stays closed, no further box.
struct OpenDeclined { };

class BenchDatabase {
public:
    enum class Answer { Yes, No, Other };  // Other: the box closed some other way

    struct Callbacks {
        // A question with Yes and No about the database at `location`.
        std::function<Answer(const std::string& question, const std::string& location)> ask;
        // A message with an OK button; line breaks are '\r'.
        std::function<void(const std::string& message)> tell;
        // True once the holder has been told to close: a question it ended
        // was answered by nobody, and nothing is changed for it.
        std::function<bool()> closing;
        // Keeps the database file at `path` to this holder; throws while
        // another holds it. Only for a database on this machine.
        std::function<void(const std::string& path)> claim;
        // The table and trigger script as they stand when the database is built.
        std::function<CreationScripts()> scripts;
        // Runs one script the processor holds (by default here and now).
        std::function<void(ScriptProcessor&)> runScript;
        // Marks the stretch of a Create Database after its question (the
        // window shows the wait cursor); called with true, then false.
        std::function<void(bool)> busy;
        // Builds the new database at `path` once the place is clear; by
        // default build(). The window passes it through a helper of its own.
        std::function<void(const std::string& path, const std::string& keptAs)> build;
    };

    // `query` shows the rows of `needs.table`; `processor` runs the
    // creation scripts (so that it can be cancelled from elsewhere).
    BenchDatabase(Connection& connection, Query& query, ScriptProcessor& processor, SchemaNeeds needs,
                  std::string executablePath, Callbacks callbacks);

    // Points the connection at the bench's database: the server's with the
    // server's user (ISC_USER), else the file beside the executable as SYSDBA.
    void configure();
    // The database path (or the server's location) as the user reads it.
    std::string location() const;

    // The start: claims the file, attaches, and opens the query on what it
    // finds; a database that is missing, unreadable or incomplete is asked
    // about. Throws OpenDeclined when the user said No (or nobody answered).
    void open();
    // Create Database: asks before replacing a database that is there, then
    // clears the place and builds the database from the scripts, and opens
    // the query on it.
    void create();
    // Creates the database and runs both scripts; a failed or cancelled run
    // drops what it created. `keptAs`: where the old file went.
    void build(const std::string& path, const std::string& keptAs);

private:
    void buildAt(const std::string& path, const std::string& keptAs);
    // The first attach failed: create only where there is no file, offer to
    // move a file the engine cannot read aside, and report anything else.
    void openAfterFailure(const DatabaseError& error);
    // What the bench needs and the open database lacks: named, with the
    // offer to create a new one beside the old file.
    void checkSchema();
    // Whether there is a database to replace at `path`.
    bool exists(bool onServer, const std::string& path);
    // Makes room for a new database at the local `path`: drops the one there
    // through the engine, or moves a file the engine cannot read aside
    // (returning its new name). Changes nothing and throws when the engine
    // cannot open the database for another reason or another program holds it.
    std::string clearLocal(const std::string& path);
    // A creation cut short left its unfinished file beside the database:
    // asks to move it aside. False when the answer was not Yes (and the
    // holder is told "Database create aborted!").
    bool clearUnfinished(const std::string& path);
    // The question, and "Database create aborted!" after a No; false unless
    // the answer was Yes and the holder goes on.
    bool confirm(const std::string& question, const std::string& path);

    Connection& connection_;
    Query& query_;
    ScriptProcessor& processor_;
    SchemaNeeds needs_;
    std::string executablePath_;
    Callbacks callbacks_;
};

}  // namespace db
