// The scratch database keeps to its directory: the engine setting it is
// built with, and what the engine then refuses.

#include "engine_fixture.h"
#include "roundtrip/report.h"
#include "roundtrip/scratch_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

struct SettingCase {
    const char* name;
    const char* directory;
    const char* settings;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class ConfinedSettings : public ::testing::TestWithParam<SettingCase> { };

// The engine reads the setting as a line of firebird.conf holding a list
// of directories: a directory that reads as more than itself must not
// widen what the database may reach.
TEST_P(ConfinedSettings, NameTheDirectoryOrNone)
{
    EXPECT_EQ(roundtrip::confinedSettings(GetParam().directory), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, ConfinedSettings,
    ::testing::Values(
        SettingCase{"Plain", "/tmp/numbench-report-Ab12Cd",
                    "ExternalFileAccess = Restrict /tmp/numbench-report-Ab12Cd"},
        SettingCase{"StepsUpResolved", "/var/tmp/x/../numbench-report-Ab12Cd",
                    "ExternalFileAccess = Restrict /var/tmp/numbench-report-Ab12Cd"},
        // "/tmp/a" alone would be let in
        SettingCase{"SemicolonSeparatesDirectories", "/tmp/a;b/numbench-report-Ab12Cd", "ExternalFileAccess = None"},
        SettingCase{"HashStartsAComment", "/tmp/a#b/numbench-report-Ab12Cd", "ExternalFileAccess = None"},
        SettingCase{"LineFeedStartsASetting", "/tmp/a\nExternalFileAccess = Full\n/numbench-report-Ab12Cd",
                    "ExternalFileAccess = None"},
        SettingCase{"MacroIsExpanded", "/tmp/$(root)/numbench-report-Ab12Cd", "ExternalFileAccess = None"},
        SettingCase{"Root", "/", "ExternalFileAccess = None"}),
    [](const auto& info) { return std::string(info.param.name); });

// Past the statement check, straight to the engine: an external table's
// file opens inside the directory and nowhere else. firebird.conf lets no
// database have external files, so the inside one shows that the setting
// reached the engine.
TEST(ScratchDatabaseEngine, OpensExternalFilesOnlyInItsOwnDirectory)
{
    testing_db::TemporaryDirectory elsewhere;
    roundtrip::ScratchDatabase database(db::clientLibraryPath(testing_db::testExecutablePath()),
                                        roundtrip::defaultTableScript(), roundtrip::defaultTriggerScript());
    const auto inside = database.directory() / "inside.dat", outside = elsewhere.path() / "outside.dat";
    database.connection().executeImmediate("CREATE TABLE INSIDE EXTERNAL FILE '" + inside.string() + "' (A CHAR(4))");
    database.connection().executeImmediate("CREATE TABLE OUTSIDE EXTERNAL FILE '" + outside.string() + "' (A CHAR(4))");
    const auto read = [&](const std::string& table) {
        database.connection().executeImmediate("EXECUTE BLOCK AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM " + table
                                               + " INTO :N; END");
    };
    EXPECT_NO_THROW(read("INSIDE"));
    EXPECT_TRUE(std::filesystem::exists(inside));
    try {
        read("OUTSIDE");
        ADD_FAILURE() << "the engine opened " << outside;
    } catch (const db::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("not allowed"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
}

// The directory outside still holds its victim.txt, as it was, and nothing else.
void expectNothingWrittenIn(const std::filesystem::path& elsewhere)
{
    std::ifstream file(elsewhere / "victim.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "untouched");
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere))
        beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"victim.txt"});
}

// Through the engine, as the report builds it: statements that would
// write a file elsewhere, in the spellings the engine takes, stop the
// building before anything runs. A file they name keeps its content and
// nothing appears beside it; no scratch directory is left.
TEST(ScratchDatabaseEngine, WritesNothingOutsideWhateverTheSpelling)
{
    testing_db::TemporaryDirectory elsewhere;
    const auto victim = elsewhere.path() / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "untouched";
    const std::string dir = elsewhere.path().string();
    const std::vector<std::string> statements{
        "ALTER SCHEMA ADD DIFFERENCE FILE '" + victim.string() + "';",     "alter/**/schema begin--\n backup;",
        "ALTER SCHEMA ADD FILE '" + dir + "/y.fdb' STARTING AT PAGE 300;", "Create Shadow 1 '" + dir + "/s.fdb';",
        "-- a comment a carriage return ends\rALTER DATABASE END BACKUP;",
    };
    const auto leftOver = [] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            if (entry.path().filename().string().starts_with("numbench-report-"))
                found.push_back(entry.path().string());
        return found;
    };
    const auto before = leftOver();
    std::vector<std::string> table = roundtrip::defaultTableScript();
    table.insert(table.end(), statements.begin(), statements.end());
    try {
        roundtrip::ScratchDatabase database(db::clientLibraryPath(testing_db::testExecutablePath()), table,
                                            roundtrip::defaultTriggerScript());
        ADD_FAILURE() << "the scratch database was built in " << database.directory();
    } catch (const roundtrip::ScriptRefused& refused) {
        EXPECT_EQ(refused.statements().size(), statements.size()) << refused.what();
    }
    expectNothingWrittenIn(elsewhere.path());
    EXPECT_EQ(leftOver(), before);
}

// Past the statement check, straight to the engine, as the user the
// scripts run as: whatever would change the database's files, or the
// database as a whole, the engine refuses, and the file named outside
// keeps its content.
TEST(ScratchDatabaseEngine, ScriptsUserMayNotChangeTheDatabaseItself)
{
    testing_db::TemporaryDirectory elsewhere;
    const auto victim = elsewhere.path() / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "untouched";
    roundtrip::ScratchDatabase database(db::clientLibraryPath(testing_db::testExecutablePath()),
                                        roundtrip::defaultTableScript(), roundtrip::defaultTriggerScript());
    const auto scripts = database.connection().another();
    scripts->setUser(roundtrip::ScriptUser);
    scripts->setAfterAttach({});
    for (const std::string& statement :
         {"ALTER SCHEMA ADD DIFFERENCE FILE '" + victim.string() + "'", std::string("ALTER SCHEMA BEGIN BACKUP"),
          "ALTER DATABASE ADD FILE '" + elsewhere.path().string() + "/y.fdb' STARTING AT PAGE 300",
          "CREATE SHADOW 1 '" + elsewhere.path().string() + "/s.fdb'", std::string("COMMENT ON DATABASE IS 'x'"),
          std::string("CREATE TRIGGER T ON CONNECT AS BEGIN END")})
        EXPECT_THROW(scripts->executeImmediate(statement), db::DatabaseError) << statement;
    // what a table script makes, it may
    EXPECT_NO_THROW(scripts->executeImmediate("CREATE TABLE T2 (A INTEGER)"));
    EXPECT_NO_THROW(scripts->executeImmediate("CREATE GENERATOR G2"));
    scripts->disconnect();
    expectNothingWrittenIn(elsewhere.path());
}

}  // namespace
