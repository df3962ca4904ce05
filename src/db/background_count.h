#pragma once
// Counts the rest of a keyed query's rows on a thread and an attachment of
// its own, so that the window's thread only takes what came. First the
// engine's own count: when the keys run from the first one without a gap
// (a table filled by a generator), that is all there is to know, at the
// count's cost. Otherwise every key after the last one counted passes by
// in order, and every 64th is handed over as a page's first key.

#include "db/connection.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace db {

class BackgroundCount {
public:
    struct Query {
        std::string count;  // SELECT COUNT(*) of every row
        std::string keyOutside;  // the first key below ? or above ?, if any (two parameters)
        std::string keysAfter;  // every key above ?, in order
    };
    // The rows from `firstKey` to `lastKey` are counted already and end on a
    // page boundary.
    BackgroundCount(const Connection& connection, Query sql, std::int64_t firstKey, std::int64_t lastKey);
    // Stops the engine's work and waits for the thread.
    ~BackgroundCount();
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    struct Progress {
        std::optional<size_t> dense;  // every row's key, from the first one without a gap
        std::vector<std::int64_t> anchors;  // first keys of the pages after those counted before
        std::optional<size_t> lastPageRows;  // rows on the last of them so far, once there is one
        bool done = false;
    };
    // What came since the last take; waits up to `wait` for something new.
    // Rethrows what stopped the count.
    Progress take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    void run(Query sql, std::int64_t firstKey, std::int64_t lastKey);
    void publish(std::vector<std::int64_t>& anchors, std::optional<size_t> lastPageRows, bool done);

    std::unique_ptr<Connection> connection_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    Progress pending_;
    bool fresh_ = false;
    bool stopping_ = false;
    bool attached_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace db
