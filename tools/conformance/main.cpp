// numbench-conformance: which access layer keeps your digits. Stores the
// conformance corpus (or a sample of the numeric columns of a database of
// the user's) in a database on a Firebird server of its own (on 127.0.0.1,
// started for the run), runs every installed adapter of drivers/ against it
// and writes the matrix.

#include "conformance/conformance_run.h"
#include "conformance/result_files.h"
#include "conformance/user_database.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_error.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#ifdef NUMBENCH_CONFORMANCE_CHART
#include "chart/conformance_chart.h"

#include <QGuiApplication>
#endif
#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* LegacyAliasVariable = "NUMBENCH_CONFORMANCE_LEGACY_ALIAS";
constexpr const char* LegacyAlias = "CONFORMANCE_FB3TYPES";
// The second login the server script makes, for a layer that cuts passwords.
constexpr const char* ShortLogin = "NUMBENCH_SHORT";
constexpr const char* DatabaseFile = "conformance.fdb";
constexpr const char* LegacyTypesFile = "conformance-fb3types.fdb";
// Set before running again under the server script: the process id it
// keeps, so that the runner knows the server around it is its own.
constexpr const char* RunnerParentVariable = "NUMBENCH_CONFORMANCE_PARENT";
// The login for the user's database, kept aside before the server script
// sets ISC_USER and ISC_PASSWORD for its own server.
constexpr const char* UserDatabaseUserVariable = "NUMBENCH_CONFORMANCE_DATABASE_USER";
constexpr const char* UserDatabasePasswordVariable = "NUMBENCH_CONFORMANCE_DATABASE_PASSWORD";

const char* const Help = R"(usage: numbench-conformance [options]

Measures how every installed access layer (drivers/) reads, writes and
finds (WHERE column = ?) DECFLOAT(34), DECFLOAT(16), NUMERIC(25,15),
NUMERIC(16,4), NUMERIC(4,1), NUMERIC(9,2), NUMERIC(18,4), NUMERIC(38,10),
DOUBLE PRECISION and FLOAT values, and reads the engine's SUM and AVG of
them and the product of two NUMERIC(16,4), against a Firebird 4 server of
its own on 127.0.0.1, with Firebird 4's and Debian's Firebird 3 client
library and with and without DataTypeCompatibility = 3.0.

  --database DB     measure the numeric columns of your own database instead:
                    a file (opened by the embedded engine) or HOST/PORT:PATH
                    (through that server, as ISC_USER with ISC_PASSWORD).
                    Up to --values distinct values of each column are copied
                    under the same declared type into the server's scratch
                    database; yours is only read, never written.
  --table NAME      with --database: only this table (repeatable); without,
                    every table of the database
  --values N        values per column type (default 300); with --database,
                    at most this many of each column
  --seed N          the corpus seed (default 1): the same values every time
  --out DIR         where the results go (default ./conformance):
                    matrix.md, matrix.json, matrix.svg, misses.jsonl
  --layer NAME      only this layer (repeatable), e.g. --layer "Perl DBD::Firebird"
  --time-limit SEC  per value: an adapter that goes this long without
                    answering a value is stopped (default 30)
  --jobs N          adapters run side by side (default 3)
  --reads-only      no write and no find runs
  --help            this text

Exit status: 0 when the matrix was written (whatever it shows), 2 for a
wrong command line, 1 when the run could not be made or its results not
written (the results of the run before stay as they were), 128 + the
signal's number when a signal (SIGTERM, SIGINT, SIGHUP) ended it.
)";

struct UsageError {
    std::string message;
};

struct Options {
    conformance::RunOptions run;
    std::string out = "conformance";
    std::string database;  // the user's database; empty: the generated corpus
    std::vector<std::string> tables;
};

Options parse(const std::vector<std::string>& arguments)
{
    Options options;
    const auto number = [](const std::string& option, const std::string& text, long long low, long long high) {
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end || value < low || value > high)
            throw UsageError{option + " wants a whole number from " + std::to_string(low) + " to "
                             + std::to_string(high) + ", not \"" + text + "\""};
        return value;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError{a + " needs a value"};
            return arguments[++i];
        };
        if (a == "--help")
            throw UsageError{};
        else if (a == "--values")
            options.run.valuesPerColumn = static_cast<int>(number(a, value(), 1, 100000));
        else if (a == "--seed")
            options.run.seed = static_cast<std::uint64_t>(number(a, value(), 0, 1LL << 62));
        else if (a == "--out")
            options.out = value();
        else if (a == "--layer")
            options.run.layers.push_back(value());
        else if (a == "--time-limit")
            options.run.timeLimit = std::chrono::seconds(number(a, value(), 1, 3600));
        else if (a == "--jobs")
            options.run.jobs = static_cast<int>(number(a, value(), 1, 16));
        else if (a == "--reads-only") {
            options.run.writes = false;
            options.run.finds = false;
        } else if (a == "--database")
            options.database = value();
        else if (a == "--table")
            options.tables.push_back(value());
        else
            throw UsageError{"unknown option " + a};
    }
    if (!options.tables.empty() && options.database.empty())
        throw UsageError{"--table names a table of --database, which is not given"};
    if (options.database.empty() && arguments.end() != std::find(arguments.begin(), arguments.end(), "--database"))
        throw UsageError{"--database needs a database file, or HOST/PORT:PATH for one on a server"};
    return options;
}

