/*
 * Builds the conformance matrix in a throwaway database. It stores the corpus and the results of
 * operations over it, then runs every selected adapter once per column. Each adapter runs for each
 * client library, compatibility database and mode, and every run is scored. Rows are handed to
 * worker threads through a shared counter, and writes are read back over one connection per
 * database under a lock. Databases are dropped when the run ends unless an outside stop was set,
 * and rows cut short by a stop are left out.
 */
#include "conformance/conformance_run.h"

#include "conformance/adapter_output.h"
#include "conformance/child_process.h"
#include "conformance/corpus_table.h"
#include "conformance/scoring.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/connection_target.h"
#include "db/database_creation.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace conformance {

namespace {

struct Client {
    std::string name;  // as the matrix says it
    std::string library;  // the file to load
    std::string root;  // its FIREBIRD: messages, plugins, configuration
};

// A name with a slash is checked as a path. Otherwise each PATH entry is tried in order and the
// first executable match wins, an empty entry giving "/program". An empty result means the program
// was not found.
std::string onPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto end = rest.find(':');
        const std::string candidate = rest.substr(0, end) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    return {};
}

// The first line of a build log that reports an error, as the compiler or
// node-gyp wrote it.
std::string firstBuildError(const std::string& log)
{
    std::ifstream in(log);
    if (!in)
        return "no build log at " + log + "; scripts/setup-drivers.sh builds it";
    for (std::string line; std::getline(in, line);) {
        std::string lower = line;
        // Case is folded only for the search, so "Error:" and "ERROR" both match, while the
        // returned line keeps its own case and loses only its leading blanks.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("error") != std::string::npos) {
            const auto start = line.find_first_not_of(" \t");
            return start == std::string::npos ? line : line.substr(start);
        }
    }
    return "its build log names no error: " + log;
}

// Why an adapter cannot be run here; empty when it can.
std::string unavailable(const Adapter& adapter, const Locations& where)
{
    if (onPath(adapter.command.front()).empty())
        return adapter.command.front() + " is not installed (scripts/setup.sh installs it)";
    // Arguments starting with "--" are options; every other argument after the program names a
    // file that must exist, such as a script.
    for (size_t i = 1; i < adapter.command.size(); ++i)
        if (adapter.command[i].rfind("--", 0) != 0 && !std::filesystem::exists(adapter.command[i]))
            return adapter.command[i] + " is missing";
    if (adapter.language == "JavaScript" && !std::filesystem::exists(where.driversBuild + "/node_modules"))
        return "its npm packages are not in " + where.driversBuild + "/node_modules (scripts/build.sh installs them)";
    if (!adapter.addon.empty() && !std::filesystem::exists(where.driversBuild + "/" + adapter.addon))
        return "its native addon did not build: " + firstBuildError(where.driversBuild + "/" + adapter.addonLog);
    return {};
}

