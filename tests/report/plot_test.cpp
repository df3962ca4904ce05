// numbench-report --plot: the precision map written by the executable, as a
// team's CI would call it, and its errors.

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps the bytes of a PNG unchanged.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets its own temporary directory; plot runs the executable with its output discarded
// and returns its exit status, or -1 if it did not exit normally, together with its standard
// error.
class Plot : public ::testing::Test {
protected:
    // The executable's status and standard error.
    std::pair<int, std::string> plot(const std::string& arguments)
    {
        const auto err = directory.path() / "err";
        const std::string command = std::string(NUMBENCH_REPORT) + " " + arguments + " >/dev/null 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(err)};
    }
    testing_db::TemporaryDirectory directory;
};

TEST_F(Plot, WritesTheMapAsSvgOrPngByTheExtension)
{
    const auto svg = directory.path() / "map.svg", png = directory.path() / "map.png";
    // The display mask given for ITEMNUMERIC4 takes the place of the window's own mask, which the
    // map must then not show.
    const auto [svgStatus, svgErr] = plot("--plot " + svg.string() + " --display-format ITEMNUMERIC4=0.0");
    ASSERT_EQ(svgStatus, 0) << svgErr;
    const std::string text = contents(svg);
    EXPECT_TRUE(text.starts_with("<?xml")) << text.substr(0, 100);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    // every numeric column of the default table, with the mask asked for
    for (const char* part : {"ITEMTEST1", "ITEMTEST4", "ITEMDECIMAL8", "NUMERIC(16,4)", "0.0</text>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("#,##0.##"), std::string::npos) << "the window's mask of ITEMNUMERIC4";
    EXPECT_EQ(svgErr, "");

    const auto [pngStatus, pngErr] = plot("--plot " + png.string());
    ASSERT_EQ(pngStatus, 0) << pngErr;
    // Every PNG file begins with the byte 0x89 followed by "PNG\r\n".
    EXPECT_TRUE(contents(png).starts_with("\x89PNG\r\n"));
}

TEST_F(Plot, EndsWithStatus2WhenThePictureCannotBeWritten)
{
    // A .gif extension is not a format the map can be written in, and the directory "no" does not
    // exist.
    const auto unknown = directory.path() / "map.gif", missing = directory.path() / "no" / "map.svg";
    const auto [unknownStatus, unknownErr] = plot("--plot " + unknown.string());
    EXPECT_EQ(unknownStatus, 2);
    EXPECT_NE(unknownErr.find(".svg or .png"), std::string::npos) << unknownErr;
    // The unknown extension is refused before any file is made.
    EXPECT_FALSE(std::filesystem::exists(unknown));

    const auto [missingStatus, missingErr] = plot("--plot " + missing.string());
    EXPECT_EQ(missingStatus, 2);
    EXPECT_NE(missingErr.find("cannot write " + missing.string()), std::string::npos) << missingErr;
}

}  // namespace
