#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "numeric/format_settings.h"
#include "numeric/mask_format.h"

using namespace numeric;

namespace {

// The machine may have no locale but C installed, so the locales under test
// are compiled once into a directory under the system's temporary one, which
// LOCPATH points to, and kept there for later runs.
class LocaleSettings : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = std::filesystem::temp_directory_path() / ("numbench-test-locales-" + std::to_string(::getuid()));
        for (const char* name : {"de_DE", "fr_FR", "en_US"}) {
            std::filesystem::path target = dir_ / (std::string(name) + ".UTF-8");
            if (std::filesystem::exists(target / "LC_MONETARY"))
                continue;
            // Built aside and renamed into place: ctest may run two of these tests at once.
            std::filesystem::create_directories(dir_);
            std::filesystem::path scratch = dir_ / (std::string(name) + ".tmp" + std::to_string(::getpid()));
            std::string cmd
                = "localedef -i " + std::string(name) + " -f UTF-8 " + scratch.string() + " >/dev/null 2>&1";
            bool built = std::system(cmd.c_str()) == 0;
            std::error_code ec;
            if (built)
                std::filesystem::rename(scratch, target, ec);
            std::filesystem::remove_all(scratch, ec);
            available_ = available_ && std::filesystem::exists(target / "LC_MONETARY");
        }
        ::setenv("LOCPATH", dir_.c_str(), 1);
    }
    static void TearDownTestSuite() { ::unsetenv("LOCPATH"); }
    void SetUp() override
    {
        // the locale sources come with Debian's locales package; without
        // them these tests would prove nothing, so they fail
        if (!available_)
            GTEST_FAIL() << "localedef could not build de_DE, fr_FR and en_US: install the Debian package "
                            "locales (scripts/setup.sh does)";
    }

    static inline std::filesystem::path dir_;
    static inline bool available_ = true;
};

TEST_F(LocaleSettings, ReadsNumericAndMonetaryCategories)
{
    const struct {
        const char* locale;
        FormatSettings expected;
    } cases[] = {
        {"de_DE.UTF-8", {",", ".", "\xE2\x82\xAC", 3, 2}},
        {"fr_FR.UTF-8", {",", "\xE2\x80\xAF", "\xE2\x82\xAC", 3, 2}},
        {"en_US.UTF-8", {".", ",", "$", 0, 2}},
    };
    for (const auto& c : cases) {
        FormatSettings fs = formatSettingsFromLocale(c.locale);
        EXPECT_EQ(fs.decimalSeparator, c.expected.decimalSeparator) << c.locale;
        EXPECT_EQ(fs.thousandSeparator, c.expected.thousandSeparator) << c.locale;
        EXPECT_EQ(fs.currencyString, c.expected.currencyString) << c.locale;
        EXPECT_EQ(fs.currencyFormat, c.expected.currencyFormat) << c.locale;
        EXPECT_EQ(fs.currencyDecimals, c.expected.currencyDecimals) << c.locale;
    }
}

TEST_F(LocaleSettings, ReloadFollowsTheEnvironmentWithoutTouchingTheCLocale)
{
    const FormatSettings saved = defaultFormatSettings();
    const char* savedAll = std::getenv("LC_ALL");
    const std::string before = std::setlocale(LC_ALL, nullptr);

    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    reloadDefaultFormatSettingsFromLocale();
    EXPECT_EQ(formatFloat(1234.5, "#,##0.00"), "1.234,50");
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    reloadDefaultFormatSettingsFromLocale();
    EXPECT_EQ(formatFloat(1234.5, "#,##0.00"), "1,234.50");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);

    if (savedAll)
        ::setenv("LC_ALL", savedAll, 1);
    else
        ::unsetenv("LC_ALL");
    defaultFormatSettings() = saved;
}

TEST(FormatSettingsFromLocale, CLocaleKeepsTheFamiliarDefaults)
{
    FormatSettings fs = formatSettingsFromLocale("C");
    EXPECT_EQ(fs.decimalSeparator, ".");
    EXPECT_EQ(fs.thousandSeparator, ",");
    EXPECT_EQ(fs.currencyString, "");
    EXPECT_EQ(fs.currencyDecimals, 2);
    // A locale that does not exist changes nothing either.
    FormatSettings missing = formatSettingsFromLocale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(missing.decimalSeparator, ".");
    EXPECT_EQ(missing.thousandSeparator, ",");
}

}  // namespace
