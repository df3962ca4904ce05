// numbench-conformance as a user starts it: from a shell, or from the
// window, which ends it with SIGTERM to its group. Nothing it started
// outlives it, however it ends, and an ended run leaves nothing that stops
// the next one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string fileText(const std::filesystem::path& path)
{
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
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = fileText(entry.path() / "stat");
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
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (found.count(parent) && found.insert(pid).second)
                grew = true;
    }
    found.erase(root);
    for (pid_t zombie : zombies)
        found.erase(zombie);
    return found;
}

bool alive(pid_t pid)
{
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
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
    return {};
}

bool runsFirebird(pid_t pid)
{
    return std::filesystem::path(fileText("/proc/" + std::to_string(pid) + "/cmdline").c_str()).filename()
        == "firebird";
}

template <typename Condition> bool waitFor(Condition condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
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
        char name[] = "/tmp/numbench-tool-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        out = folder / "conformance";
        std::filesystem::create_directories(out);
        std::ofstream(out / "matrix.json") << Earlier;
    }
    void TearDown() override
    {
        if (tool > 0) {
            ::kill(tool, SIGKILL);
            waitpid(tool, nullptr, 0);
        }
        std::filesystem::remove_all(folder);
    }
    // Starts the tool as a shell does, or (`ownGroup`) as the window does.
    void start(std::vector<std::string> arguments, bool ownGroup)
    {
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
        posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout").c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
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
        EXPECT_TRUE(waitFor([&] { return fileText(folder / "stderr").find("isql") != std::string::npos; }, 120s))
            << fileText(folder / "stderr");
        return descendants(tool);
    }
    int finish()
    {
        int status = 0;
        waitpid(tool, &status, 0);
        tool = -1;
        return status;
    }
    // Everything started under the tool is gone, and its server's directory.
    void expectNothingLeft(const std::set<pid_t>& started, const std::filesystem::path& directory)
    {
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
    bool server = false;
    for (pid_t pid : started)
        server = server || runsFirebird(pid);
    ASSERT_TRUE(server) << "no server found under the tool";

    ::kill(tool, SIGKILL);
    finish();
    expectNothingLeft(started, directory);
    EXPECT_EQ(fileText(out / "matrix.json"), Earlier);
}

TEST_F(ConformanceToolTest, CancelEndsEverythingAndTheNextRunMeasures)
{
    start({"--values", "300"}, true);
    const std::set<pid_t> started = whileMeasuring();
    const std::filesystem::path directory = serverDirectory(started);
    ::kill(-tool, SIGTERM);  // as the window's Cancel
    const int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
    expectNothingLeft(started, directory);
    EXPECT_EQ(fileText(out / "matrix.json"), Earlier) << "a cancelled run keeps the measurement before it";

    start({"--values", "2"}, true);
    const int again = finish();
    EXPECT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << fileText(folder / "stderr");
    EXPECT_NE(fileText(out / "matrix.json").find("\"isql\""), std::string::npos);
}

TEST_F(ConformanceToolTest, AFolderThatCannotTakeTheResultsStopsTheRunBeforeItStarts)
{
    std::ofstream(folder / "a file") << "x";
    out = folder / "a file" / "conformance";
    start({"--values", "2"}, false);
    const int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string errors = fileText(folder / "stderr");
    EXPECT_NE(errors.find(out.string()), std::string::npos) << errors;
    EXPECT_EQ(errors.find("storing the corpus"), std::string::npos) << "it measured first: " << errors;
}

}  // namespace
