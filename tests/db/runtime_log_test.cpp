// The runtime beside the program keeps its log. An attach that is ordinary
// must leave nothing there, or the log grows for as long as the program is
// used. Runs alone (no other test may write that log meanwhile).

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::uintmax_t logSize(const std::filesystem::path& log)
{
    std::error_code missing;
    const auto size = std::filesystem::file_size(log, missing);
    return missing ? 0 : size;
}

TEST(RuntimeLog, AttachingWritesNothingToTheEnginesLog)
{
    if (testing_db::testServer())
        GTEST_SKIP() << "a server keeps its own log";
    const auto log = std::filesystem::path(testing_db::testExecutablePath()).parent_path() / "fb464" / "firebird.log";
    testing_db::TemporaryDirectory directory;
    db::Connection connection;
    testing_db::configure(connection, (directory.path() / "LOG.FDB").string());

    const auto before = logSize(log);
    testing_db::createEmptyDatabase(connection);
    for (int attach = 0; attach < 3; ++attach) {
        connection.connect();
        connection.disconnect();
    }
    EXPECT_EQ(logSize(log), before) << "the engine wrote to " << log;
}

}  // namespace
