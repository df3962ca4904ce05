/*
 * Tests three input-limit helpers: keyExceedsDecimals, which decides whether typing one key over a
 * selection would leave more decimals than a limit allows; allowedDecimals, which derives that
 * limit from a mask; and formatWithZeroDecimals, which rewrites a mask's decimal part to a given
 * number of zeros. Each case is a table row run through one parameterised test body. The only
 * setting varied is the decimal separator, so every case names the one it uses.
 */
#include "numeric/input_limits.h"

#include "../support/readable_names.h"
#include <gtest/gtest.h>
#include <ostream>

namespace {

using numeric::FormatSettings;

// The thousands separator is always the other one of '.' and ',', so the two never match; ","
// gives "." and any other separator gives ",".
FormatSettings withSeparator(const char* decimal)
{
    FormatSettings fs;
    fs.decimalSeparator = decimal;
    fs.thousandSeparator = std::string_view(decimal) == "," ? "." : ",";
    return fs;
}

// The selection is counted in characters, not bytes, and the key replaces it. A limit of -1 means
// no limit, and refused is the verdict the case expects.
struct KeyCase {
    const char* name;
    const char* separator;
    const char* text;
    int selectionStart, selectionLength;
    char32_t key;
    int limit;
    bool refused;
};

// Lets gtest print a failing case by its name rather than by its raw fields and bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyFilter : public ::testing::TestWithParam<KeyCase> { };

// The verdict concerns the text after the edit, not the key alone: "12.34" with the caret at 5 and
// '5' becomes "12.345", three decimals against a limit of 2, so it is refused. Replacing the
// selection 3,2 with '9' gives "12.9", which passes.
TEST_P(KeyFilter, JudgesTheTextTheKeyWouldLeave)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(numeric::keyExceedsDecimals(c.text, c.selectionStart, c.selectionLength, c.key, c.limit,
                                          withSeparator(c.separator)),
              c.refused);
}

