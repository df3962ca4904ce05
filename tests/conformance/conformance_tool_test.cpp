// numbench-conformance as a user starts it: from a shell, or from the
// window, which ends it with SIGTERM to its group. Nothing it started
// outlives it, however it ends, and an ended run leaves nothing that stops
// the next one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The spawned tool is given the test's own environment through this.
extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string fileText(const std::filesystem::path& path)
{
    // A file that cannot be opened, such as a /proc entry of a process that has just ended, reads
    // as an empty string rather than failing. The callers below rely on this.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processes alive under `root` (zombies are ended), root left out.
std::set<pid_t> descendants(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    std::set<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = fileText(entry.path() / "stat");
        // The command name sits in parentheses and may itself hold spaces or ')', so the fields
        // are found after the last ')'. For example, "123 (bash) S 100 ..." gives state 'S' and
        // parent 100.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[std::stoi(name)] = parent;
        if (state == 'Z')
            zombies.insert(std::stoi(name));
    }
    std::set<pid_t> found{root};
    // A single pass in pid order can meet a child before its parent has joined found, so the
    // passes repeat until one of them adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (found.count(parent) && found.insert(pid).second)
                grew = true;
    }
    // Zombies are removed only after the tree is built, so the living children of a zombie are
    // still counted.
    found.erase(root);
    for (pid_t zombie : zombies)
        found.erase(zombie);
    return found;
}

