// The verdicts and the digit marking, on texts alone.

#include "roundtrip/verdict.h"

#include <gtest/gtest.h>

#include "../support/readable_names.h"
#include <cmath>
#include <ostream>

namespace {

using roundtrip::ExactNumber;
using roundtrip::Reading;
using roundtrip::Rounding;
using roundtrip::Verdict;
using Kind = Verdict::Kind;

// Comma decimal separator and point grouping. Cases flagged `german` use these settings for
// parsing, describing and marking.
numeric::FormatSettings german()
{
    numeric::FormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    return fs;
}

// One text for ExactNumber::parse and the plainText it must give back.
struct PlainCase {
    const char* text;
    const char* plain;  // nullptr: not a number
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.text; }

class PlainNumbers : public ::testing::TestWithParam<PlainCase> { };

// parse reads text the way the engine takes a literal. plainText writes it with no exponent, no
// trailing decimal zeros, no leading zeros and no sign on zero.
TEST_P(PlainNumbers, ReadAsTheEngineAndDoublesWriteThem)
{
    const auto number = ExactNumber::parse(GetParam().text);
    if (!GetParam().plain) {
        EXPECT_FALSE(number.has_value()) << number->plainText();
        return;
    }
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->plainText(), GetParam().plain);
}

// "-0.000" gives "0" and "1E+3" gives "1000". "1,5" is refused because parse takes only a point as
// decimal separator. An exponent as large as 999999999 is refused rather than expanded.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlainNumbers,
    ::testing::Values(PlainCase{"1.2500", "1.25"}, PlainCase{"-0.000", "0"}, PlainCase{"007", "7"},
                      PlainCase{"1E+3", "1000"}, PlainCase{"-1.5e-3", "-0.0015"}, PlainCase{"+.5", "0.5"},
                      PlainCase{"1.234567890123456789012345678901234E+40", "12345678901234567890123456789012340000000"},
                      PlainCase{"NaN", "NaN"}, PlainCase{"-Infinity", "-Infinity"}, PlainCase{"1.2.3", nullptr},
                      PlainCase{"1,5", nullptr}, PlainCase{"1e", nullptr}, PlainCase{"abc", nullptr},
                      PlainCase{"1e999999999", nullptr}),
    testing_names::ReadableName{});

// One text shown by a mask, whether to read it with german(), and the plain value expected.
struct ShownCase {
    const char* text;
    bool german;
    const char* plain;  // nullptr: shows no number
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.text << (c.german ? " German" : ""); }

class ShownNumbers : public ::testing::TestWithParam<ShownCase> { };

// parseShown reads a number out of mask output, using the given separators for the decimal point
// and grouping.
TEST_P(ShownNumbers, ReadAsTheMasksShowThem)
{
    const ShownCase& c = GetParam();
    const auto number = ExactNumber::parseShown(c.text, c.german ? german() : numeric::FormatSettings{});
    if (!c.plain) {
        EXPECT_FALSE(number.has_value());
        return;
    }
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->plainText(), c.plain);
}

// Parentheses mean a negative number, and words around the number are skipped. Under german(), "1
// 234,5" stops at the blank, which is not the set grouping character, so only 1 is read.
INSTANTIATE_TEST_SUITE_P(Texts, ShownNumbers,
                         ::testing::Values(ShownCase{"1,234,567.50", false, "1234567.5"},
                                           ShownCase{"1.234.567,50", true, "1234567.5"},
                                           ShownCase{"(1,234.50)", false, "-1234.5"}, ShownCase{"-0.10", false, "-0.1"},
                                           ShownCase{"EUR 12.30 net", false, "12.3"},
                                           ShownCase{"1.23E+04", false, "12300"}, ShownCase{",5", true, "0.5"},
                                           ShownCase{"zero", false, nullptr},
                                           // a blank or apostrophe as typed for the locale's own
                                           ShownCase{"1 234,5", true, "1"}, ShownCase{"1'234.5", false, "1"}),
                         testing_names::ReadableName{});

// With U+202F set as grouping, a plain blank and U+00A0 are also read as grouping. With U+2019
// set, a typed apostrophe is read as grouping too.
TEST(ExactNumber, ShownGroupingTakesTheKeyboardsBlanksAndApostrophe)
{
    numeric::FormatSettings french{",", "\u202F"}, swiss{".", "\u2019"};
    EXPECT_EQ(ExactNumber::parseShown("1 234,5", french)->plainText(), "1234.5");
    EXPECT_EQ(ExactNumber::parseShown("1\u00A0234\u202F567,5", french)->plainText(), "1234567.5");
    EXPECT_EQ(ExactNumber::parseShown("1'234.5", swiss)->plainText(), "1234.5");
}

