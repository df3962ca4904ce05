// numbench-report as a running process: its rows come out while it runs,
// and a signal ends it at once, its way (status 128 + signal, temporary
// database gone, no row for a value it did not finish).

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

namespace {

// The report started with pipes for its standard input and output, its
// error stream in a file, and a temporary directory of its own, so that
// what it leaves there can be seen.
class RunningReport {
public:
    explicit RunningReport(const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("no pipe");
        const std::string temporary = temporary_.path().string();
        const std::string errors = errorFile().string();
        std::vector<std::string> argv = {NUMBENCH_REPORT};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); err >= 0)
                dup2(err, 2);
            close(in[1]);
            close(out[0]);
            setenv("TMPDIR", temporary.c_str(), 1);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~RunningReport()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        closeInput();
        closeOutput();
    }

    void write(const std::string& text) { ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size())); }
    void closeInput()
    {
        if (input_ >= 0)
            close(std::exchange(input_, -1));
    }
    void closeOutput()
    {
        if (output_ >= 0)
            close(std::exchange(output_, -1));
    }

    // Reads until the output holds `lines` lines, or a minute passed.
    const std::string& waitForLines(size_t lines)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (size_t(std::count(output.begin(), output.end(), '\n')) < lines && std::chrono::steady_clock::now() < end)
            if (!readSome(1000))
                break;
        return output;
    }
    // Reads what is left, then the exit: 128 + signal for a signal that was
    // not caught, as a shell shows it.
    int finish()
    {
        while (output_ >= 0 && readSome(60000)) {
        }
        int status = 0;
        waitpid(std::exchange(pid_, -1), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void signal(int number) { kill(pid_, number); }

    // What the report wrote to its error stream so far.
    std::string errors() const
    {
        std::ifstream file(errorFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // What the report left in its temporary directory.
    std::vector<std::string> leftOver() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary_.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string output;

private:
    bool readSome(int timeoutMs)
    {
        pollfd fd{output_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0)
            return true;
        char buffer[65536];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        output.append(buffer, size_t(got));
        return true;
    }

    std::filesystem::path errorFile() const { return streams_.path() / "stderr"; }

    testing_db::TemporaryDirectory temporary_, streams_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
};

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST(ReportProcess, WritesEachValuesRowsWhileTheInputIsStillOpen)
{
    for (const char* format : {"text", "csv", "markdown"}) {
        SCOPED_TRACE(format);
        RunningReport report({"--format", format, "-f", "-"});
        report.write("1.5\n");
        // header (and its rule) and six rows, though more values may come
        EXPECT_EQ(lineCount(report.waitForLines(8)), format == std::string("csv") ? 7u : 8u) << report.output;
        report.write("-2\n");
        report.closeInput();
        EXPECT_EQ(report.finish(), 0);
        EXPECT_EQ(lineCount(report.output), format == std::string("csv") ? 13u : 14u) << report.output;
        EXPECT_TRUE(report.leftOver().empty());
    }
}

struct Stop {
    int signal;
    const char* name;
};

void PrintTo(const Stop& c, std::ostream* out) { *out << c.name; }

class ReportSignal : public testing::TestWithParam<Stop> { };

// Many values from a file: the signal comes in the middle of the run.
TEST_P(ReportSignal, EndsTheRunAtOnceWithoutRowsForUntriedValues)
{
    const int number = GetParam().signal;
    testing_db::TemporaryDirectory directory;
    const auto values = directory.path() / "values.txt";
    {
        std::ofstream file(values);
        for (int i = 0; i < 200000; ++i)
            file << i << ".25\n";
    }
    RunningReport report({"--format", "csv", "--expect", "all-exact", "-f", values.string()});
    report.waitForLines(1 + 6 * 20);
    ASSERT_GE(lineCount(report.output), 1u + 6 * 20) << report.output;
    if (number == SIGPIPE)
        report.closeOutput();  // the next row it writes meets no reader
    else
        report.signal(number);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(report.finish(), 128 + number);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    EXPECT_TRUE(report.leftOver().empty()) << report.leftOver().front();
    if (number == SIGPIPE)
        return;
    // whole values only, every one of them tried: none "refused" by a shut connection
    const std::string& out = report.output;
    ASSERT_EQ(out.back(), '\n');
    EXPECT_EQ((lineCount(out) - 1) % 6, 0u) << out.substr(out.size() - std::min<size_t>(out.size(), 2000));
    EXPECT_EQ(out.find("refused"), std::string::npos) << out.substr(out.find("refused") - 200, 400);
    EXPECT_LT(lineCount(out), 1 + 6 * 200000u);
}

INSTANTIATE_TEST_SUITE_P(Signals, ReportSignal,
                         ::testing::Values(Stop{SIGTERM, "SIGTERM"}, Stop{SIGINT, "SIGINT"}, Stop{SIGHUP, "SIGHUP"},
                                           Stop{SIGPIPE, "SIGPIPE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportProcess, CtrlCStopsAStatementThatNeverEnds)
{
    testing_db::TemporaryDirectory directory;
    const auto script = directory.path() / "endless.sql";
    std::ofstream(script) << "EXECUTE BLOCK AS\nDECLARE I INTEGER = 0;\nBEGIN\n  WHILE (1 = 1) DO I = 0;\nEND\n";
    RunningReport report({"--trigger-script", script.string(), "1"});
    // the engine is loaded and the block runs well before this
    std::this_thread::sleep_for(std::chrono::seconds(3));
    report.signal(SIGINT);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(report.finish(), 128 + SIGINT);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    EXPECT_EQ(report.output, "");
    EXPECT_TRUE(report.leftOver().empty());
}

struct FileStatement {
    std::string text;  // $ stands for the directory it names, if it names one
    std::string named;  // what the refusal calls it
};

struct FileStatements {
    const char* name;
    std::vector<FileStatement> statements;
    const char* option = "--script";  // the window's trigger script for --trigger-script
};

void PrintTo(const FileStatements& c, std::ostream* out) { *out << c.name; }

class ReportRefusal : public testing::TestWithParam<FileStatements> { };

// The window's table (or trigger) script with statements after it that
// would put files of the report's database elsewhere: nothing of it runs,
// every one of them is named, and no file is left anywhere.
TEST_P(ReportRefusal, NamesEachStatementAndMakesNoFile)
{
    testing_db::TemporaryDirectory elsewhere;
    const auto script = elsewhere.path() / "table.sql";
    const bool trigger = std::string(GetParam().option) == "--trigger-script";
    const auto lines = trigger ? testing_db::defaultTriggerScript() : testing_db::defaultTableScript();
    std::vector<std::pair<size_t, std::string>> named;  // line, statement
    {
        std::ofstream file(script);
        size_t line = 0;
        for (const std::string& text : lines) {
            file << text << "\n";
            ++line;
        }
        for (FileStatement statement : GetParam().statements) {
            // the trigger script's statements end at empty lines
            if (trigger) {
                file << "\n";
                ++line;
            }
            named.emplace_back(++line, statement.named);
            if (const size_t at = statement.text.find('$'); at != std::string::npos)
                statement.text.replace(at, 1, elsewhere.path().string());
            file << statement.text << ";\n";
        }
    }
    RunningReport report({GetParam().option, script.string(), "1.5"});
    EXPECT_EQ(report.finish(), 2);
    EXPECT_EQ(report.output, "");
    const std::string errors = report.errors();
    for (const auto& [line, statement] : named)
        EXPECT_NE(errors.find(script.string() + " line " + std::to_string(line) + ": " + statement), std::string::npos)
            << errors;
    std::vector<std::string> besideTheScript;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.path()))
        besideTheScript.push_back(entry.path().filename().string());
    EXPECT_EQ(besideTheScript, std::vector<std::string>{"table.sql"});
    EXPECT_TRUE(report.leftOver().empty()) << report.leftOver().front();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReportRefusal,
    ::testing::Values(
        FileStatements{"Shadow", {{"CREATE SHADOW 1 '$/shadow.fdb'", "CREATE SHADOW"}}},
        FileStatements{"SecondaryFile", {{"ALTER DATABASE ADD FILE '$/second.fdb'", "ALTER DATABASE ADD FILE"}}},
        // from a page the database has not reached, the engine itself would make the file
        FileStatements{"SecondaryFileFromALaterPage",
                       {{"ALTER DATABASE ADD FILE '$/second.fdb' STARTING AT 10000", "ALTER DATABASE ADD FILE"}}},
        FileStatements{"Both",
                       {{"CREATE SHADOW 1 '$/shadow.fdb'", "CREATE SHADOW"},
                        {"ALTER DATABASE ADD FILE '$/second.fdb'", "ALTER DATABASE ADD FILE"}}},
        // the engine reads SCHEMA as DATABASE
        FileStatements{"DifferenceFileOfTheSchemaAndItsBackup",
                       {{"ALTER SCHEMA ADD DIFFERENCE FILE '$/victim.txt'", "ALTER DATABASE ADD DIFFERENCE FILE"},
                        {"ALTER SCHEMA BEGIN BACKUP", "ALTER DATABASE BEGIN BACKUP"}}},
        FileStatements{"SecondaryFileOfTheSchema",
                       {{"alter /* x */ schema add file '$/y.fdb' starting at page 300", "ALTER DATABASE ADD FILE"}}},
        FileStatements{"SchemaThroughTheTriggerScript",
                       {{"ALTER SCHEMA ADD DIFFERENCE FILE '$/victim.txt'", "ALTER DATABASE ADD DIFFERENCE FILE"},
                        {"ALTER SCHEMA BEGIN BACKUP", "ALTER DATABASE BEGIN BACKUP"},
                        {"ALTER SCHEMA ADD FILE '$/y.fdb' STARTING AT PAGE 300", "ALTER DATABASE ADD FILE"}},
                       "--trigger-script"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