std::string engineVersion(db::Connection& connection)
{
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    db::Statement select(connection, transaction,
                         "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    // The buffer is sized from the statement's output message, and its single column is decoded
    // with ValueCodec.
    std::vector<std::byte> row(select.output().size());
    select.execute(transaction, nullptr, row.data());
    transaction.commit();
    return "Firebird " + db::ValueCodec::readString(select.output().columns().at(0), row.data());
}

// The command line that repeats one adapter run, the password left out.
std::string repeatCommand(const std::map<std::string, std::string>& environment,
                          const std::vector<std::string>& command)
{
    std::string text;
    for (const auto& [name, value] : environment)
        if (name != "ISC_PASSWORD")
            text += name + "='" + value + "' ";
    for (const std::string& part : command)
        text += part + " ";
    // The command in measureRow always has parts, so there is always a trailing space to drop.
    text.pop_back();
    return text;
}

void configure(db::Connection& connection, const ServerAccess& server, const std::string& file, const Locations& where)
{
    db::configureConnection(connection,
                            {server.host, server.port, server.directory + "/" + file, server.user, server.password,
                             where.firebirdRoot + "/lib/libfbclient.so"});
}

// The short login reads the corpus and writes its own rows as the main one does.
void grantTo(db::Connection& connection, const std::string& user)
{
    if (user.empty())
        return;
    // The user name is quoted as an identifier before it goes into the GRANT text.
    const std::string grantee = db::quotedIdentifier(user, true);
    connection.executeImmediate("GRANT SELECT ON CONFORMANCE_VALUES TO USER " + grantee);
    connection.executeImmediate("GRANT SELECT, INSERT ON CONFORMANCE_WRITES TO USER " + grantee);
}

// What an adapter is given (drivers/README.md) for one client library and
// one database of the server.
std::map<std::string, std::string> adapterEnvironment(const ServerAccess& server, const Locations& where,
                                                      const Adapter& adapter, const Client& client,
                                                      const std::string& database)
{
    // The short login is used only when the layer has a limit, the main password exceeds it and a
    // short user is set; otherwise the main login is passed as it is.
    const bool shortLogin
        = adapter.passwordLimit > 0 && server.password.size() > adapter.passwordLimit && !server.shortUser.empty();
    return {
        {"NUMBENCH_DB", server.host + "/" + std::to_string(server.port) + ":" + database},
        {"NUMBENCH_DB_HOST", server.host},
        {"NUMBENCH_DB_PORT", std::to_string(server.port)},
        {"NUMBENCH_DB_PATH", database},
        {"ISC_USER", shortLogin ? server.shortUser : server.user},
        {"ISC_PASSWORD", shortLogin ? server.shortPassword : server.password},
        {"NUMBENCH_FBCLIENT", client.library},
        {"LD_LIBRARY_PATH", std::filesystem::path(client.library).parent_path().string()},
        {"FIREBIRD", client.root},
        {"NUMBENCH_ISQL", where.firebirdRoot + "/bin/isql"},
        {"NODE_PATH", where.driversBuild + "/node_modules"},
    };
}

// The database a row's writes are read back from, one reader at a time.
struct SharedDatabase {
    db::Connection& connection;
    std::mutex& lock;
};

// One row of the matrix: the adapter run once a column in the row's mode,
// every value scored; a write is read back through `database`. False when
// the run was stopped before the row was whole.
bool measureRow(MatrixRow& row, const Adapter& adapter, const std::map<std::string, std::string>& environment,
                const std::vector<MatrixColumn>& columns, const std::vector<CorpusValue>& corpus,
                const std::map<std::string, std::string>& writeInput,
                const std::map<std::string, std::string>& findInput, SharedDatabase database, const RunOptions& options,
                std::atomic<int>& runNumber)
{
    const bool reading = row.mode == "read";
    const bool finding = row.mode.rfind("find ", 0) == 0;
    for (const MatrixColumn& column : columns) {
        Cell& cell = row.cells[column.name];
        std::vector<std::string> command = adapter.command;
        // The id joins this process's pid and a counter shared by all threads, so each write run's
        // rows can be picked out by storedWrites.
        const std::string runId = "run" + std::to_string(getpid()) + "-" + std::to_string(++runNumber);
        // Modes are "read", "find <how>" or "write <how>"; substr(5) and substr(6) strip "find "
        // and "write ", leaving for example "text" or "native".
        if (reading)
            command.insert(command.end(), {"read", column.name});
        else if (finding)
            command.insert(command.end(), {"find", column.name, row.mode.substr(5)});
        else
            command.insert(command.end(), {"write", column.name, row.mode.substr(6), runId});
        cell.command = repeatCommand(environment, command);
        const auto& inputs = finding ? findInput : writeInput;
        const auto input = inputs.find(column.name);
        const auto values = std::count_if(corpus.begin(), corpus.end(),
                                          [&](const CorpusValue& value) { return value.column == column.name; });
        // its first line (the layer's version) and one a value
        const ChildControl control{options.timeLimit * (values + 1), options.stop};
        // Read runs get no input, and so does a find or write column that has no entry in its
        // input map.
        const ChildResult child
            = runChild(command, environment, reading || input == inputs.end() ? std::string() : input->second,
                       options.timeLimit, control);
        // A stopped run leaves the row partial; returning false keeps the row out of the matrix.
        if (child.stopped)
            return false;
        row.wallSeconds += child.wallSeconds;
        row.cpuSeconds += child.cpuSeconds;
        const AdapterOutput output = parseAdapterOutput(child.out);
        if (!output.version.empty())
            row.version = output.version;
        if (!output.client.empty())
            row.clientVersion = output.client;
        std::map<int, std::optional<std::string>> stored;
        if (!reading && !finding) {
            // All workers share one connection per database, so this mutex serialises reading back
            // the written rows.
            const std::lock_guard<std::mutex> hold(database.lock);
            stored = storedWrites(database.connection, column.name, runId);
        }
        scoreRun(cell, column,
                 reading       ? RunKind::Read
                     : finding ? RunKind::Find
                               : RunKind::Write,
                 corpus, child, output, stored);
    }
    return true;
}

// The databases of one run go when it ends: a cancelled or failed run must
// not leave a file that the next run's create refuses.
// A run stopped from outside is left alone: its server is going too, and a
// drop would only wait for it.
struct Dropped {
    std::vector<db::Connection*> databases;
    const std::atomic<bool>* stop = nullptr;
    // Declared after the connections in runConformance, so it is destroyed before them and its
    // pointers still point at live connections, on a normal return or an exception.
    ~Dropped()
    {
        if (stop && stop->load())
            return;
        for (db::Connection* database : databases)
            try {
                // Drop errors are swallowed, since a destructor must not throw.
                database->dropDatabase();
            } catch (const std::exception&) {
                // the server's directory goes with the server
            }
    }
};

}  // namespace

