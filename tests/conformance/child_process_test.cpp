// An adapter's time limit is per value: a slow machine makes every value
// slower alike, and only a layer that stops answering is cut off. Cancel
// ends a running adapter and whatever it started.

#include "conformance/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

using namespace conformance;
using namespace std::chrono_literals;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct LimitCase {
    const char* name;
    const char* script;  // what the adapter does
    int linesKept;
    bool timedOut;
};

// 12 values at 0.15 s each take longer than the 1 s limit of one value
const LimitCase LimitCases[] = {
    {"a slow layer that answers every value", "for i in $(seq 12); do sleep 0.15; echo $i; done", 12, false},
    {"a layer that stops answering after two values", "echo 1; echo 2; exec sleep 30", 2, true},
    {"a layer that hangs after closing its output", "echo 1; exec >&- 2>&-; sleep 30", 1, true},
    {"a layer that answers a line in pieces too slowly", "echo 1; for i in $(seq 12); do printf x; sleep 0.15; done", 1,
     true},
};

TEST(ChildProcess, TheTimeLimitHoldsForEachValue)
{
    for (const LimitCase& c : LimitCases) {
        const ChildResult result = runChild({"bash", "-c", c.script}, {}, "", 1s);
        EXPECT_TRUE(result.started) << c.name;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.name;
        EXPECT_EQ(lines(result.out), c.linesKept) << c.name << ": what it printed before the limit counts";
    }
}

TEST(ChildProcess, AWholeRunStopsAtItsTotalLimit)
{
    // it answers steadily, but for longer than the run's whole share
    const ChildResult result
        = runChild({"bash", "-c", "while :; do echo x; sleep 0.05; done"}, {}, "", 5s, ChildControl{500ms, nullptr});
    EXPECT_TRUE(result.timedOut);
    EXPECT_GT(lines(result.out), 0);
}

TEST(ChildProcess, StopEndsTheAdapterAndWhatItStarted)
{
    char directory[] = "/tmp/numbench-child-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string pidFile = std::string(directory) + "/grandchild.pid";
    std::atomic<bool> stop{false};
    std::thread cancel([&] {
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    const ChildResult result
        = runChild({"bash", "-c", "(echo $BASHPID > '" + pidFile + "'; exec sleep 30) & echo started; wait"}, {}, "",
                   60s, ChildControl{0ms, &stop});
    cancel.join();
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.timedOut);
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // its group was killed: gone, or a zombie until init collects it
    std::this_thread::sleep_for(100ms);
    std::string state;
    if (std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat"); stat) {
        std::string pid, name;
        stat >> pid >> name >> state;
    }
    EXPECT_TRUE(state.empty() || state == "Z") << "state " << state;
    std::filesystem::remove_all(directory);
}

}  // namespace
