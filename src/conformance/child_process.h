#pragma once
// One program run to its end, or stopped at a time limit, with what it
// printed and the time it took: the conformance runner's way of starting
// an adapter that may crash, hang or not be there at all.

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace conformance {

struct ChildResult {
    bool started = false;  // false: the program could not be run (missing)
    bool timedOut = false;  // stopped at the limit
    bool stopped = false;  // ended because the caller asked
    int exitCode = -1;  // when it exited
    int signal = 0;  // when a signal ended it
    std::string out, err;
    double wallSeconds = 0, cpuSeconds = 0;
};

struct ChildControl {
    // The most the whole run may take; zero: only the quiet limit holds.
    std::chrono::milliseconds totalLimit{0};
    // Set from elsewhere (Cancel): the program and its group end at once.
    const std::atomic<bool>* stop = nullptr;
};

// Runs `command` (program and arguments; the program found on PATH) with
// `environment` added to this process's, `input` on its standard input.
// `quietLimit` is the time it may go without finishing a line of output:
// an adapter prints a line a value, so a slow machine slows every value
// alike and never turns a working layer into a hang; what it printed before
// the limit still counts. Output beyond `outputLimit` bytes is dropped
// (the run goes on).
ChildResult runChild(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment,
                     const std::string& input, std::chrono::milliseconds quietLimit, const ChildControl& control = {},
                     size_t outputLimit = 64u << 20);

}  // namespace conformance