// The run needs a server of its own: the test-server script starts one and
// runs this program again inside it.
[[noreturn]] void againUnderAServer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command
        = {NUMBENCH_WITH_TEST_SERVER,
           "--runtime",
           NUMBENCH_FIREBIRD_ROOT,
           "--login-tool",
           NUMBENCH_LOGIN_TOOL,
           "--database-alias",
           std::string(LegacyAlias) + "=" + LegacyTypesFile + ":DataTypeCompatibility = 3.0",
           "--short-login",
           ShortLogin,
           "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    setenv(LegacyAliasVariable, LegacyAlias, 1);
    setenv(RunnerParentVariable, std::to_string(getpid()).c_str(), 1);
    std::vector<char*> args;
    for (auto& part : command)
        args.push_back(part.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::cerr << "numbench-conformance: cannot start " << args[0] << ": " << std::strerror(errno) << "\n";
    std::exit(1);
}

// Whether this process is the runner the server script started for it; a
// server named by the environment for something else is never used.
bool underItsOwnServer()
{
    const char* server = std::getenv("NUMBENCH_TEST_SERVER");
    const char* parent = std::getenv(RunnerParentVariable);
    return server && *server && parent && std::to_string(getppid()) == parent;
}

std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};

// The engine's client library catches signals of its own, so the ones that
// end a run are taken by a thread of their own: it stops every adapter, and
// a run that has not ended shortly after is ended without waiting for the
// server (whose directory goes with it).
void stopOnSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any other thread, which inherits it
    std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        stopSignal = signal;
        stopRequested = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::_Exit(128 + signal);
    }).detach();
}

