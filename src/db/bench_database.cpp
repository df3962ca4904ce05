#include "db/bench_database.h"

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/connection_target.h"
#include "db/database_error.h"
#include "db/database_file.h"
#include "db/query.h"
#include "db/script_processor.h"

#include <filesystem>
#include <optional>

namespace db {

namespace {

constexpr const char* CreateAborted = "Database create aborted!";

// A dangling link counts too: creating there would write through it.
bool fileThere(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored) || std::filesystem::is_symlink(path, ignored);
}

// An error's text breaks lines with '\n' where a box's text has '\r'.
std::string withNewlines(const std::string& text)
{
    std::string converted;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            converted += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            converted += '\n';
    }
    return converted;
}

// Ends the busy stretch however the work ends.
class Busy {
public:
    explicit Busy(const std::function<void(bool)>& busy) : busy_(busy)
    {
        if (busy_)
            busy_(true);
    }
    ~Busy()
    {
        if (busy_)
            busy_(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    const std::function<void(bool)>& busy_;
};

}  // namespace

BenchDatabase::BenchDatabase(Connection& connection, Query& query, ScriptProcessor& processor, SchemaNeeds needs,
                             std::string executablePath, Callbacks callbacks)
    : connection_(connection),
      query_(query),
      processor_(processor),
      needs_(std::move(needs)),
      executablePath_(std::move(executablePath)),
      callbacks_(std::move(callbacks))
{
}

void BenchDatabase::configure() { configureConnection(connection_, benchDatabaseTarget(executablePath_)); }

std::string BenchDatabase::location() const
{
    const std::optional<ServerLocation> server = serverLocation();
    return server ? server->text() : databasePath(executablePath_);
}

bool BenchDatabase::confirm(const std::string& question, const std::string& path)
{
    const Answer answer = callbacks_.ask(question, path);
    if (answer == Answer::Yes && !callbacks_.closing())
        return true;
    if (!callbacks_.closing())
        callbacks_.tell(CreateAborted);
    return false;
}

// ---------------------------------------------------------------- open

void BenchDatabase::open()
{
    // one holder per database: a second start must not touch the file the
    // first one works on
    if (!serverLocation())
        callbacks_.claim(location());
    bool attached = false;
    try {
        configure();
        connection_.connect();
        attached = true;
    } catch (const DatabaseError& error) {
        openAfterFailure(error);
    }
    if (attached) {
        checkSchema();
        query_.open();
        query_.refresh();
    }
}

void BenchDatabase::openAfterFailure(const DatabaseError& error)
{
    // On a server, whether the database is there is only known by
    // attaching; creating there never replaces an existing file.
    const std::optional<ServerLocation> server = serverLocation();
    const std::string path = location();
    const OpenFailure failure = server ? OpenFailure::Missing : classifyOpenFailure(error, path);
    switch (failure) {
    case OpenFailure::Missing:
        if (!clearUnfinished(path))
            throw OpenDeclined();
        create();
        break;
    case OpenFailure::NotADatabase: {
        const std::string question = "The file\r" + path + "\ris not a database this program can read:\r" + error.what()
            + "\rMove it aside (renamed with the time) and create a new database?\r";
        if (!confirm(question, path) || !clearUnfinished(path))
            throw OpenDeclined();
        buildAt(path, moveAside(path));
        break;
    }
    case OpenFailure::Other:
        throw DatabaseError("The database " + path + " could not be opened:\n" + error.what()
                                + "\n\nThe file was left as it is. Mend the cause (the Firebird runtime in "
                                  "fb464 beside the program, the file's rights, another program using it, "
                                  "the login) and start the program again.",
                            error.engineCodes());
    }
    configure();
    query_.open();
    query_.refresh();
}

void BenchDatabase::checkSchema()
{
    const SchemaCheck check = db::checkSchema(connection_, query_, needs_);
    if (check.complete())
        return;
    const std::string path = location();
    std::string lacking;
    for (const std::string& what : check.lacking)
        lacking += "\r- " + what;
    const std::string found = "The database\r" + path + "\rlacks what this program needs:" + lacking + "\r";
    if (serverLocation()) {
        // a server's file cannot be moved aside from here, and replacing it
        // is Create Database's question to ask
        callbacks_.tell(found + "\rCreate Database makes a new one there; it asks before replacing this one.");
    } else if (confirm(found + "\rMove it aside (renamed with the time) and create a new database?\r", path)
               && clearUnfinished(path)) {
        connection_.disconnect();
        buildAt(path, moveAside(path));
        configure();
        connection_.connect();
        return;
    } else if (callbacks_.closing()) {
        throw OpenDeclined();
    }
    if (!check.rowsReadable)
        throw OpenDeclined();
    // the rows are shown, and left as they are: a row started now could
    // not be written
    query_.setReadOnly(true);
}

// ---------------------------------------------------------------- create

bool BenchDatabase::exists(bool onServer, const std::string& path)
{
    if (!onServer)
        return fileThere(path);
    if (connection_.connected())
        return true;
    configure();
    try {
        connection_.connect();
    } catch (const DatabaseError&) {
        return false;  // absent, or refused: creating it says which
    }
    return true;
}

void BenchDatabase::create()
{
    const bool onServer = serverLocation().has_value();
    const std::string path = location();
    if (!onServer)
        callbacks_.claim(path);  // throws while another holder has it
    if (exists(onServer, path)) {
        const Answer answer = callbacks_.ask("Do you wish overwrite existing Database:\r" + path + "?\r", path);
        if (callbacks_.closing())
            return;  // the box was ended by a signal, not by the user
        if (answer == Answer::No) {
            callbacks_.tell(CreateAborted);
            return;
        }
    }
    if (!onServer && !clearUnfinished(path))
        return;
    const Busy busy(callbacks_.busy);
    std::string keptAs;
    if (!onServer)
        keptAs = clearLocal(path);
    else if (connection_.connected())
        connection_.dropDatabase();
    buildAt(path, keptAs);
    configure();
    connection_.connect();
    query_.setReadOnly(false);  // the new database has everything a row needs
    query_.open();
}

std::string BenchDatabase::clearLocal(const std::string& path)
{
    if (!fileThere(path))
        return {};
    connection_.disconnect();
    configure();
    try {
        connection_.connect();
    } catch (const DatabaseError& error) {
        switch (classifyOpenFailure(error, path)) {
        case OpenFailure::Missing: return {};
        case OpenFailure::NotADatabase: return moveAside(path);
        case OpenFailure::Other: break;
        }
        const std::string why = isInUseElsewhere(error) ? " is in use by another program" : " could not be opened";
        throw DatabaseError("The database " + path + why + ", so it was not replaced:\n" + error.what()
                                + "\n\nNothing was changed.",
                            error.engineCodes());
    }
    try {
        connection_.dropDatabase();
    } catch (const DatabaseError& error) {
        // still attached: the holder goes on with the database as it was
        query_.open();
        throw DatabaseError("The database " + path + " is in use by another program, so it was not replaced:\n"
                                + error.what() + "\n\nNothing was changed.",
                            error.engineCodes());
    }
    return {};
}

bool BenchDatabase::clearUnfinished(const std::string& path)
{
    const std::string unfinished = unfinishedPath(path);
    if (serverLocation() || !fileThere(unfinished))
        return true;
    const std::string question = "The file\r" + unfinished
        + "\ris what is left of a creation of the database that did not finish.\r"
          "Move it aside (renamed with the time) and go on?\r";
    if (!confirm(question, unfinished))
        return false;
    moveAside(unfinished);
    return true;
}

void BenchDatabase::buildAt(const std::string& path, const std::string& keptAs)
{
    callbacks_.build ? callbacks_.build(path, keptAs) : build(path, keptAs);
}

void BenchDatabase::build(const std::string& path, const std::string& keptAs)
{
    const std::string kept = keptAs.empty() ? std::string() : "\rThe old file was kept as\r" + keptAs;
    // the user configure() chooses: SYSDBA beside the executable, the
    // server's own user (ISC_USER) on a shared server
    configure();
    // Here it is made under a name of its own and takes the user's name
    // only once it is complete: cut short, it leaves no file at `path` that
    // the engine cannot open. A server's path is the server's to name.
    const bool local = !serverLocation();
    const std::string building = local ? unfinishedPath(path) : path;
    if (local) {
        if (fileThere(building))
            throw DatabaseError("The file " + building
                                + " is left from an earlier creation that did not finish, so "
                                  "the database was not created.\n\nMove it aside or start the program again, which "
                                  "offers to do so.");
        connection_.setDatabase(building);
    }
    CreationOptions options;
    options.processor = &processor_;  // cancelled from elsewhere
    options.runScript = callbacks_.runScript;
    options.dropWhenScriptFails = true;
    options.failureNote = withNewlines(kept);
    options.shownName = local ? path : std::string();
    try {
        createDatabase(connection_, callbacks_.scripts(), options);
    } catch (...) {
        connection_.setDatabase(path);  // whoever goes on attaches the user's name
        throw;
    }
    connection_.disconnect();
    if (local) {
        configure();
        renameToFreeName(building, path);
    }
    // on a server, getting here means the scripts ran in the new database
    std::error_code ignored;
    if (serverLocation() || std::filesystem::exists(path, ignored))
        callbacks_.tell("Database\r" + path + "\ris created!" + kept);
}

}  // namespace db
