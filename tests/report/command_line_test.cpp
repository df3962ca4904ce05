// numbench-report's command line: usage errors through the same parsing the
// program runs, and the executable itself with the runtime beside it.

#include "engine_fixture.h"
#include "report_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "../support/readable_names.h"

namespace {

// One usage error: the arguments passed to reportCommand and a fragment that its standard error
// must contain.
struct Usage {
    std::vector<std::string> arguments;
    const char* says;
};

// Names a case in gtest's output by its arguments, each followed by a space, or as "no arguments"
// when the list is empty.
void PrintTo(const Usage& c, std::ostream* os)
{
    for (const auto& argument : c.arguments)
        *os << argument << " ";
    if (c.arguments.empty())
        *os << "no arguments";
}

class UsageErrors : public ::testing::TestWithParam<Usage> { };

// Each case runs the same parsing the program runs, with an empty standard input, and must end
// with status 2, say what to do, and write nothing to standard output.
TEST_P(UsageErrors, EndWithStatus2AndSayWhatToDo)
{
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(report_tool::reportCommand(GetParam().arguments, testing_db::testExecutablePath(), in, out, err), 2);
    // The message is searched for, not compared, so text around the fragment does not fail the
    // case.
    EXPECT_NE(err.str().find(GetParam().says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

// Among the cases, "2\a" carries a bell character inside a value, and "--columns" as the last
// argument has nothing after it to take as its value; the cases are named through
// testing_names::ReadableName.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(Usage{{}, "no values given: pass them as arguments or with --file FILE"},
                      Usage{{"--bogus", "1"}, "unknown option --bogus"},
                      Usage{{"--format", "xml", "1"}, "unknown format \"xml\": use text, csv or markdown"},
                      Usage{{"--expect", "numeric-perfect", "1"}, "--expect wants GROUP-LEVEL"},
                      Usage{{"--edit-format", "0.00", "1"}, "--edit-format wants COLUMN=MASK"},
                      Usage{{"--file", "/nonexistent/values.txt"}, "cannot read /nonexistent/values.txt"},
                      Usage{{"-f", "/"}, "/ is a directory: -f wants a file of values, one a line"},
                      Usage{{"--script", "/", "1"}, "/ is a directory: --script wants a file of SQL statements"},
                      Usage{{"--trigger-script", "/", "1"},
                            "/ is a directory: --trigger-script wants a file of SQL statements"},
                      Usage{{"1", "2\a"}, "argument 2 holds the control character 0x07"},
                      Usage{{"1", "--columns"}, "--columns needs a value"},
                      Usage{{"--locale", "xx_NOWHERE.UTF-8", "1"}, "the locale \"xx_NOWHERE.UTF-8\" is not installed"},
                      Usage{{"--columns", "ITEMSNAME", "1"}, "\"ITEMSNAME\" is not one of the numeric columns"},
                      Usage{{"--columns", "ITEMTEST1", "--expect", "numeric-exact", "1"},
                            "--expect numeric-exact applies to none of the columns reported"},
                      Usage{{"--corpus", "c.csv", "1.5"}, "--corpus writes values of its own: give it no values"},
                      Usage{{"--corpus", "c.csv", "--corpus-values", "0"},
                            "--corpus-values wants a whole number from 1 to 1000000, not \"0\""},
                      Usage{{"--corpus", "c.csv", "--seed", "x"}, "--seed wants a whole number"},
                      Usage{{"--corpus", "/nonexistent/c.csv"}, "cannot write the corpus to /nonexistent/c.csv"}),
    testing_names::ReadableName{});

// Text that is no value stops the report with its place; the values before
// it have been reported (the output streams), none after it.
struct BadInput {
    std::string content;  // the file of values
    const char* says;  // after the file's name
    // How many values were reported before the bad line; with csv output they give one header line
    // plus six rows each.
    size_t valuesBefore;
};

// Names a case by the fragment it expects.
void PrintTo(const BadInput& c, std::ostream* out) { *out << c.says; }

class BadInputs : public testing::TestWithParam<BadInput> { };

// Writes the content to values.txt in a temporary directory and reads it back through -f with csv
// output.
TEST_P(BadInputs, AreRefusedWithTheirLineNumber)
{
    const BadInput& c = GetParam();
    testing_db::TemporaryDirectory directory;
    const auto values = directory.path() / "values.txt";
    // Binary mode keeps NUL bytes and line ends as written; the temporary stream is flushed and
    // closed at the end of this statement, before the report reads the file.
    std::ofstream(values, std::ios::binary) << c.content;
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(report_tool::reportCommand({"--format", "csv", "-f", values.string()}, testing_db::testExecutablePath(),
                                         in, out, err),
              2);
    // The refusal names the file, then " line " and the line number.
    EXPECT_NE(err.str().find(values.string() + " line " + c.says), std::string::npos) << err.str();
    const std::string rows = out.str();
    // No value before the bad line means no header either, so zero lines; otherwise, for example,
    // one value gives 1 + 6 = 7 lines.
    EXPECT_EQ(static_cast<size_t>(std::count(rows.begin(), rows.end(), '\n')),
              c.valuesBefore ? 1 + 6 * c.valuesBefore : 0)
        << rows;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(BadInput{std::string("1\0002\n", 4), "1 holds a NUL byte", 0},
                      BadInput{"\x7f"
                               "ELF\x02\x01\x01\n",
                               "1 holds the control character 0x7F", 0},
                      BadInput{"1.5\n" + std::string(1001, '1') + "\n2\n", "2 is longer than 1000 bytes", 1},
                      // a line that never ends is refused once it is too long, not read to its end
                      BadInput{std::string(4 << 20, '7'), "1 is longer than 1000 bytes", 0},
                      BadInput{"\n  \n1,5\xff\n", "3 holds the byte 0xFF, which is not UTF-8", 0}));

// /dev/zero never ends, so the test only finishes because its first byte, a NUL, is refused.
TEST(BadInputDevice, AnEndlessStreamOfZerosIsRefusedAtItsFirstByte)
{
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(report_tool::reportCommand({"-f", "/dev/zero"}, testing_db::testExecutablePath(), in, out, err), 2);
    EXPECT_NE(err.str().find("/dev/zero line 1 holds a NUL byte"), std::string::npos) << err.str();
}

// The executable itself: the runtime beside it, the status and the streams.
struct ReportRun {
    int status;
    std::string out, err;
};

// Runs the built executable through the shell, with standard output and error sent to files in a
// temporary directory that are read back once it has ended.
ReportRun runReport(const std::string& arguments)
{
    testing_db::TemporaryDirectory directory;
    const auto out = directory.path() / "out", err = directory.path() / "err";
    const std::string command
        = std::string(NUMBENCH_REPORT) + " " + arguments + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // std::system returns a wait status; a run that did not exit normally, such as one ended by a
    // signal, gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

// The file holds a line ending in CRLF, a blank line and -0.25, which makes two values: one header
// and twelve rows.
TEST(ReportExecutable, ReadsAFileAndHoldsOrFailsExpectations)
{
    testing_db::TemporaryDirectory directory;
    const auto values = directory.path() / "values.txt";
    std::ofstream(values) << "1.5\r\n\n-0.25\n";
    const ReportRun held = runReport("--format csv --expect numeric-exact --expect all-rounded -f " + values.string());
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(std::count(held.out.begin(), held.out.end(), '\n'), 1 + 2 * 6) << held.out;
    EXPECT_TRUE(held.out.starts_with("typed,column,type,field value,stored,read back,display,edit,verdict,"))
        << held.out;
    EXPECT_EQ(held.err, "");

    // "--" ends the options, so -1 is taken as a value and not as an option.
    const ReportRun failed = runReport("--expect numeric-exact --expect decfloat-exact -- 1.00005 -1");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("expectation numeric-exact failed for 1 of 4 values:\n"
                              "  ITEMNUMERIC4 1.00005 -> 1.0001: rounded by +0.00005\n"),
              std::string::npos)
        << failed.err;
    // Only failed expectations are reported, so decfloat-exact, which held, is not named.
    EXPECT_EQ(failed.err.find("decfloat-exact"), std::string::npos) << failed.err;
    EXPECT_NE(failed.out.find("1.000[0]5"), std::string::npos) << failed.out;
}

TEST(ReportExecutable, HelpDescribesItAndExitsWith0)
{
    const ReportRun help = runReport("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"Usage: numbench-report", "--expect GROUP-LEVEL", "--format FORMAT", "Exit status: 0"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// Three runs with the same seed and 40 values: the two csv files must match byte for byte, and the
// .jsonl extension selects JSON lines.
TEST(ReportExecutable, WritesTheSameCorpusForTheSameSeedAsCsvOrJsonLines)
{
    testing_db::TemporaryDirectory directory;
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const auto csv = directory.path() / "corpus.csv", again = directory.path() / "again.csv",
               json = directory.path() / "corpus.jsonl";
    for (const auto& file : {csv, again, json})
        ASSERT_EQ(runReport("--corpus " + file.string() + " --corpus-values 40 --seed 5").status, 0);
    const std::string text = read(csv);
    EXPECT_EQ(text, read(again));
    EXPECT_TRUE(text.starts_with("column_type,literal,edge,engine_text,double,double_hex,coefficient,exponent,"
                                 "engine_error\r\n"));
    // records end in CRLF; an engine's message may hold a plain line break
    size_t records = 0;
    // Counts CRLF pairs rather than newlines, and steps two bytes past each pair found.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++records;
    // One header record plus six records for each of the 40 values gives 241.
    EXPECT_EQ(records, 1u + 6 * 40);
    const std::string lines = read(json);
    // JSON lines have no header: six lines for each value, 240 in all.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 6 * 40);
    EXPECT_TRUE(lines.starts_with("{\"column_type\":\"DECFLOAT(34)\",\"literal\":")) << lines.substr(0, 80);
}

}  // namespace