// The user's columns and a sample of their values, read before the run:
// the user's database is attached only for this, and only to look.
conformance::Corpus userCorpus(const Options& options)
{
    const char* user = std::getenv(UserDatabaseUserVariable);
    const char* password = std::getenv(UserDatabasePasswordVariable);
    const db::ConnectionTarget target = conformance::userDatabaseTarget(
        options.database, NUMBENCH_FIREBIRD_ROOT "/lib/libfbclient.so", user ? user : "", password ? password : "");
    unsetenv(UserDatabasePasswordVariable);  // the adapters need none of it
    const std::string where = target.hostName.empty()
        ? target.database
        : target.hostName + (target.port ? "/" + std::to_string(target.port) : "") + ":" + target.database;
    std::cerr << "[0/1] reading the numeric columns of " << where << "\n";
    db::Connection connection;
    conformance::configureUserDatabase(connection, target);
    std::vector<std::string> leftOut;
    conformance::Corpus corpus;
    try {
        corpus = conformance::userCorpus(connection, options.tables, options.run.valuesPerColumn, &leftOut);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(error.what())
                                 + (connection.connected() || !target.hostName.empty()
                                        ? ""
                                        : " (a database a server has open: give it as HOST/PORT:PATH)"));
    }
    connection.disconnect();
    for (const std::string& column : leftOut)
        std::cerr << "numbench-conformance: " << column << " has no values; it is not measured\n";
    if (corpus.columns.empty())
        throw std::runtime_error("no numeric column with values in " + where
                                 + (options.tables.empty() ? std::string() : " in the tables named")
                                 + ": nothing to measure");
    std::cerr << "numbench-conformance: " << corpus.columns.size() << " columns, " << corpus.values.size()
              << " values from " << where << "\n";
    return corpus;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        if (error.message.empty()) {
            std::cout << Help;
            return 0;
        }
        std::cerr << "numbench-conformance: " << error.message << " (see --help)\n";
        return 2;
    }
    if (!underItsOwnServer()) {
        // a folder the results cannot go to is said before the run, not after
        try {
            conformance::checkResultFolder(options.out);
        } catch (const std::exception& error) {
            std::cerr << "numbench-conformance: " << error.what() << "\n";
            return 1;
        }
        std::vector<std::string> arguments(argv, argv + argc);
        if (!options.database.empty()) {
            try {
                // said before a server is started for it; a file goes on by
                // its whole path, whatever directory the runner starts in
                const db::ConnectionTarget target
                    = conformance::userDatabaseTarget(options.database, NUMBENCH_FIREBIRD_ROOT "/lib/libfbclient.so",
                                                      db::serverUser(), db::databasePassword());
                if (target.hostName.empty())
                    for (size_t i = 1; i + 1 < arguments.size(); ++i)
                        if (arguments[i] == "--database")
                            arguments[++i] = target.database;
            } catch (const std::exception& error) {
                std::cerr << "numbench-conformance: " << error.what() << "\n";
                return 1;
            }
            setenv(UserDatabaseUserVariable, db::serverUser().c_str(), 1);
            setenv(UserDatabasePasswordVariable, db::databasePassword().c_str(), 1);
        }
        againUnderAServer(arguments);
    }
    // Nothing outlives the run: the script that holds the server ends this
    // runner as it goes, however it goes (a kill -9 included).
    stopOnSignals();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (std::to_string(getppid()) != std::getenv(RunnerParentVariable))
        return 1;  // it went before the line above

    try {
        const db::ServerLocation location
            = db::parseServerLocation(std::getenv("NUMBENCH_TEST_SERVER"), "NUMBENCH_TEST_SERVER");
        conformance::ServerAccess server;
        server.host = location.host;
        server.port = location.port;
        server.directory = location.path;
        server.databaseFile = DatabaseFile;
        if (const char* alias = std::getenv(LegacyAliasVariable)) {
            server.legacyTypesAlias = alias;
            server.legacyTypesFile = LegacyTypesFile;
        }
        server.user = db::serverUser();
        server.password = db::databasePassword();
        if (const char* user = std::getenv("NUMBENCH_SHORT_USER"); user && std::string(user) == ShortLogin) {
            const char* password = std::getenv("NUMBENCH_SHORT_PASSWORD");
            server.shortUser = user;
            server.shortPassword = password ? password : "";
            unsetenv("NUMBENCH_SHORT_PASSWORD");
        }
        const conformance::Locations where{NUMBENCH_DRIVERS_SOURCE, NUMBENCH_DRIVERS_BUILD, NUMBENCH_FIREBIRD_ROOT,
                                           "/usr/lib/x86_64-linux-gnu/libfbclient.so.2"};
        options.run.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        options.run.progress = [](const std::string& step, int done, int total) {
            std::cerr << "[" << done << "/" << total << "] " << step << "\n";
        };
        options.run.stop = &stopRequested;
        const auto begin = std::chrono::steady_clock::now();
        if (!options.database.empty())
            options.run.corpus = userCorpus(options);
        conformance::Matrix matrix = conformance::runConformance(server, where, options.run);
        if (options.run.corpus)
            conformance::orderColumnsByRisk(matrix);
        // a user's columns: the ones to worry about before the whole matrix
        const auto markdown = [&](std::ostream& o) {
            if (options.run.corpus)
                conformance::writeColumnsAtRisk(matrix, o);
            conformance::writeMarkdown(matrix, o);
        };
        if (stopRequested) {
            std::cerr << "numbench-conformance: stopped; the results before this run are kept\n";
            // the client library's teardown waits for its connections to a
            // server that is going away: nothing of it is needed now
            std::_Exit(128 + stopSignal);
        }

        const std::filesystem::path out(options.out);
        conformance::checkResultFolder(out);
        std::vector<conformance::ResultFile> files = {
            {"matrix.md", conformance::streamWriter(markdown)},
            {"matrix.json", conformance::streamWriter([&](std::ostream& o) { conformance::writeJson(matrix, o); })},
            {"misses.jsonl", conformance::streamWriter([&](std::ostream& o) { conformance::writeMisses(matrix, o); })},
        };
#ifdef NUMBENCH_CONFORMANCE_CHART
        // fonts need a GUI application; no screen is needed for a file
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argcForQt = 1;
        QGuiApplication application(argcForQt, argv);
        files.push_back({"matrix.svg", [&](const std::filesystem::path& path) {
                             chart::writeConformanceChart(matrix, QString::fromStdString(path.string()));
                             return std::filesystem::exists(path);
                         }});
#endif
        conformance::replaceResultFiles(out, files);
        markdown(std::cout);
        // the time each layer took, its runs added up (they ran side by side)
        std::vector<std::pair<std::string, std::pair<double, double>>> perLayer;
        for (const conformance::MatrixRow& row : matrix.rows) {
            auto found = std::find_if(perLayer.begin(), perLayer.end(),
                                      [&](const auto& entry) { return entry.first == row.layer; });
            if (found == perLayer.end())
                found = perLayer.insert(perLayer.end(), {row.layer, {0.0, 0.0}});
            found->second.first += row.wallSeconds;
            found->second.second += row.cpuSeconds;
        }
        for (const auto& [layer, seconds] : perLayer)
            std::cerr << "time: " << layer << ": " << static_cast<int>(seconds.first + 0.5) << " s, "
                      << static_cast<int>(seconds.second + 0.5) << " s of CPU\n";
        std::cerr << "numbench-conformance: results in " << std::filesystem::absolute(out).string() << " after "
                  << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begin).count()
                  << " s\n";
        return 0;
    } catch (const std::exception& error) {
        if (stopRequested)
            return 128 + stopSignal;
        std::cerr << "numbench-conformance: " << error.what() << "\n";
        return 1;
    }
}
