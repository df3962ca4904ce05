// numbench-report's command line: usage errors through the same parsing the
// program runs, and the executable itself with the runtime beside it.

#include "engine_fixture.h"
#include "report_command.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

struct Usage {
    std::vector<std::string> arguments;
    const char* says;
};

class UsageErrors : public ::testing::TestWithParam<Usage> {};

TEST_P(UsageErrors, EndWithStatus2AndSayWhatToDo)
{
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(report_tool::reportCommand(GetParam().arguments, testing_db::testExecutablePath(), in, out, err), 2);
    EXPECT_NE(err.str().find(GetParam().says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(Usage{{}, "no values given: pass them as arguments or with --file FILE"},
                      Usage{{"--bogus", "1"}, "unknown option --bogus"},
                      Usage{{"--format", "xml", "1"}, "unknown format \"xml\": use text, csv or markdown"},
                      Usage{{"--expect", "numeric-perfect", "1"}, "--expect wants GROUP-LEVEL"},
                      Usage{{"--edit-format", "0.00", "1"}, "--edit-format wants COLUMN=MASK"},
                      Usage{{"--file", "/nonexistent/values.txt"}, "cannot read /nonexistent/values.txt"},
                      Usage{{"1", "--columns"}, "--columns needs a value"},
                      Usage{{"--locale", "xx_NOWHERE.UTF-8", "1"}, "the locale \"xx_NOWHERE.UTF-8\" is not installed"},
                      Usage{{"--columns", "ITEMSNAME", "1"}, "\"ITEMSNAME\" is not one of the numeric columns"},
                      Usage{{"--columns", "ITEMTEST1", "--expect", "numeric-exact", "1"},
                            "--expect numeric-exact applies to none of the columns reported"}));

// The executable itself: the runtime beside it, the status and the streams.
struct ReportRun {
    int status;
    std::string out, err;
};

ReportRun runReport(const std::string& arguments)
{
    testing_db::TemporaryDirectory directory;
    const auto out = directory.path() / "out", err = directory.path() / "err";
    const std::string command =
        std::string(NUMBENCH_REPORT) + " " + arguments + " >" + out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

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

    const ReportRun failed = runReport("--expect numeric-exact --expect decfloat-exact -- 1.00005 -1");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("expectation numeric-exact failed for 1 of 4 values:\n"
                              "  ITEMNUMERIC4 1.00005 -> 1.0001: rounded by +0.00005\n"),
              std::string::npos)
        << failed.err;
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

}  // namespace