Matrix runConformance(const ServerAccess& server, const Locations& where, const RunOptions& options)
{
    db::Connection connection, legacyConnection;
    Dropped dropped;
    dropped.stop = options.stop;
    configure(connection, server, server.databaseFile, where);
    // thrown away after the run: nothing need wait for the disk
    db::CreationOptions creation;
    creation.forcedWrites = false;
    db::createDatabase(connection, {}, creation);
    // Registered right after creation, so any later throw still drops the database.
    dropped.databases.push_back(&connection);

    Matrix matrix;
    matrix.date = options.date;
    matrix.valuesPerColumn = options.valuesPerColumn;
    matrix.seed = options.seed;
    matrix.engineVersion = engineVersion(connection);
    if (options.progress)
        options.progress(options.corpus ? "storing " + std::to_string(options.corpus->values.size()) + " values of "
                                 + std::to_string(options.corpus->columns.size()) + " columns"
                                        : "storing the corpus, " + std::to_string(options.valuesPerColumn)
                                 + " values per column type",
                         0, 1);
    // A user's corpus brings its own columns and values; otherwise the fixed columns are used and
    // convertCorpus makes valuesPerColumn values per column from the seed.
    const std::vector<MatrixColumn> columns = options.corpus ? options.corpus->columns : matrixColumns();
    std::vector<CorpusValue> corpus
        = options.corpus ? options.corpus->values : convertCorpus(connection, options.valuesPerColumn, options.seed);
    std::vector<Operation> operations;
    if (options.operations)
        operations = *options.operations;
    else if (options.corpus)
        for (const MatrixColumn& column : columns)
            operations.push_back({Operation::Kind::Sum, column.name});
    else
        operations = defaultOperations(columns);
    matrix.columns = columns;
    const StoredOperations computed = computeOperations(connection, columns, corpus, operations);
    matrix.operations = computed.columns;
    // the operations' results stored as values of columns of their own type
    std::vector<MatrixColumn> storedColumns = columns;
    storedColumns.insert(storedColumns.end(), computed.columns.begin(), computed.columns.end());
    std::vector<CorpusValue> storedValues = corpus;
    // Taken by copy: the stored copy's literal is replaced by the engine's text, while
    // computed.values stay unchanged for the read rows below.
    for (CorpusValue value : computed.values) {
        value.literal = value.engineText;
        storedValues.push_back(std::move(value));
    }
    storeCorpus(connection, storedColumns, storedValues);
    grantTo(connection, server.shortUser);
    // The legacy database gets the same stored values and grants, so rows with compatibility "3.0"
    // see the same corpus.
    if (!server.legacyTypesAlias.empty()) {
        configure(legacyConnection, server, server.legacyTypesFile, where);
        db::createDatabase(legacyConnection, {}, creation);
        dropped.databases.push_back(&legacyConnection);
        storeCorpus(legacyConnection, storedColumns, storedValues);
        grantTo(legacyConnection, server.shortUser);
    }
    // what the write and find runs are given, a column at a time
    std::map<std::string, std::string> writeInput, findInput;
    // Each line is "id<TAB>text". Write input uses the corpus literal, while find input takes only
    // findable values, written as the engine's text.
    for (const CorpusValue& value : corpus) {
        writeInput[value.column] += std::to_string(value.id) + "\t" + value.literal + "\n";
        if (findable(value))
            findInput[value.column] += std::to_string(value.id) + "\t" + value.engineText + "\n";
    }
    // a read row reads the operations' columns too
    std::vector<MatrixColumn> readColumns = columns;
    readColumns.insert(readColumns.end(), computed.columns.begin(), computed.columns.end());
    // Appended only now, so the write and find inputs above cover just the corpus, while read
    // scoring also sees the operations' results.
    corpus.insert(corpus.end(), computed.values.begin(), computed.values.end());

    const std::vector<Client> allClients = {
        {"Firebird 4", where.firebirdRoot + "/lib/libfbclient.so.2", where.firebirdRoot},
        {"Firebird 3 (Debian)", where.debianClient, "/usr/lib/x86_64-linux-gnu/firebird/3.0"},
    };
    std::vector<std::string> compatibilities = {""};
    if (!server.legacyTypesAlias.empty())
        compatibilities.push_back("3.0");
    // The order of the modes here is the order of a row's modes in the matrix.
    std::vector<std::string> modes = {"read"};
    if (options.writes)
        modes.insert(modes.end(), {"write text", "write native"});
    if (options.finds)
        modes.insert(modes.end(), {"find text", "find native"});

    std::vector<Adapter> adapters;
    for (const Adapter& adapter : knownAdapters(where))
        if (options.layers.empty()
            || std::find(options.layers.begin(), options.layers.end(), adapter.layer) != options.layers.end())
            adapters.push_back(adapter);

    // every row to measure, in the matrix's order
    struct Job {
        MatrixRow row;
        const Adapter* adapter;
        const Client* client;
        bool finished = false;
    };
    std::vector<Job> jobs;
    for (const Adapter& adapter : adapters) {
        const std::string why = unavailable(adapter, where);
        // An adapter that loads no client library gets one set of rows with an empty client name,
        // though its environment is still built from the first client's library and root.
        for (size_t c = 0; c < (adapter.loadsClient ? allClients.size() : 1); ++c)
            for (const std::string& compatibility : compatibilities)
                for (const std::string& mode : modes) {
                    // A layer with writes false has read rows only, neither write nor find rows.
                    if (!adapter.writes && mode != "read")
                        continue;
                    MatrixRow row;
                    row.layer = adapter.layer;
                    row.language = adapter.language;
                    row.client = adapter.loadsClient ? allClients[c].name : "";
                    row.compatibility = compatibility;
                    row.mode = mode;
                    // An unavailable adapter still gets its rows, carrying the reason instead of
                    // measurements.
                    row.unavailable = why;
                    // The pointers into adapters and allClients stay valid because neither vector
                    // changes after this point.
                    jobs.push_back({std::move(row), &adapter, &allClients[c]});
                }
    }

    std::mutex databaseLock, legacyLock, progressLock;
    std::atomic<size_t> next{0};
    std::atomic<int> runNumber{0}, done{0};
    const int total = static_cast<int>(jobs.size());
    // Either the shared flag or the caller's callback stops the run; both are checked between
    // rows, and the flag is also checked inside each child run.
    const auto stopped
        = [&] { return (options.stop && options.stop->load()) || (options.cancelled && options.cancelled()); };
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto work = [&] {
        // next++ gives each job index to exactly one thread; a thread stops taking jobs once the
        // run is stopped or another thread has failed.
        for (size_t i = next++; i < jobs.size() && !stopped() && !failed; i = next++)
            try {
                Job& job = jobs[i];
                MatrixRow& row = job.row;
                if (options.progress) {
                    const std::lock_guard<std::mutex> hold(progressLock);
                    options.progress(row.label() + ", " + row.mode + ", " + std::to_string(options.valuesPerColumn)
                                         + " values per column type",
                                     done.load(), total);
                }
                if (row.unavailable.empty()) {
                    const bool legacy = !row.compatibility.empty();
                    const std::string database
                        = legacy ? server.legacyTypesAlias : server.directory + "/" + server.databaseFile;
                    job.finished = measureRow(row, *job.adapter,
                                              adapterEnvironment(server, where, *job.adapter, *job.client, database),
                                              row.mode == "read" ? readColumns : columns, corpus, writeInput, findInput,
                                              legacy ? SharedDatabase{legacyConnection, legacyLock}
                                                     : SharedDatabase{connection, databaseLock},
                                              options, runNumber);
                } else {
                    // Counted as finished so that its row appears with its reason.
                    job.finished = true;
                }
                ++done;
            } catch (...) {
                // Only the first exception is kept; later ones are dropped, and the failed flag
                // stops the remaining work.
                const std::lock_guard<std::mutex> hold(progressLock);
                if (!failed.exchange(true))
                    failure = std::current_exception();
            }
    };
    std::vector<std::thread> workers;
    // The calling thread is one of the workers, so jobs = 4 starts three threads, and zero or a
    // negative value runs everything on this thread.
    for (int w = 1; w < std::max(1, options.jobs); ++w)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    // Rethrown only after every thread has joined; Dropped still drops the databases during
    // unwinding.
    if (failure)
        std::rethrow_exception(failure);

    // Rows keep the order in which the jobs were built, whatever order the threads finished them
    // in.
    for (Job& job : jobs)
        if (job.finished)
            matrix.rows.push_back(std::move(job.row));
    // "done" is reported only for a run that was not stopped.
    if (options.progress && !stopped())
        options.progress("done", total, total);
    return matrix;
}

}  // namespace conformance
