// The scratch database keeps to its directory: the engine setting it is
// built with, and what the engine then refuses.

#include "engine_fixture.h"
#include "roundtrip/report.h"
#include "roundtrip/scratch_database.h"

#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