// Exponent cases count the value's decimals. "1.5E-1" plus '9' gives 1.5E-19, which needs 20
// decimals against a limit of 4, so it is refused. "15E-" plus '3' is 0.015, three decimals
// against 2, refused. "1.55E1" with a '5' inserted at 3 is 15.55, two decimals against 1, refused,
// while "1.55E3" is 1550 and passes. A huge exponent must be judged without overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFilter,
    ::testing::Values(KeyCase{"ThirdDecimalAtTheEnd", ".", "12.34", 5, 0, U'5', 2, true},
                      KeyCase{"DigitInFrontKeepsTwoDecimals", ".", "12.34", 0, 0, U'5', 2, false},
                      KeyCase{"ReplacingTheDecimals", ".", "12.34", 3, 2, U'9', 2, false},
                      KeyCase{"BackspacePasses", ".", "12.34", 5, 0, U'\b', 2, false},
                      KeyCase{"EnterAndEscapePass", ".", "1.234", 5, 0, U'\r', 3, false},
                      KeyCase{"SecondSeparatorCountsAsADecimal", ".", "12.34", 5, 0, U'.', 2, true},
                      KeyCase{"LetterAfterTheSeparatorCounts", ".", "12.34", 5, 0, U'x', 2, true},
                      KeyCase{"SeparatorAllowedUnderLimitZero", ".", "12", 2, 0, U'.', 0, false},
                      KeyCase{"NothingAfterTheSeparatorUnderLimitZero", ".", "12.", 3, 0, U'5', 0, true},
                      KeyCase{"NoLimit", ".", "1.23456", 7, 0, U'7', -1, false},
                      KeyCase{"AlreadyTooManyDecimals", ".", "1.23456", 0, 0, U'9', 2, true},
                      KeyCase{"SelectionBringsItBackWithinTheLimit", ".", "1.23456", 3, 4, U'9', 2, false},
                      KeyCase{"SelectionNotEnough", ".", "1.23456", 4, 3, U'9', 2, true},
                      KeyCase{"CommaLocaleCountsAfterTheComma", ",", "12,34", 5, 0, U'5', 2, true},
                      KeyCase{"CommaLocaleDotIsNoSeparator", ",", "12.34", 5, 0, U'5', 2, false},
                      KeyCase{"MultiByteCharacterCountsItsBytes", ".", "1.2", 3, 0, U'\u20AC', 3, true},
                      KeyCase{"PositionsCountCharactersNotBytes", ".", "\u20AC1.23", 1, 0, U'5', 2, false},
                      KeyCase{"OutOfRangeSelectionIsClamped", ".", "1.2", 99, 99, U'5', 1, true},
                      // an exponent moves the point: the value's decimals count, not its characters
                      KeyCase{"ExponentLetterAfterFullDecimals", ".", "12.34", 5, 0, U'E', 2, false},
                      KeyCase{"LowerCaseExponentLetter", ".", "12.34", 5, 0, U'e', 2, false},
                      KeyCase{"ExponentSign", ".", "12.34E", 6, 0, U'-', 2, false},
                      KeyCase{"PositiveExponentLeavesNoDecimals", ".", "1.5E", 4, 0, U'3', 0, false},
                      KeyCase{"NegativeExponentWithinTheLimit", ".", "1.5E-", 5, 0, U'1', 2, false},
                      KeyCase{"NegativeExponentBeyondTheLimit", ".", "1.5E-1", 6, 0, U'9', 4, true},
                      KeyCase{"ExponentWithoutSeparator", ".", "15E-", 4, 0, U'3', 2, true},
                      KeyCase{"MantissaDigitBeforeTheExponent", ".", "1.5E3", 3, 0, U'5', 1, false},
                      KeyCase{"MantissaDigitsBeyondTheExponent", ".", "1.55E1", 3, 0, U'5', 1, true},
                      KeyCase{"LetterAfterTheExponentCountsAgain", ".", "1.5E3", 5, 0, U'x', 2, true},
                      KeyCase{"HugeNegativeExponent", ".", "1.5E-99999999999999999999", 25, 0, U'9', 38, true},
                      KeyCase{"HugePositiveExponent", ".", "1.5E99999999999999999999", 24, 0, U'9', 0, false},
                      KeyCase{"CommaLocaleExponent", ",", "1,5E", 4, 0, U'3', 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty mask means no limit (-1). Otherwise every byte after the point counts, so "0.00 "
// followed by the three-byte euro sign yields 2 + 1 + 3 = 6.
TEST(AllowedDecimals, EmptyFormatMeansNoLimit)
{
    EXPECT_EQ(numeric::allowedDecimals(""), -1);
    EXPECT_EQ(numeric::allowedDecimals("#,##0"), 0);
    EXPECT_EQ(numeric::allowedDecimals("####0.00##"), 4);
    EXPECT_EQ(numeric::allowedDecimals("0.00 \xE2\x82\xAC"), 6) << "the euro sign is three bytes";
}

// The mask before the edit, the number of zeros asked for, and the expected mask.
struct SpinCase {
    const char* before;
    int zeros;
    const char* after;
};

void PrintTo(const SpinCase& c, std::ostream* os) { *os << "[" << c.before << "] with " << c.zeros << " zeros"; }

class ZeroDecimals : public ::testing::TestWithParam<SpinCase> { };

// The mask is kept up to and including its first '.', and the zeros replace everything after it,
// later sections too. "#,##0.00;-#,##0.00" with 3 becomes "#,##0.000". Without a point the zeros
// are appended ("#,##0" becomes "#,##000"). The count is capped at 15, so "0.0" with 99 gives 15
// zeros, and 0 leaves "0.".
TEST_P(ZeroDecimals, ReplaceEverythingAfterTheFirstPoint)
{
    EXPECT_EQ(numeric::formatWithZeroDecimals(GetParam().before, GetParam().zeros), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, ZeroDecimals,
                         ::testing::Values(SpinCase{"0.00", 2, "0.00"}, SpinCase{"0.00", 3, "0.000"},
                                           SpinCase{"0.000", 0, "0."}, SpinCase{"0.", 15, "0.000000000000000"},
                                           SpinCase{"#,##0.00;-#,##0.00", 3, "#,##0.000"},
                                           SpinCase{"#,##0", 2, "#,##000"}, SpinCase{"", 3, "000"},
                                           SpinCase{"0.0", 99, "0.000000000000000"}),
                         testing_names::ReadableName{});

}  // namespace
