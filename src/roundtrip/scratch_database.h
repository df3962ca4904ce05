#pragma once
// A database to be thrown away: built in a new temporary directory the way
// the window builds one (create-database line, table script, trigger
// script), run without forced writes because nothing in it has to survive
// a crash, and removed with its directory when it goes. The round-trip
// report and other runs over many values use one each.

#include "db/connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace roundtrip {

class StopSignals;

// Thrown when a signal stopped the building; the directory is gone.
struct BuildStopped {};

class ScratchDatabase {
public:
    // With `stop`, takes the signals back from the engine as soon as it has
    // loaded, and lets a signal cancel the statement that runs (a script
    // statement while building, any statement later): the caller then
    // sees stop->stopped() and lets the database go. Throws BuildStopped
    // when a signal came while building, db::DatabaseError when the
    // database cannot be built.
    ScratchDatabase(const std::string& clientLibrary, const std::vector<std::string>& tableScript,
                    const std::vector<std::string>& triggerScript, StopSignals* stop = nullptr);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    db::Connection& connection() { return connection_; }
    const std::filesystem::path& directory() const { return directory_; }

private:
    void removeFiles() noexcept;

    std::filesystem::path directory_;
    db::Connection connection_;
    StopSignals* stop_;
};

}  // namespace roundtrip
