// A run's results replace the run before whole or not at all, and a folder
// that cannot take them is found before the run.

#include "conformance/result_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <stdlib.h>

namespace {

using namespace conformance;

class ResultFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp swaps the six X's in place for a unique suffix and makes the folder, so each
        // test starts from its own empty folder and TearDown removes it with everything in it.
        char name[] = "/tmp/numbench-results-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Reads a file's whole text; a file that is not there reads as an empty string, which no
    // expected content here equals.
    std::string content(const std::string& name) const
    {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Sorted, so the checks don't depend on the order the directory gives, and any extra file left
    // behind shows up as an extra name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // The lambda captures body by value, so the writer still holds it after the argument is gone
    // and can run whenever replaceResultFiles calls it.
    static ResultFile text(const std::string& name, const std::string& body)
    {
        return {name, streamWriter([body](std::ostream& out) { out << body; })};
    }

    std::filesystem::path folder;
};

TEST_F(ResultFilesTest, ANewRunReplacesEveryFile)
{
    replaceResultFiles(folder, {text("matrix.md", "old md"), text("matrix.json", "old json")});
    // Same names over the first run, so each file is replaced rather than added.
    replaceResultFiles(folder, {text("matrix.md", "new md"), text("matrix.json", "new json")});
    EXPECT_EQ(content("matrix.md"), "new md");
    EXPECT_EQ(content("matrix.json"), "new json");
    // Sorted order puts matrix.json before matrix.md.
    EXPECT_EQ(names(), (std::vector<std::string>{"matrix.json", "matrix.md"})) << "nothing left beside them";
}

// As a full disk does it: the first file whole, the second cut short.
TEST_F(ResultFilesTest, AFailedWriteKeepsTheRunBeforeWhole)
{
    replaceResultFiles(
        folder, {text("matrix.md", "old md"), text("matrix.json", "old json"), text("misses.jsonl", "old misses")});
    // The two ways a write can fail, returning false or throwing. Each leaves a partial file at
    // the path it was given.
    const std::function<bool(const std::filesystem::path&)> cutShort[] = {
        [](const std::filesystem::path& path) {
            std::ofstream(path) << "{\"rows\": [";
            return false;
        },
        [](const std::filesystem::path& path) -> bool {
            std::ofstream(path) << "{\"rows\": [";
            throw std::runtime_error("No space left on device");
        },
    };
    // Both failures run against the same old run, so the first must leave it whole for the second
    // to find it.
    for (const auto& write : cutShort) {
        try {
            replaceResultFiles(
                folder, {text("matrix.md", "new md"), {"matrix.json", write}, text("misses.jsonl", "new misses")});
            ADD_FAILURE() << "a failed write must be reported";
        } catch (const std::runtime_error& error) {
            // The message names the file that failed and says the old results were kept.
            EXPECT_NE(std::string(error.what()).find("matrix.json"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("kept"), std::string::npos) << error.what();
        }
        EXPECT_EQ(content("matrix.md"), "old md");
        EXPECT_EQ(content("matrix.json"), "old json");
        EXPECT_EQ(content("misses.jsonl"), "old misses");
        EXPECT_EQ(names(), (std::vector<std::string>{"matrix.json", "matrix.md", "misses.jsonl"}))
            << "no half-written file left beside them";
    }
}

TEST_F(ResultFilesTest, AFolderThatCannotTakeTheResultsIsFoundBeforeTheRun)
{
    std::ofstream(folder / "a file") << "x";
    // One is a file, not a folder. The other's parent is a file, so it can never be made.
    const std::filesystem::path unusable[] = {folder / "a file", folder / "a file" / "out"};
    for (const auto& out : unusable) {
        try {
            checkResultFolder(out);
            ADD_FAILURE() << out << " cannot take results";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(out.string()), std::string::npos) << error.what();
            // The message points to the --out option.
            EXPECT_NE(std::string(error.what()).find("--out"), std::string::npos) << "says what to do";
        }
    }
    // A path two levels down whose parents are missing too: both are made.
    checkResultFolder(folder / "new" / "out");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "new" / "out")) << "a missing folder is made";
    EXPECT_TRUE(std::filesystem::is_empty(folder / "new" / "out")) << "the probe goes";
}

}  // namespace