// ofDouble writes the binary value exactly, so 0.1 shows its full binary expansion and 1e23 shows
// the double just below it. 2^-1074 has 1074 decimals, and with "0." that makes 1076 characters.
TEST(ExactNumber, DoubleGivesEveryDigitOfItsBinaryValue)
{
    EXPECT_EQ(ExactNumber::ofDouble(0.1).plainText(), "0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(ExactNumber::ofDouble(-2.5).plainText(), "-2.5");
    EXPECT_EQ(ExactNumber::ofDouble(1e23).plainText(), "99999999999999991611392");
    const std::string tiny = ExactNumber::ofDouble(std::ldexp(1.0, -1074)).plainText();
    EXPECT_EQ(tiny.size(), 2u + 1074u);
    EXPECT_TRUE(tiny.ends_with("625"));
    EXPECT_EQ(ExactNumber::ofDouble(std::nan("")).kind(), ExactNumber::Kind::NaN);
}

// One step to judge: the text before, the text after, the rounding the step may do, and the
// expected verdict.
struct JudgeCase {
    const char* source;
    const char* result;  // as shown: '.' point, ',' grouping
    Rounding rounding;
    Kind kind;
    const char* delta;  // result - source, for Rounded and DigitsLost
    // Places are powers of ten: -4 is the fourth decimal, 0 is units, 2 is hundreds.
    std::optional<int> place;  // first differing digit
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.source << " as " << c.result; }

class Judging : public ::testing::TestWithParam<JudgeCase> { };

// Both texts are read with default separators. Delta and place are checked only for kinds that
// carry them.
TEST_P(Judging, NamesWhatTheStepDidAndWhereTheFirstDigitDiffers)
{
    const JudgeCase& c = GetParam();
    const Verdict verdict
        = roundtrip::judge(roundtrip::readShown(c.source, {}), roundtrip::readShown(c.result, {}), c.rounding);
    EXPECT_EQ(verdict.kind, c.kind) << roundtrip::describe(verdict);
    if (c.kind == Kind::Rounded || c.kind == Kind::DigitsLost) {
        EXPECT_EQ(verdict.delta.signedText(), c.delta);
        EXPECT_EQ(verdict.firstDifference, c.place);
    }
}

// "1.23455" to "1.2345" is Rounded even though half-up would give 1.2346, because a tie may go
// either way. The first differing digit is the fifth decimal, so the place is -5. "1.2046" shown
// as "1.30" is DigitsLost because 1.20 is the nearest two-decimal value. A null before a number
// gives DigitsLost with delta "0".
INSTANTIATE_TEST_SUITE_P(
    Steps, Judging,
    ::testing::Values(JudgeCase{"1.5", "1.50", Rounding::none(), Kind::Exact, "", {}},
                      JudgeCase{"-0", "0.000", Rounding::none(), Kind::Exact, "", {}},
                      // to the nearest number of the scale; at a tie either way, since a
                      // double shown as "1.005" may hold a binary value just below it
                      JudgeCase{"1.23456", "1.2346", Rounding::to(4), Kind::Rounded, "+0.00004", -4},
                      JudgeCase{"1.23455", "1.2345", Rounding::to(4), Kind::Rounded, "-0.00005", -5},
                      JudgeCase{"-12.34565", "-12.3457", Rounding::to(4), Kind::Rounded, "-0.00005", -4},
                      JudgeCase{"1.99996", "2.0000", Rounding::to(4), Kind::Rounded, "+0.00004", 0},
                      JudgeCase{"0.00004", "0", Rounding::to(4), Kind::Rounded, "-0.00004", -5},
                      // not the nearest, or more decimals than the scale keeps
                      JudgeCase{"1.23456", "1.2340", Rounding::to(4), Kind::DigitsLost, "-0.00056", -4},
                      JudgeCase{"1.23456", "1.2345", Rounding::to(3), Kind::DigitsLost, "-0.00006", -5},
                      // a double rounds to no scale: any change loses digits
                      JudgeCase{"0.1234567890123456789", "0.12345678901234568", Rounding::none(), Kind::DigitsLost,
                                "+0.0000000000000000011", -17},
                      JudgeCase{"12345678901234567890", "12345678901234567000", Rounding::none(), Kind::DigitsLost,
                                "-890", 2},
                      // a mask rounds to the decimals it shows
                      JudgeCase{"1234.5678", "1,234.57", Rounding::toShown(), Kind::Rounded, "+0.0022", -2},
                      JudgeCase{"1.2046", "1.20", Rounding::toShown(), Kind::Rounded, "-0.0046", -3},
                      JudgeCase{"1.2046", "1.30", Rounding::toShown(), Kind::DigitsLost, "+0.0954", -1},
                      JudgeCase{"5", "-5", Rounding::none(), Kind::DigitsLost, "-10", 0},
                      JudgeCase{"0", "0.001", Rounding::none(), Kind::DigitsLost, "+0.001", -3},
                      JudgeCase{"", "", Rounding::none(), Kind::Null, "", {}},
                      JudgeCase{"", "1", Rounding::none(), Kind::DigitsLost, "0", {}},
                      JudgeCase{"1", "n/a", Rounding::toShown(), Kind::NoNumber, "", {}},
                      JudgeCase{"NaN", "NaN", Rounding::none(), Kind::Exact, "", {}},
                      JudgeCase{"Infinity", "1", Rounding::none(), Kind::DigitsLost, "0", {}},
                      // a double cannot hold it: the words say so, not a count of lost digits
                      JudgeCase{"1.8E+308", "Infinity", Rounding::none(), Kind::BeyondDoubleRange, "", {}},
                      JudgeCase{"-1E+309", "-Infinity", Rounding::none(), Kind::BeyondDoubleRange, "", {}},
                      JudgeCase{"1E-400", "0", Rounding::none(), Kind::BelowDoubleRange, "", {}},
                      JudgeCase{"-1E-6143", "-0", Rounding::none(), Kind::BelowDoubleRange, "", {}},
                      JudgeCase{"1.7E+308", "Infinity", Rounding::none(), Kind::DigitsLost, "0", {}}),
    testing_names::ReadableName{});  // a double holds it

// verdictOf reads both texts with readPlain, not readShown, and judges them under the given
// rounding.
TEST(Describing, WordsEveryKind)
{
    using roundtrip::describe;
    const auto verdictOf = [](const char* source, const char* result, Rounding rounding) {
        return roundtrip::judge(roundtrip::readPlain(source), roundtrip::readPlain(result), rounding);
    };
    EXPECT_EQ(describe(verdictOf("1.5", "1.5", Rounding::none())), "exact");
    EXPECT_EQ(describe(verdictOf("1.23456", "1.2346", Rounding::to(4))), "rounded by +0.00004");
    EXPECT_EQ(describe(verdictOf("0.12345678901234567", "0.1234567890123457", Rounding::none())),
              "digits lost from decimal 16");
    // Place 2 is worded "10^2", place 0 "units", and negative places "decimal n": in
    // 0.12345678901234567 against 0.1234567890123457, the first change is the sixteenth decimal.
    EXPECT_EQ(describe(verdictOf("1234", "1000", Rounding::none())), "digits lost from 10^2");
    EXPECT_EQ(describe(verdictOf("3", "2", Rounding::none())), "digits lost from units");
    EXPECT_EQ(describe(verdictOf("", "", Rounding::none())), "NULL");
    EXPECT_EQ(describe(verdictOf("1", "x", Rounding::none())), "no number");
    EXPECT_EQ(describe(roundtrip::refused("Invalid value \"x\"")), "refused: Invalid value \"x\"");
    EXPECT_EQ(describe(verdictOf("1.8E+308", "Infinity", Rounding::none())), "beyond the double's range");
    EXPECT_EQ(describe(verdictOf("-1E-400", "-0", Rounding::none())), "below the double's range");
    // in the locale's notation, as the strip shows it beside the masks' texts
    EXPECT_EQ(describe(verdictOf("1234.5678", "1234.57", Rounding::toShown()), german()), "rounded by +0,0022");
    // Only the point is swapped: no grouping is added, and the exponent is left as it is.
    EXPECT_EQ(roundtrip::withDecimalSeparator("-1234.5678E+3", german()), "-1234,5678E+3");
}

// A text, the power-of-ten place to bracket in it, and whether german() separators apply.
struct MarkCase {
    const char* text;
    int place;
    bool german;
    const char* marked;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.text << " at " << c.place << (c.german ? " German" : ""); }

class Marking : public ::testing::TestWithParam<MarkCase> { };

// markPlace finds the digit whose place value is 10^place, counting the exponent. In "1.5E+3" the
// 5 is worth hundreds, so place 2 brackets it.
TEST_P(Marking, BracketsTheDigitAtThePlace)
{
    const MarkCase& c = GetParam();
    EXPECT_EQ(roundtrip::markPlace(c.text, c.place, c.german ? german() : numeric::FormatSettings{}), c.marked);
}

// Zeros are written out up to a place past the text's last digit, adding a decimal separator if
// needed. A place above the leading digit, or in NaN, is named in parentheses instead.
INSTANTIATE_TEST_SUITE_P(
    Texts, Marking,
    ::testing::Values(MarkCase{"1.23456", -4, false, "1.234[5]6"}, MarkCase{"-1,234.5", 2, false, "-1,[2]34.5"},
                      MarkCase{"1.234,5", -1, true, "1.234,[5]"}, MarkCase{"1.5E+3", 2, false, "1.[5]E+3"},
                      // the zeros a text leaves out are written up to the place
                      MarkCase{"1.2", -3, false, "1.20[0]"}, MarkCase{"12", -1, false, "12.[0]"},
                      MarkCase{"12", -2, true, "12,0[0]"},
                      // a place the text cannot show is named instead
                      MarkCase{"0.5", 1, false, "0.5 (10^1)"}, MarkCase{"NaN", 0, false, "NaN (units)"}),
    testing_names::ReadableName{});

}  // namespace
