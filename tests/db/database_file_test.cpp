// What a failed open means for the file, and moving an unreadable file
// aside without losing it; the engine provider the embedded connection is
// held to; stopping a running statement from another thread.
#include "engine_fixture.h"

#include "db/database_file.h"
#include "db/script_processor.h"

#include <firebird/Interface.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>

namespace {

using testing_db::EngineTest;
using testing_db::TemporaryDirectory;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, because the
// iterator range is then empty.
std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The error of attaching the embedded engine to `path`.
db::DatabaseError attachError(const std::filesystem::path& path)
{
    db::Connection connection;
    testing_db::configure(connection, path.string());
    try {
        connection.connect();
    } catch (const db::DatabaseError& error) {
        // The error is returned by value, so the caller can classify it after the connection has
        // gone out of scope.
        return error;
    }
    ADD_FAILURE() << "attaching " << path << " succeeded";
    // A placeholder after the recorded failure, so the caller can still go on.
    return db::DatabaseError("");
}

struct FileCase {
    const char* name;
    std::string content;  // what the file holds; "-" for no file
    db::OpenFailure expected;
};

// gtest uses this overload to print a parameter, so failures show the case name and not the raw
// content.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ClassifyOpenFailure : public ::testing::TestWithParam<FileCase> { };

TEST_P(ClassifyOpenFailure, NamesWhatTheFileIs)
{
    // The cases write files on the local file system, which a remote server would not see.
    if (testing_db::testServer())
        GTEST_SKIP() << "files on this machine only";
    TemporaryDirectory directory;
    const auto path = directory.path() / "TESTOFNUMBERS.FDB";
    // The "-" marker leaves no file at all: the NoFile case.
    if (GetParam().content != "-")
        std::ofstream(path, std::ios::binary) << GetParam().content;
    const db::DatabaseError error = attachError(path);
    // The error text is streamed, so a wrong classification shows what the engine said.
    EXPECT_EQ(db::classifyOpenFailure(error, path.string()), GetParam().expected) << error.what();
}

// An absent file counts as Missing; an empty file, plain text and 8192 repeated bytes all count as
// NotADatabase.
INSTANTIATE_TEST_SUITE_P(Files, ClassifyOpenFailure,
                         ::testing::Values(FileCase{"NoFile", "-", db::OpenFailure::Missing},
                                           FileCase{"ZeroLength", "", db::OpenFailure::NotADatabase},
                                           FileCase{"Text", "no database at all", db::OpenFailure::NotADatabase},
                                           FileCase{"RandomPage", std::string(8192, '\x5a'),
                                                    db::OpenFailure::NotADatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveAside, KeepsTheContentUnderATimeStampedNameAndNeverReplaces)
{
    TemporaryDirectory directory;
    const auto path = directory.path() / "TESTOFNUMBERS.FDB";
    std::ofstream(path) << "first";
    // moveAside renames the file and returns the new name; the original path is gone afterwards.
    const std::string first = db::moveAside(path.string());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(contentOf(first), "first");
    // The new name extends the old one with a dot and a time stamp; the check accepts either of
    // two leading forms.
    EXPECT_TRUE(first.starts_with(path.string() + ".20") || first.starts_with(path.string() + ".1")) << first;

    // the same second again: a name of its own, the first one untouched
    std::ofstream(path) << "second";
    const std::string second = db::moveAside(path.string());
    // A second move within the same second must pick a distinct name rather than overwrite the
    // first.
    EXPECT_NE(second, first);
    EXPECT_EQ(contentOf(first), "first");
    EXPECT_EQ(contentOf(second), "second");

    // Moving a file that does not exist throws.
    EXPECT_THROW(db::moveAside((directory.path() / "absent").string()), db::DatabaseError);
}

// A database built under its unfinished name takes its own only where that
// is free: whatever stands there (a file, a dangling link) is kept.
TEST(RenameToFreeName, NeverReplacesWhatIsThere)
{
    TemporaryDirectory directory;
    const auto path = directory.path() / "TESTOFNUMBERS.FDB";
    // The unfinished name is derived from the final one.
    const auto unfinished = std::filesystem::path(db::unfinishedPath(path.string()));
    EXPECT_EQ(unfinished.parent_path(), directory.path()) << "beside the database, on its file system";
    std::ofstream(unfinished) << "new";
    // The target is free, so the rename succeeds and the unfinished file disappears.
    db::renameToFreeName(unfinished.string(), path.string());
    EXPECT_FALSE(std::filesystem::exists(unfinished));
    EXPECT_EQ(contentOf(path), "new");

    std::ofstream(unfinished) << "newer";
    // Now the target exists: the call throws, and both files keep their content.
    EXPECT_THROW(db::renameToFreeName(unfinished.string(), path.string()), db::DatabaseError);
    EXPECT_EQ(contentOf(path), "new");
    EXPECT_EQ(contentOf(unfinished), "newer");

    const auto link = directory.path() / "dangling";
    // std::filesystem::exists follows the link and reports false for this dangling symlink, yet
    // renameToFreeName must still treat the name as taken.
    std::filesystem::create_symlink(directory.path() / "nowhere", link);
    EXPECT_THROW(db::renameToFreeName(unfinished.string(), link.string()), db::DatabaseError);
    // The link was not followed: nothing was created at its target.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "nowhere"));
    EXPECT_EQ(contentOf(unfinished), "newer");
}

TEST_F(EngineTest, EmbeddedConnectionNeverGoesToTheNetwork)
{
    if (testing_db::testServer())
        GTEST_SKIP() << "embedded only";
    // a runtime without its engine, and something listening where the
    // client's network fallback would go
    TemporaryDirectory runtime;
    // A recursive copy of the runtime directory fb464 beside the test executable is altered, so
    // the original stays usable for the other tests.
    const auto original = std::filesystem::path(testing_db::testExecutablePath()).parent_path() / "fb464";
    std::filesystem::copy(original, runtime.path() / "fb464", std::filesystem::copy_options::recursive);
    // Removing this plugin from the copy leaves the client library without its engine.
    std::filesystem::remove(runtime.path() / "fb464/plugins/libEngine13.so");

    // A non-blocking listener, so accept below returns at once when no client connected instead of
    // waiting.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Without the port the test cannot catch a network attempt, so it skips.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
        ::close(listener);
        GTEST_SKIP() << "port 3050 is taken on this machine";
    }

    db::Connection cut;
    testing_db::configure(cut, databasePath);
    // The connection loads the client library from the altered copy.
    cut.setLibraryLocation((runtime.path() / "fb464/lib/libfbclient.so").string());
    EXPECT_THROW(cut.connect(), db::DatabaseError);
    // A pending connection would mean the client fell back to the network after the embedded
    // attach failed.
    const int accepted = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(accepted, 0) << "the client connected to 127.0.0.1:3050";
    if (accepted >= 0)
        ::close(accepted);
    ::close(listener);
}

TEST_F(EngineTest, CancelStopsAnEndlessStatementFromAnotherThread)
{
    db::ScriptProcessor processor;
    processor.setConnection(&connection);
    // With empty lines as delimiters the script is three statements: two CREATE TABLEs around an
    // endless EXECUTE BLOCK.
    processor.setDelimiterType(db::DelimiterType::EmptyLine);
    processor.setScript({"CREATE TABLE BEFORE_LOOP (A INTEGER);", "",
                         "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (1 = 1) DO I = I + 1; END", "",
                         "CREATE TABLE AFTER_LOOP (A INTEGER);"});
    std::vector<size_t> seen;
    std::thread canceller([&] {
        // The delay gives execute time to reach the endless block before cancel is called from
        // this thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        processor.cancel();
    });
    try {
        // Progress is packed as number times ten plus count, so statement 1 of 3 is recorded as
        // 13.
        processor.execute([&](size_t number, size_t count) { seen.push_back(number * 10 + count); });
        ADD_FAILURE() << "the endless block ended by itself";
    } catch (const db::DatabaseError& error) {
        EXPECT_TRUE(error.hasEngineCode(isc_cancelled)) << error.what();
        // The error names the statement it stopped at: the second of three.
        EXPECT_NE(std::string(error.what()).find("2 of 3"), std::string::npos) << error.what();
    }
    canceller.join();
    // The callback runs as each statement starts, so the cancelled second statement is reported
    // and the third never is.
    EXPECT_EQ(seen, (std::vector<size_t>{13, 23}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AFTER_LOOP'"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BEFORE_LOOP'"), "1")
        << "the connection still works after the cancel";
}

}  // namespace
