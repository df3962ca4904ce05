// numbench-conformance: which access layer keeps your digits. Stores the
// conformance corpus in a database on a Firebird server of its own (on
// 127.0.0.1, started for the run), runs every installed adapter of
// drivers/ against it and writes the matrix.

#include "conformance/conformance_run.h"
#include "db/connection_settings.h"
#include "db/database_error.h"

#include <unistd.h>

#ifdef NUMBENCH_CONFORMANCE_CHART
#include "chart/conformance_chart.h"

#include <QGuiApplication>
#endif
#include <QDateTime>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* LegacyAliasVariable = "NUMBENCH_CONFORMANCE_LEGACY_ALIAS";
constexpr const char* LegacyAlias = "CONFORMANCE_FB3TYPES";
constexpr const char* DatabaseFile = "conformance.fdb";
constexpr const char* LegacyTypesFile = "conformance-fb3types.fdb";

const char* const Help = R"(usage: numbench-conformance [options]

Measures how every installed access layer (drivers/) reads and writes
DECFLOAT(34), DECFLOAT(16), NUMERIC(25,15) and NUMERIC(16,4) values, against
a Firebird 4 server of its own on 127.0.0.1, with Firebird 4's and Debian's
Firebird 3 client library and with and without DataTypeCompatibility = 3.0.

  --values N        values per column type (default 300)
  --seed N          the corpus seed (default 1): the same values every time
  --out DIR         where the results go (default ./conformance):
                    matrix.md, matrix.json, matrix.svg, misses.jsonl
  --layer NAME      only this layer (repeatable), e.g. --layer "Perl DBD::Firebird"
  --time-limit SEC  per adapter run (default 120)
  --reads-only      no write runs
  --help            this text

Exit status: 0 when the matrix was written (whatever it shows), 2 for a
wrong command line, 1 when the run could not be made.
)";

struct UsageError {
    std::string message;
};

struct Options {
    conformance::RunOptions run;
    std::string out = "conformance";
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
        else if (a == "--reads-only")
            options.run.writes = false;
        else
            throw UsageError{"unknown option " + a};
    }
    return options;
}

// The run needs a server of its own: the test-server script starts one and
// runs this program again inside it.
[[noreturn]] void againUnderAServer(char** argv)
{
    std::vector<std::string> command
        = {NUMBENCH_WITH_TEST_SERVER,
           "--runtime",
           NUMBENCH_FIREBIRD_ROOT,
           "--login-tool",
           NUMBENCH_LOGIN_TOOL,
           "--database-alias",
           std::string(LegacyAlias) + "=" + LegacyTypesFile + ":DataTypeCompatibility = 3.0",
           "--"};
    for (char** a = argv; *a; ++a)
        command.push_back(*a);
    setenv(LegacyAliasVariable, LegacyAlias, 1);
    std::vector<char*> args;
    for (auto& part : command)
        args.push_back(part.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::cerr << "numbench-conformance: cannot start " << args[0] << ": " << std::strerror(errno) << "\n";
    std::exit(1);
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
    const char* serverText = std::getenv("NUMBENCH_TEST_SERVER");
    if (!serverText || !*serverText)
        againUnderAServer(argv);

    try {
        const db::ServerLocation location = db::parseServerLocation(serverText, "NUMBENCH_TEST_SERVER");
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
        const conformance::Locations where{NUMBENCH_DRIVERS_SOURCE, NUMBENCH_DRIVERS_BUILD, NUMBENCH_FIREBIRD_ROOT,
                                           "/usr/lib/x86_64-linux-gnu/libfbclient.so.2"};
        options.run.date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        options.run.progress = [](const std::string& step, int done, int total) {
            std::cerr << "[" << done << "/" << total << "] " << step << "\n";
        };
        const conformance::Matrix matrix = conformance::runConformance(server, where, options.run);

        std::filesystem::create_directories(options.out);
        const std::filesystem::path out(options.out);
        std::ofstream markdown(out / "matrix.md"), json(out / "matrix.json"), misses(out / "misses.jsonl");
        conformance::writeMarkdown(matrix, markdown);
        conformance::writeJson(matrix, json);
        conformance::writeMisses(matrix, misses);
        if (!markdown || !json || !misses) {
            std::cerr << "numbench-conformance: cannot write the results into " << options.out << "\n";
            return 1;
        }
#ifdef NUMBENCH_CONFORMANCE_CHART
        // fonts need a GUI application; no screen is needed for a file
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argcForQt = 1;
        QGuiApplication application(argcForQt, argv);
        chart::writeConformanceChart(matrix, QString::fromStdString((out / "matrix.svg").string()));
#endif
        conformance::writeMarkdown(matrix, std::cout);
        std::cerr << "numbench-conformance: results in " << std::filesystem::absolute(out).string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "numbench-conformance: " << error.what() << "\n";
        return 1;
    }
}