bool alive(pid_t pid)
{
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    // A process that is gone reads as an empty stat and counts as not alive, the same as a zombie.
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// NUMBENCH_TEST_SERVER's directory as the runner sees it: the server's
// temporary directory is the one above it.
std::filesystem::path serverDirectory(const std::set<pid_t>& processes)
{
    for (pid_t pid : processes) {
        const std::string environment = fileText("/proc/" + std::to_string(pid) + "/environ");
        std::istringstream entries(environment);
        for (std::string entry; std::getline(entries, entry, '\0');)
            if (entry.rfind("NUMBENCH_TEST_SERVER=", 0) == 0)
                return std::filesystem::path(entry.substr(entry.find(':') + 1)).parent_path();
    }
    // An empty path means that no descendant carries the variable. The kill test asserts against
    // this.
    return {};
}

bool runsFirebird(pid_t pid)
{
    // The parts of cmdline are separated by NULs, so c_str() keeps only the first argument.
    // filename() then drops its directory.
    return std::filesystem::path(fileText("/proc/" + std::to_string(pid) + "/cmdline").c_str()).filename()
        == "firebird";
}

template <typename Condition> bool waitFor(Condition condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so one that already holds returns at once.
    // Otherwise it is polled every 50 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class ConformanceToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX in place, so the name must be a writable array.
        char name[] = "/tmp/numbench-tool-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        out = folder / "conformance";
        std::filesystem::create_directories(out);
        // matrix.json is seeded with a known earlier result, so each test can tell whether a run
        // replaced it.
        std::ofstream(out / "matrix.json") << Earlier;
    }
    void TearDown() override
    {
        // tool is positive only while a spawned tool has not been reaped by finish(). Killing and
        // waiting here keeps a test that stopped early from leaving the tool running.
        if (tool > 0) {
            ::kill(tool, SIGKILL);
            waitpid(tool, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
    // Starts the tool as a shell does, or (`ownGroup`) as the window does.
    void start(std::vector<std::string> arguments, bool ownGroup)
    {
        // The tool's path becomes argv[0]. Every run uses the isql layer, reads only, and writes
        // into out.
        arguments.insert(arguments.begin(), NUMBENCH_CONFORMANCE_TOOL);
        for (const char* a : {"--layer", "isql", "--reads-only", "--out"})
            arguments.emplace_back(a);
        arguments.push_back(out.string());
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The files are opened without O_TRUNC, so a later run in the same test writes over the
        // start of the old text. For this reason the last test removes stderr between its cases.
        posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout").c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            // A process group of 0 puts the child in a new group whose id is its own pid, so
            // kill(-tool, ...) reaches the tool and everything it started.
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        ASSERT_EQ(posix_spawn(&tool, argv[0], &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // Waits for the run to measure (its server up, the corpus stored); what
    // runs under the tool then.
    std::set<pid_t> whileMeasuring()
    {
        // The tool writes "isql" to stderr once it measures, after its server is up and the corpus
        // is stored. The snapshot of descendants is taken at that moment.
        EXPECT_TRUE(waitFor([&] { return fileText(folder / "stderr").find("isql") != std::string::npos; }, 120s))
            << fileText(folder / "stderr");
        return descendants(tool);
    }
    int finish()
    {
        int status = 0;
        // Setting tool to -1 keeps TearDown from signalling a pid that has already been reaped and
        // may be reused.
        waitpid(tool, &status, 0);
        tool = -1;
        return status;
    }
    // Everything started under the tool is gone, and its server's directory.
    void expectNothingLeft(const std::set<pid_t>& started, const std::filesystem::path& directory)
    {
        // Ending processes and removing the directory take time, so the check polls for up to 10
        // s. Afterwards it reports each survivor by itself.
        EXPECT_TRUE(waitFor(
            [&] {
                for (pid_t pid : started)
                    if (alive(pid))
                        return false;
                return !std::filesystem::exists(directory);
            },
            10s));
        for (pid_t pid : started)
            EXPECT_FALSE(alive(pid)) << pid << " " << fileText("/proc/" + std::to_string(pid) + "/cmdline")
                                     << " outlived the run";
        EXPECT_FALSE(std::filesystem::exists(directory)) << directory << " outlived the run";
    }

    static constexpr const char* Earlier = R"({"date": "earlier", "rows": []})";
    std::filesystem::path folder, out;
    pid_t tool = -1;
};

TEST_F(ConformanceToolTest, AKillOfTheToolEndsItsServerAndRunner)
{
    // the tool with a per-value limit long enough to hang in any adapter
    start({"--values", "300", "--time-limit", "600"}, false);
    const std::set<pid_t> started = whileMeasuring();
    const std::filesystem::path directory = serverDirectory(started);
    ASSERT_FALSE(directory.empty()) << "no runner found under the tool";
    ASSERT_TRUE(std::filesystem::exists(directory));
    // The snapshot must include the server, or the test could not show that the server ends with
    // the tool.
    bool server = false;
    for (pid_t pid : started)
        server = server || runsFirebird(pid);
    ASSERT_TRUE(server) << "no server found under the tool";

    ::kill(tool, SIGKILL);
    // SIGKILL cannot be caught, so the tool runs no cleanup of its own, yet its children and the
    // directory must still go.
    finish();
    expectNothingLeft(started, directory);
    // A killed run must not have replaced the earlier matrix.
    EXPECT_EQ(fileText(out / "matrix.json"), Earlier);
}

TEST_F(ConformanceToolTest, CancelEndsEverythingAndTheNextRunMeasures)
{
    start({"--values", "300"}, true);
    const std::set<pid_t> started = whileMeasuring();
    const std::filesystem::path directory = serverDirectory(started);
    ::kill(-tool, SIGTERM);  // as the window's Cancel
    const int status = finish();
    // The tool must exit normally with 128 + 15 = 143, rather than die by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
    expectNothingLeft(started, directory);
    EXPECT_EQ(fileText(out / "matrix.json"), Earlier) << "a cancelled run keeps the measurement before it";

    // A second run in the same folder must succeed, so the cancelled run left nothing that blocks
    // it.
    start({"--values", "2"}, true);
    const int again = finish();
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << fileText(folder / "stderr");
    // The new matrix names the isql layer, so it replaced the earlier one.
    EXPECT_NE(fileText(out / "matrix.json").find("\"isql\""), std::string::npos);
}

TEST_F(ConformanceToolTest, AFolderThatCannotTakeTheResultsStopsTheRunBeforeItStarts)
{
    // A plain file takes the place of out's parent, so the results folder cannot be made.
    std::ofstream(folder / "a file") << "x";
    out = folder / "a file" / "conformance";
    start({"--values", "2"}, false);
    const int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string errors = fileText(folder / "stderr");
    EXPECT_NE(errors.find(out.string()), std::string::npos) << errors;
    // Without "storing the corpus" in stderr, the run was refused before it measured anything.
    EXPECT_EQ(errors.find("storing the corpus"), std::string::npos) << "it measured first: " << errors;
}

// A developer's own database, made as they would make it (isql), with a
// table whose name needs quotes and a column that is no number.
std::filesystem::path makeUserDatabase(const std::filesystem::path& folder)
{
    const std::filesystem::path database = folder / "shop.fdb";
    // The page size of 8192 set here is the one that the page-by-page check in the measuring test
    // walks by.
    std::ofstream(folder / "shop.sql")
        << "CREATE DATABASE '" << database.string() << "' USER 'SYSDBA' PAGE_SIZE 8192;\n"
        << "CREATE DOMAIN MONEY AS NUMERIC(18,2);\n"
           "CREATE TABLE INVOICES (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT NUMERIC(18,4), QTY NUMERIC(4,1),\n"
           "  TAX MONEY, RATE DOUBLE PRECISION, WIDE NUMERIC(38,10), NOTE VARCHAR(30));\n"
           "CREATE TABLE \"Line Items\" (ID INTEGER, F DECFLOAT(34));\n"
           "INSERT INTO INVOICES VALUES (1, 999999999999.9999, 12.5, 19.99, 0.1,\n"
           "  1234567890123456789012345678.0123456789, 'a');\n"
           "INSERT INTO INVOICES VALUES (2, -5.25, -0.5, 0, 6.02214076e23, -0.0000000001, 'b');\n"
           "INSERT INTO INVOICES VALUES (3, 0, 999.9, -3.10, -273.15, 0, 'c');\n"
           "INSERT INTO \"Line Items\" VALUES (1, 1.50);\n"
           "COMMIT;\n";
    // isql's output goes to isql.out, so that a failed command or a missing database can quote it
    // in the exception.
    const std::string command = "FIREBIRD='" NUMBENCH_FIREBIRD_ROOT "' '" NUMBENCH_FIREBIRD_ROOT "/bin/isql' -q -i '"
        + (folder / "shop.sql").string() + "' > '" + (folder / "isql.out").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(database))
        throw std::runtime_error("isql could not make the database: " + fileText(folder / "isql.out"));
    return database;
}

std::string fileBytes(const std::filesystem::path& path)
{
    // The file is read in binary so that the before and after bytes compare exactly.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ConformanceToolTest, MeasuresTheColumnsOfAUsersDatabaseByName)
{
    const std::filesystem::path database = makeUserDatabase(folder);
    const std::string before = fileBytes(database);
    // The table is asked for in lower case, while the expected labels carry its upper-case name.
    start({"--database", database.string(), "--table", "invoices", "--values", "3"}, false);
    const int status = finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(folder / "stderr");

    const std::string markdown = fileText(out / "matrix.md");
    const std::string json = fileText(out / "matrix.json");
    // TAX is expected under its domain's underlying type, NUMERIC(18,2), and INTEGER ID is
    // measured as well.
    for (const char* column :
         {"INVOICES.ID INTEGER", "INVOICES.AMOUNT NUMERIC(18,4)", "INVOICES.QTY NUMERIC(4,1)",
          "INVOICES.TAX NUMERIC(18,2)", "INVOICES.RATE DOUBLE PRECISION", "INVOICES.WIDE NUMERIC(38,10)"}) {
        EXPECT_NE(markdown.find(column), std::string::npos) << column << " not in\n" << markdown;
        EXPECT_NE(json.find(std::string("\"") + column + "\""), std::string::npos) << column << " not labelled";
    }
    EXPECT_EQ(markdown.find("NOTE"), std::string::npos) << "a text column was measured";
    EXPECT_EQ(markdown.find("Line Items"), std::string::npos) << "a table not asked for was measured";
    const auto atRisk = markdown.find("Columns at risk");
    ASSERT_NE(atRisk, std::string::npos) << markdown;
    // The "Columns at risk" section must come before the first layer table in matrix.md, and it
    // must also appear on stdout.
    EXPECT_LT(atRisk, markdown.find("| layer |")) << "the columns at risk come first";
    EXPECT_NE(fileText(folder / "stdout").find("Columns at risk"), std::string::npos);

    // the engine rewrites the header and transaction inventory pages at
    // an attachment, and its own lookup in RDB$DATABASE (relation 1)
    // removes the old versions of that table's row that isql's CREATE
    // DATABASE left (its data page, and the page's flags on its pointer
    // page); no other page and not the file's size
    const std::string after = fileBytes(database);
    ASSERT_EQ(after.size(), before.size());
    constexpr size_t PageSize = 8192;
    // The pages are walked in steps of 8192 bytes, the size the database was made with. The type
    // and relation are read from the page as it was before the run.
    for (size_t page = 0; page * PageSize < before.size(); ++page) {
        const char* old = before.data() + page * PageSize;
        const auto type = static_cast<int>(static_cast<unsigned char>(old[0]));
        const int relationAt = type == 5 ? 20 : 26;  // a data page's relation, a pointer page's
        // The relation is read as two little-endian bytes. For example, 0x01 then 0x00 gives 1.
        // The value is used only for page types 4 and 5.
        const int relation
            = static_cast<unsigned char>(old[relationAt]) | static_cast<unsigned char>(old[relationAt + 1]) << 8;
        // Only pages whose bytes differ are checked against the allowed kinds.
        if (before.compare(page * PageSize, PageSize, after, page * PageSize, PageSize) != 0)
            EXPECT_TRUE(type == 1 || type == 3 || ((type == 4 || type == 5) && relation == 1))
                << "page " << page << " of type " << type << " changed";
    }
}

// What the user mistyped is said before a server is started for it, or as
// soon as the database is read.
TEST_F(ConformanceToolTest, AUsersDatabaseOrTableThatIsNotThereIsNamed)
{
    const std::filesystem::path database = makeUserDatabase(folder);
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        std::string says;
    };
    // The cases are a missing database file (exit 1, naming its path), an unknown table next to a
    // real one (exit 1, naming it in quotes), and a table without --database (exit 2, naming the
    // option).
    const Case cases[] = {
        {{"--database", (folder / "nothing.fdb").string()}, 1, (folder / "nothing.fdb").string()},
        {{"--database", database.string(), "--table", "INVOICES", "--table", "NO_SUCH_TABLE"}, 1, "\"NO_SUCH_TABLE\""},
        {{"--table", "INVOICES"}, 2, "--database"},
    };
    for (const Case& c : cases) {
        // start() does not truncate stderr, so an earlier case's text could otherwise satisfy this
        // case's search.
        std::filesystem::remove(folder / "stderr");
        start(c.arguments, false);
        const int status = finish();
        const std::string errors = fileText(folder / "stderr");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit) << "status " << status << ": " << errors;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_EQ(errors.find("storing"), std::string::npos) << "it measured: " << errors;
        // The seeded matrix must survive every refused run.
        EXPECT_EQ(fileText(out / "matrix.json"), Earlier) << "the measurement before stays";
    }
}

}  // namespace
