/*
 * Tests formatFloat and formatDecimal, which render a double or a Decimal through a text mask. In
 * a mask, '0' and '#' are digit places, '.' and ',' mark the point and grouping, E+ or E- with
 * zeros gives scientific form, quotes give literals, and ';' splits the mask into positive,
 * negative and zero sections. Each feature gets a table of mask, value and expected text that
 * feeds one parameterised body, using fixed English or German settings so the machine's locale has
 * no effect. Two tests change the process-wide defaultFormatSettings and restore it before
 * returning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../support/readable_names.h"
#include "numeric/mask_format.h"

using namespace numeric;

namespace {

// Settings of an English locale, independent of the machine's.
FormatSettings english() { return FormatSettings{}; }

// Only the two separators differ from the defaults, so every German result is an English one with
// '.' and ',' swapped.
FormatSettings german()
{
    FormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    return fs;
}

struct FloatCase {
    const char* mask;
    double value;
    const char* expected;
};

// The mask is printed in brackets so that an empty or blank mask is still visible in a failure
// message.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << "[" << c.mask << "] " << c.value; }

class FloatMask : public testing::TestWithParam<FloatCase> { };

// Every FloatMask instantiation below runs through this body with the English settings.
TEST_P(FloatMask, English)
{
    EXPECT_EQ(formatFloat(GetParam().value, GetParam().mask, english()), GetParam().expected);
}

// A '0' forces a digit and a '#' shows one only when needed, so "#.##" with 0 gives an empty
// string. The leftmost '0' fixes the width from there to the point: "0##" with 5 gives "005", but
// "#0#" gives "05". After the point the last '0' sets the minimum, so "0.#0" with 1.5 gives
// "1.50". A point that comes later is skipped, but its places still count, so "0.00.0" shows three
// decimals.
INSTANTIATE_TEST_SUITE_P(DigitPlaces, FloatMask,
                         testing::Values(FloatCase{"0.00", 1234.5678, "1234.57"}, FloatCase{"0.00", 0.5, "0.50"},
                                         FloatCase{"#.##", 0.5, ".5"}, FloatCase{"#.##", 0, ""},
                                         FloatCase{"0.##", 1, "1"}, FloatCase{"0.##", 1.5, "1.5"},
                                         FloatCase{"0.", 1, "1"}, FloatCase{"0.0#", 1, "1.0"},
                                         FloatCase{"0.#0", 1.5, "1.50"}, FloatCase{"0000", 12, "0012"},
                                         FloatCase{"0##", 5, "005"}, FloatCase{"#0#", 5, "05"}, FloatCase{"##", 0, ""},
                                         FloatCase{"0", 123456, "123456"}, FloatCase{"####0.00##", 3.14159, "3.1416"},
                                         FloatCase{"####0.00##", 3.1, "3.10"},
                                         // later points are ignored, their places still count
                                         FloatCase{"0.00.0", 1.5, "1.500"}, FloatCase{".00", 12.5, "12.50"}),
                         testing_names::ReadableName{});

// A ',' anywhere in the section turns on grouping of the integer digits by threes, whatever its
// position. "0,000" with 5 gives "0,005" because four places are required. With one integer place
// in scientific form there is nothing to group, and a quoted ',' is only a literal.
INSTANTIATE_TEST_SUITE_P(
    Grouping, FloatMask,
    testing::Values(FloatCase{"#,##0.00", 1234567.891, "1,234,567.89"}, FloatCase{"#,##0.00", 123, "123.00"},
                    FloatCase{"#,##0.00", 0.5, "0.50"}, FloatCase{",0", 1234, "1,234"}, FloatCase{"0,", 1234, "1,234"},
                    FloatCase{"#,##0", 999999.5, "1,000,000"}, FloatCase{"0,000", 5, "0,005"},
                    // a ',' anywhere in the section groups, after the point too
                    FloatCase{"0.00,", 1234.5678, "1,234.57"}, FloatCase{"0.0,0", 1234.5678, "1,234.57"},
                    FloatCase{"#.##,", 1234567.5678, "1,234,567.57"},
                    FloatCase{"0.00E+00,", 1234.5678, "1.23E+03"},  // one place before the point: no group
                    FloatCase{"0\",\".00", 1234.5, "1234,.50"}),
    testing_names::ReadableName{});  // nor when quoted

// The value is rounded to the section's places before a section is chosen, so -0.001 under "0.00"
// becomes zero. That picks the zero section if there is one, and otherwise prints "0.00" with no
// minus. The negative section formats the magnitude without a sign, while falling back to the
// first section adds "-" in front of any literals ("-$1.00"). An empty positive section gives the
// default text, and a fourth section is never used.
INSTANTIATE_TEST_SUITE_P(
    Sections, FloatMask,
    testing::Values(FloatCase{"#,##0.00", -1234.5, "-1,234.50"}, FloatCase{"0.00;(0.00);\"zero\"", 12.375, "12.38"},
                    FloatCase{"0.00;(0.00);\"zero\"", 12.345, "12.35"},  // 12.3450000000000006...
                    FloatCase{"0.00;(0.00);\"zero\"", -12.5, "(12.50)"}, FloatCase{"0.00;(0.00);\"zero\"", 0, "zero"},
                    FloatCase{"0.00;(0.00);\"zero\"", -0.0, "zero"},
                    // a value that rounds to zero is zero: no minus sign, the zero section if any
                    FloatCase{"0.00;(0.00);\"zero\"", -0.001, "zero"}, FloatCase{"0.00;(0.00)", -0.001, "0.00"},
                    FloatCase{"0.00", -0.001, "0.00"}, FloatCase{"0.00", -0.005, "-0.01"},
                    // empty sections fall back to the positive one; an empty positive one is the default text
                    FloatCase{"0.00;;\"zero\"", -5, "-5.00"}, FloatCase{"0.00;", -1, "-1.00"},
                    FloatCase{"0.00;(0.00);", 0, "0.00"}, FloatCase{";(0.00)", 5, "5"},
                    FloatCase{";(0.00)", -5, "(5.00)"}, FloatCase{";;", -2.5, "-2.5"},
                    FloatCase{"0;-0;zero;more", 0, "zero"}, FloatCase{"0;-0;zero;more", -1, "-1"},
                    FloatCase{"0.0;\"a;b\"0", -1, "a;b1"},  // ';' in quotes does not split
                    FloatCase{"$0.00", -1, "-$1.00"}),
    testing_names::ReadableName{});

// The number of integer places sets the exponent: "00.00E+00" with 1234.5 gives 12.35E+02, and
// with no integer places ".12E+04". E- drops the '+' on positive exponents, and the zeros after
// the sign are a minimum width (E+0 with 1e100 gives +100). In grouped scientific masks every
// integer place is filled, so "#,##0.00E+00" with 1 gives "1,000.00E-03".
INSTANTIATE_TEST_SUITE_P(
    Scientific, FloatMask,
    testing::Values(FloatCase{"0.00E+00", 1234.5, "1.23E+03"}, FloatCase{"00.00E+00", 1234.5, "12.35E+02"},
                    FloatCase{"#.##E+00", 1234.5, "1.23E+03"}, FloatCase{".00E+00", 1234.5, ".12E+04"},
                    FloatCase{"0.00E-00", 1234.5, "1.23E03"}, FloatCase{"0.00E-00", 0.0012345, "1.23E-03"},
                    FloatCase{"0.00E+00", 0.0012345, "1.23E-03"}, FloatCase{"0.00e+00", 1234.5, "1.23e+03"},
                    FloatCase{"0.00E+00", 0, "0.00E+00"}, FloatCase{"0.00E+0", 1e100, "1.00E+100"},
                    FloatCase{"0.00E+000", 1.5e-200, "1.50E-200"}, FloatCase{"0.00E+00", -9.999, "-1.00E+01"},
                    FloatCase{"0.0E+00", 9.95, "9.9E+00"},  // 9.95 is 9.9499999... in binary
                    FloatCase{"0.0E+00", 0.25, "2.5E-01"}, FloatCase{"0E+00", 25, "3E+01"},
                    FloatCase{"0.0##E+00", 1000, "1.0E+03"},
                    // 'E' without a sign and zeros is an ordinary character
                    FloatCase{"0E+", 1234.5, "1235E+"}, FloatCase{"0.0E", 1234.5, "1234.5E"},
                    FloatCase{"#,##0.00 E", 5, "5.00 E"}),
    testing_names::ReadableName{});

// Scientific masks group the places before the point as FormatFloat does
// (each case as Free Pascal's FormatFloat writes it): every place is filled,
// so a ',' shows wherever there are more than three.
INSTANTIATE_TEST_SUITE_P(
    ScientificGrouping, FloatMask,
    testing::Values(
        FloatCase{"#,##0.00E+00", 1000000, "1,000.00E+03"}, FloatCase{"#,##0.00E+00", 1, "1,000.00E-03"},
        FloatCase{"#,##0.00E+00", 0, "0,000.00E+00"}, FloatCase{"#,##0.00E+00", -1000000, "-1,000.00E+03"},
        FloatCase{"#,##0.00E+00", 123456789, "1,234.57E+05"}, FloatCase{"#,##0.00E+00", 0.00012345, "1,234.50E-07"},
        FloatCase{"#,##0.00E+00", -0.00012345, "-1,234.50E-07"}, FloatCase{"#,##0.00E+00", 999999, "9,999.99E+02"},
        FloatCase{"#,##0.00E+00", 1.5e300, "1,500.00E+297"}, FloatCase{"#,##0.00E+00", 5e-324, "4,940.66E-327"},
        FloatCase{"#,##0.00E+00", -0.001, "-1,000.00E-06"}, FloatCase{"#,##0E+0", 1000000, "1,000E+3"},
        FloatCase{"#,##0E+0", 999999, "1,000E+3"}, FloatCase{"#,##0E+0", 1234567, "1,235E+3"},
        FloatCase{"#,##0E+0", 0.001, "1,000E-6"}, FloatCase{"##,##0.0E-00", 1000000, "10,000.0E02"},
        FloatCase{"##,##0.0E-00", 1, "10,000.0E-04"}, FloatCase{"##,##0.0E-00", 123456789, "12,345.7E04"},
        FloatCase{"##,##0.0E-00", -0.00012345, "-12,345.0E-08"}, FloatCase{"##,##0.0E-00", 0, "00,000.0E00"},
        FloatCase{"0,000.0E+00", 999999, "1,000.0E+03"}, FloatCase{"#,##0.0E+00", -98765.4321, "-9,876.5E+01"},
        FloatCase{"#,##0.###E+00", 1000000, "1,000E+03"}, FloatCase{"#,##0.###E+00", 123456789, "1,234.568E+05"},
        // groups of three whatever the places between the commas
        FloatCase{"#,##,##0.00E+00", 123456789, "123,456.79E+03"}, FloatCase{"000,000E+0", 12, "120,000E-4"},
        FloatCase{"#,##0.00E+00;(#,##0.00E+00)", -1000000, "(1,000.00E+03)"},
        FloatCase{"#,##0.00 E+00", 1000000, "1,000.00 E+03"}, FloatCase{",0.00E+00", 1000000, "1.00E+06"}),
    testing_names::ReadableName{});

// Unquoted characters that are not placeholders print as they are, and the digits fill the places
// from the right around them: "0-0" with 12345 gives "1234-5". A quote left open runs to the end
// of the mask. An empty pair of quotes prints nothing, and a mask with no places still gets the
// minus sign for a negative value.
INSTANTIATE_TEST_SUITE_P(Literals, FloatMask,
                         testing::Values(FloatCase{"0.00 \xE2\x82\xAC", 3.5, "3.50 \xE2\x82\xAC"},
                                         FloatCase{"0.00 EUR", -1, "-1.00 EUR"}, FloatCase{"\"x\"0", 5, "x5"},
                                         FloatCase{"'#'0", 5, "#5"}, FloatCase{"0\"abc", 5, "5abc"},
                                         FloatCase{"'abc", 5, "abc"}, FloatCase{"abc", 5, "abc"},
                                         FloatCase{"abc", -5, "-abc"}, FloatCase{"0-0", 12345, "1234-5"},
                                         FloatCase{"00-00-00", 5, "00-00-05"}, FloatCase{"#,##0-00", 5, "0-05"},
                                         FloatCase{"0.0 %", 12.34, "12.3 %"}, FloatCase{"\"\"0''", 7, "7"},
                                         FloatCase{"\xC3\xA9#0", 42,
                                                   "\xC3\xA9"
                                                   "42"}),
                         testing_names::ReadableName{});

// Ties round away from zero on the double's exact binary value. 0.125 and 2.5 are exact, so they
// go up to 0.13 and 3, and -2.5 goes to -3. 1.005 and 2.675 lie just below the tie, so they round
// down. Places beyond 17 digits show the binary expansion itself, as 0.1 does.
INSTANTIATE_TEST_SUITE_P(Rounding, FloatMask,
                         testing::Values(FloatCase{"0.00", 0.125, "0.13"}, FloatCase{"0.00", 0.375, "0.38"},
                                         FloatCase{"0.00", -0.125, "-0.13"}, FloatCase{"0", 2.5, "3"},
                                         FloatCase{"0", 0.5, "1"}, FloatCase{"0", -2.5, "-3"}, FloatCase{"0", 3.5, "4"},
                                         FloatCase{"0.0", 9.96, "10.0"},
                                         FloatCase{"0.00", 1.005, "1.00"},  // 1.00499999999999989... in binary
                                         FloatCase{"0.00", 2.675, "2.67"}, FloatCase{"0.000", 1.0005, "1.000"},
                                         FloatCase{"#,##0.00", 0.005, "0.01"},  // 0.005000000000000000104...
                                         FloatCase{"0.0000000000000000000000", 0.1, "0.1000000000000000055511"},
                                         FloatCase{"0.000", 5e-324, "0.000"}, FloatCase{"0.0E+00", 5e-324, "4.9E-324"}),
                         testing_names::ReadableName{});

// Integer digits are the double's exact decimal value, not a short round-trip form. 1e23 prints as
// 99999999999999991611392, and 9007199254740993 cannot be held in a double, so it prints as
// ...992.
INSTANTIATE_TEST_SUITE_P(LargeValues, FloatMask,
                         testing::Values(FloatCase{"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
                                         FloatCase{"0", 1e22, "10000000000000000000000"},
                                         FloatCase{"0", 1e23, "99999999999999991611392"},  // the double's true digits
                                         FloatCase{"#,##0.00", 1e17, "100,000,000,000,000,000.00"},
                                         FloatCase{"0.00", 9007199254740993.0, "9007199254740992.00"}),
                         testing_names::ReadableName{});

// An empty mask gives at most 15 significant digits with trailing zeros dropped (1/3 gives fifteen
// 3s). Large or tiny values switch to an exponent with no '+' and no padding (1e20 gives "1E20"),
// while 0.00001 stays in fixed form.
INSTANTIATE_TEST_SUITE_P(DefaultText, FloatMask,
                         testing::Values(FloatCase{"", 0.1, "0.1"}, FloatCase{"", 1.0 / 3, "0.333333333333333"},
                                         FloatCase{"", 1e20, "1E20"}, FloatCase{"", -1.5e-10, "-1.5E-10"},
                                         FloatCase{"", 0, "0"},
                                         FloatCase{"", 123456789012345678.0, "1.23456789012346E17"},
                                         FloatCase{"", 0.00001, "0.00001"}),
                         testing_names::ReadableName{});

// NaN and the infinities ignore the mask, and negative infinity keeps a leading '-' even when the
// mask has a negative section.
INSTANTIATE_TEST_SUITE_P(NotNumbers, FloatMask,
                         testing::Values(FloatCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                         FloatCase{"#,##0.00", std::numeric_limits<double>::infinity(), "Infinity"},
                                         FloatCase{"0.00;(0.00)", -std::numeric_limits<double>::infinity(),
                                                   "-Infinity"},
                                         FloatCase{"", std::numeric_limits<double>::quiet_NaN(), "NaN"}),
                         testing_names::ReadableName{});

TEST(FloatMask, HugeDoubleUnderGroupingShowsAllDigits)
{
    // 1e300 has 301 integer digits, which make 101 groups and so 100 separators, and the leading
    // digits are the double's exact value.
    std::string s = formatFloat(1e300, "#,##0.00", english());
    EXPECT_EQ(s.substr(0, 28), "1,000,000,000,000,000,052,50");
    EXPECT_EQ(s.substr(s.size() - 7), ",160.00");
    EXPECT_EQ(s.size(), 301u + 100u + 3u);  // 301 digits, 100 separators, ".00"
    // The largest double has 309 integer digits, and the minus sign makes 310 characters.
    EXPECT_EQ(formatFloat(-std::numeric_limits<double>::max(), "0", english()).size(), 310u);
}

class GermanFloatMask : public testing::TestWithParam<FloatCase> { };

// Same masks as FloatMask, but the '.' and ',' positions in each mask print the German characters.
TEST_P(GermanFloatMask, UsesTheLocaleSeparators)
{
    EXPECT_EQ(formatFloat(GetParam().value, GetParam().mask, german()), GetParam().expected);
}

// The mask's '.' and ',' are positions; the output shows the locale's characters.
INSTANTIATE_TEST_SUITE_P(CommaLocale, GermanFloatMask,
                         testing::Values(FloatCase{"#,##0.00", 1234567.891, "1.234.567,89"},
                                         FloatCase{"0.00", 0.5, "0,50"}, FloatCase{"0.00E+00", 1234.5, "1,23E+03"},
                                         FloatCase{"#,##0.00E+00", 1000000, "1.000,00E+03"},
                                         FloatCase{"##,##0.0E-00", 123456789, "12.345,7E04"},
                                         FloatCase{"#,##0.00;(#,##0.00)", -1234.5, "(1.234,50)"},
                                         FloatCase{"'.,'0.0", 1.25, ".,1,3"}, FloatCase{"", 1234.5, "1234,5"},
                                         FloatCase{"", 1.5e-10, "1,5E-10"}),
                         testing_names::ReadableName{});

// The separator is inserted as a whole string whatever its byte length, and an empty one removes
// grouping while the digits stay.
TEST(FloatMask, ThousandsSeparatorMayBeMultiByteOrEmpty)
{
    FormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = "\xE2\x80\xAF";  // U+202F narrow no-break space
    EXPECT_EQ(formatFloat(1234567.5, "#,##0.00", fs),
              "1\xE2\x80\xAF"
              "234\xE2\x80\xAF"
              "567,50");
    fs.thousandSeparator = "";
    EXPECT_EQ(formatFloat(1234567.5, "#,##0.00", fs), "1234567,50");
}

// Without a settings argument, formatFloat reads defaultFormatSettings() at each call, so a change
// to one field takes effect at once. EXPECT_EQ does not return early, so the restore on the last
// line always runs.
TEST(FloatMask, DefaultArgumentReadsTheLiveProcessWideSettings)
{
    FormatSettings saved = defaultFormatSettings();
    defaultFormatSettings() = german();
    EXPECT_EQ(formatFloat(1234.5, "#,##0.00"), "1.234,50");
    defaultFormatSettings().decimalSeparator = ".";
    defaultFormatSettings().thousandSeparator = ",";
    EXPECT_EQ(formatFloat(1234.5, "#,##0.00"), "1,234.50");
    defaultFormatSettings() = saved;
}

// The value is a string, so digits that a double cannot hold reach Decimal::fromString as written.
struct DecimalCase {
    const char* mask;
    const char* value;
    const char* expected;
};

void PrintTo(const DecimalCase& c, std::ostream* os) { *os << "[" << c.mask << "] " << c.value; }

class DecimalMask : public testing::TestWithParam<DecimalCase> { };

TEST_P(DecimalMask, English)
{
    auto d = Decimal::fromString(GetParam().value);
    // ASSERT stops the case when parsing fails, before the empty optional is dereferenced.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(formatDecimal(*d, GetParam().mask, english()), GetParam().expected);
}

// Decimal rounding works on the exact decimal digits, so "2.675" is a true tie and rounds up to
// 2.68, where the double gives 2.67. The default text keeps every significant digit and drops only
// trailing zeros ("12.000" gives "12").
INSTANTIATE_TEST_SUITE_P(
    ExactDigits, DecimalMask,
    testing::Values(DecimalCase{"#,##0.00", "1234.5678", "1,234.57"}, DecimalCase{"0.00", "0.005", "0.01"},
                    DecimalCase{"0.00", "-0.005", "-0.01"}, DecimalCase{"0.00", "-0.0049", "0.00"},
                    DecimalCase{"0.00", "2.675", "2.68"},  // exact: a tie, unlike the double 2.675
                    DecimalCase{"0.0000000000", "1.23", "1.2300000000"}, DecimalCase{"###0.00###", "1.5", "1.50"},
                    DecimalCase{"###0.00###", "1.123456", "1.12346"}, DecimalCase{"0", "9.5", "10"},
                    DecimalCase{"", "1234.5678000", "1234.5678"}, DecimalCase{"", "12.000", "12"},
                    DecimalCase{"", "-0.0010", "-0.001"}, DecimalCase{"#,##0.00;(#,##0.00);\"zero\"", "-0.001", "zero"},
                    DecimalCase{"#,##0.00;(#,##0.00);\"zero\"", "-1234.565", "(1,234.57)"},
                    DecimalCase{"#,##0.00;(#,##0.00);\"zero\"", "0.000", "zero"}),
    testing_names::ReadableName{});

// Rounding can carry into a new digit: 9999999999999999999999999999999999.9999 at two places
// becomes 1 followed by 34 zeros, then ".00".
INSTANTIATE_TEST_SUITE_P(
    ThirtyEightDigits, DecimalMask,
    testing::Values(
        DecimalCase{"#,##0.00", "99999999999999999999999999999999999999",
                    "99,999,999,999,999,999,999,999,999,999,999,999,999.00"},
        DecimalCase{"0", "-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999"},
        DecimalCase{"#,##0.000000000000000000", "-12345678901234567890.123456789012345678",
                    "-12,345,678,901,234,567,890.123456789012345678"},
        DecimalCase{"0.00", "9999999999999999999999999999999999.9999", "10000000000000000000000000000000000.00"},
        DecimalCase{"0.0000000000000000000000000000000000000000", "0.00000000000000000000000000000000000001",
                    "0.0000000000000000000000000000000000000100"},
        DecimalCase{"0.00E+00", "99999999999999999999999999999999999999", "1.00E+38"},
        DecimalCase{"0.000E-00", "0.00000000000000000000000000000000012345", "1.235E-34"},
        DecimalCase{"#,##0.00E+00", "-99999999999999999999999999999999999999", "-1,000.00E+35"},
        DecimalCase{"#,##0.00E+00", "1000000", "1,000.00E+03"},
        DecimalCase{"#,##0E+0", "0.0000000000000000000000000000000000001", "1,000E-40"}),
    testing_names::ReadableName{});

TEST(DecimalMask, CommaLocale)
{
    // -1234567.125 is an exact tie, so it rounds away from zero to ,13.
    EXPECT_EQ(formatDecimal(*Decimal::fromString("-1234567.125"), "#,##0.00", german()), "-1.234.567,13");
    EXPECT_EQ(formatDecimal(*Decimal::fromString("1234.5678"), "", german()), "1234,5678");
}

// Masks a user can type by accident: every one gives a result, the same every time.
TEST(OddMasks, GiveAResult)
{
    // 500 decimal places give 502 characters. Past the double's exact expansion the places are
    // filled with '0'.
    const std::string manyPlaces = "0." + std::string(500, '0');
    std::string s = formatFloat(0.1, manyPlaces, english());
    EXPECT_EQ(s.size(), 502u);
    EXPECT_EQ(s.substr(0, 25), "0.10000000000000000555111");
    EXPECT_EQ(s.substr(s.size() - 3), "000");

    // 300 '0' places pad 5 with 299 leading zeros.
    const std::string manyIntPlaces(300, '0');
    EXPECT_EQ(formatFloat(5, manyIntPlaces, english()), std::string(299, '0') + "5");

    // '#' places after the point never pad: 0.5 gives ".5", and Decimal{15, 1} is expected to give
    // "1.5".
    const std::string manyHashes = "#." + std::string(2000, '#');
    EXPECT_EQ(formatFloat(0.5, manyHashes, english()), ".5");
    EXPECT_EQ(formatDecimal(Decimal{15, 1}, manyHashes, english()), "1.5");

    // Stray separators, lone quotes, incomplete exponents, empty sections and a partial byte
    // sequence must each return some string without throwing, for both value types.
    for (const char* mask : {",,,", ".", "...", ";", ";;;;", "'", "\"", "E+", "E+0", "e-", "''''", "%", "0;\"",
                             "\xE2\x82", "#E+0000000000", "0.0E+0E+0", ",.,.#"}) {
        EXPECT_NO_THROW(formatFloat(-12.5, mask, english())) << mask;
        EXPECT_NO_THROW(formatDecimal(Decimal{-125, 1}, mask, english())) << mask;
    }
    // ",,," has no digit places, so nothing prints. Under "E+0" there are no mantissa places, so 5
    // is scaled to .5E+1 and only "E+1" shows.
    EXPECT_EQ(formatFloat(5, ",,,", english()), "");
    EXPECT_EQ(formatFloat(5, "E+0", english()), "E+1");
}

}  // namespace
