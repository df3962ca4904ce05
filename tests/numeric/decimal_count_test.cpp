/*
 * Tests two counters of decimal places with table-driven cases. GetFrmtDecPoints counts the bytes
 * after the first '.' of a format mask. GetDecPoints counts the bytes after the first
 * FormatSettings decimal separator in a value's text. The last test changes the process-wide
 * defaults and restores them before it ends.
 */
#include <gtest/gtest.h>

#include "../support/readable_names.h"
#include "numeric/decimal_count.h"

using namespace numeric;

namespace {

struct FormatDecimalsCase {
    const char* format;
    int expected;
};

// gtest calls this overload to print a case, so a failing run shows the mask in brackets.
void PrintTo(const FormatDecimalsCase& c, std::ostream* os) { *os << "[" << c.format << "]"; }

class FormatDecimals : public testing::TestWithParam<FormatDecimalsCase> { };

TEST_P(FormatDecimals, CountsBytesAfterTheFirstPoint)
{
    EXPECT_EQ(GetFrmtDecPoints(GetParam().format), GetParam().expected) << GetParam().format;
}

// Bytes are counted up to the end of the text, not just digits. "0.00;-0.00" gives 8 because the
// second section counts too, "0.0.0" gives 3, and a mask with no point, or an empty one, gives 0.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, FormatDecimals,
                         testing::Values(FormatDecimalsCase{"0.00", 2}, FormatDecimalsCase{"#,##0.00", 2},
                                         FormatDecimalsCase{"####0.00##", 4}, FormatDecimalsCase{"###0.00###", 5},
                                         FormatDecimalsCase{"####0.#####", 5},
                                         FormatDecimalsCase{"####0.0000000000", 10}, FormatDecimalsCase{"#,##0", 0},
                                         FormatDecimalsCase{"0.", 0}, FormatDecimalsCase{"0.00;-0.00", 8},
                                         FormatDecimalsCase{"", 0},
                                         FormatDecimalsCase{"0.00 \xE2\x82\xAC", 6},  // the euro sign is three bytes
                                         FormatDecimalsCase{"0.0.0", 3}),
                         testing_names::ReadableName{});

struct TextDecimalsCase {
    const char* separator;
    const char* text;
    int expected;
};

void PrintTo(const TextDecimalsCase& c, std::ostream* os) { *os << "'" << c.separator << "' [" << c.text << "]"; }

class TextDecimals : public testing::TestWithParam<TextDecimalsCase> { };

TEST_P(TextDecimals, CountsBytesAfterTheLocaleSeparator)
{
    FormatSettings fs;
    fs.decimalSeparator = GetParam().separator;
    EXPECT_EQ(GetDecPoints(GetParam().text, fs), GetParam().expected)
        << "'" << GetParam().separator << "' " << GetParam().text;
}

// Only the chosen separator marks the start. With ',' the text "12.50" gives 0 and "1.234,56"
// gives 2; with '.' the exponent of "1.5e3" counts as well, for 3.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, TextDecimals,
                         testing::Values(TextDecimalsCase{",", "12,345", 3}, TextDecimalsCase{",", "1.234,56", 2},
                                         TextDecimalsCase{",", "3,", 0}, TextDecimalsCase{",", "12.50", 0},
                                         TextDecimalsCase{",", "12,50", 2}, TextDecimalsCase{".", "12,50", 0},
                                         TextDecimalsCase{".", "12.50", 2}, TextDecimalsCase{".", "1,234.5", 1},
                                         TextDecimalsCase{".", "1.5e3", 3}, TextDecimalsCase{".", "42", 0},
                                         TextDecimalsCase{".", "", 0}, TextDecimalsCase{",", "", 0}),
                         testing_names::ReadableName{});

TEST(TextDecimals, ReadsTheProcessWideSeparatorAtEveryCall)
{
    // The process-wide settings are copied first and put back at the end so later tests see the
    // separator they started with. EXPECT_EQ does not abort, so the restore runs even when a check
    // fails.
    FormatSettings saved = defaultFormatSettings();
    defaultFormatSettings().decimalSeparator = ",";
    EXPECT_EQ(GetDecPoints("12,50"), 2);
    defaultFormatSettings().decimalSeparator = ".";
    EXPECT_EQ(GetDecPoints("12,50"), 0);
    defaultFormatSettings() = saved;
}

}  // namespace
