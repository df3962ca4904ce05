/*
 * Tests how numeric field values become text and how typed text becomes values. editFormatByKind
 * and displayFormatByKind pick a field's masks, and displayText and editText render doubles and
 * Decimal values under FormatSettings. parseFloatText and parseDecimalText read user text with
 * locale separators and grouping checks, throwing a ParseError that names the field and the text.
 * nearestDouble, doubleRangeOf, textForRounding and shortestRoundTrip convert between decimal text
 * and doubles. The item helpers build NumericFieldFormat values as kind, currency flag, precision,
 * scale, edit mask and display mask.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../support/readable_names.h"
#include "numeric/field_text.h"

using namespace numeric;

namespace {

// The persistent fields of the test query, as the data layer describes them.
NumericFieldFormat itemTest1() { return {FieldKind::Float, true, 2, 0, "", ""}; }  // currency float
NumericFieldFormat itemTest3() { return {FieldKind::Float, false, 2, 0, "", ""}; }  // general, 2 digits
// Precision 16 with scale 4, the same pair the parse tests pass explicitly, leaves 12 digits
// before the decimal separator.
NumericFieldFormat itemDecimal4() { return {FieldKind::Bcd, false, 16, 4, "", ""}; }
// Precision 0 with scale 15; when parsing, precision 0 allows up to 38 digits.
NumericFieldFormat itemNumeric8() { return {FieldKind::FmtBcd, false, 0, 15, "", ""}; }

// Takes the format by value and returns the copy with both masks replaced, so the item helpers
// stay unchanged between cases.
NumericFieldFormat withFormats(NumericFieldFormat f, const char* edit, const char* display)
{
    f.editFormat = edit;
    f.displayFormat = display;
    return f;
}

// Dereferences without a check, so it is only for texts that fromString accepts.
Decimal dec(const char* s) { return *Decimal::fromString(s); }

TEST(FormatLookup, FieldOfNoKindHasEmptyFormats)
{
    // Every numeric kind returns the masks as stored; FieldKind::None yields empty ones whatever
    // masks it holds.
    for (FieldKind kind : {FieldKind::Float, FieldKind::Bcd, FieldKind::FmtBcd}) {
        NumericFieldFormat f{kind, false, 0, 0, "0.00", "#,##0.00"};
        EXPECT_EQ(editFormatByKind(f), "0.00");
        EXPECT_EQ(displayFormatByKind(f), "#,##0.00");
    }
    NumericFieldFormat none{FieldKind::None, false, 0, 0, "0.00", "#,##0.00"};  // INVITEMSID
    EXPECT_EQ(editFormatByKind(none), "");
    EXPECT_EQ(displayFormatByKind(none), "");
}

struct GeneralCase {
    double value;
    const char* expected;
};

void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.value; }

class GeneralFormat : public testing::TestWithParam<GeneralCase> { };

TEST_P(GeneralFormat, AtMostPrecisionSignificantDigits)
{
    EXPECT_EQ(displayText(itemTest3(), GetParam().value, FormatSettings{}), GetParam().expected);
}

// Precision 2 means at most two significant digits. 1234.5678 becomes "1.2E3", 99.9 rounds to 100,
// which needs three digits and so shows as "1E2", and 12.5 rounds up to "13". Small magnitudes
// stay plain down to 0.00001, while -0.000001 switches to "-1E-6".
INSTANTIATE_TEST_SUITE_P(PrecisionTwo, GeneralFormat,
                         testing::Values(GeneralCase{1234.5678, "1.2E3"}, GeneralCase{0.000123456, "0.00012"},
                                         GeneralCase{12, "12"}, GeneralCase{100, "1E2"}, GeneralCase{99.9, "1E2"},
                                         GeneralCase{95, "95"}, GeneralCase{12.5, "13"},
                                         GeneralCase{0.00001, "0.00001"}, GeneralCase{0.0000123, "0.000012"},
                                         GeneralCase{-0.000001, "-1E-6"}, GeneralCase{-1234.5, "-1.2E3"},
                                         GeneralCase{0, "0"},
                                         GeneralCase{std::numeric_limits<double>::quiet_NaN(), "NaN"}),
                         testing_names::ReadableName{});

TEST(FloatFieldText, CurrencyShowsGroupedCurrencyDecimalsAndEditsPlainFixed)
{
    FormatSettings fs;
    // With an empty currency string the display shows only the grouped number at the default
    // currency decimals. A tiny negative that rounds to zero drops its sign, and 1e20 is spelled
    // out in full with grouping.
    fs.currencyString = "";
    EXPECT_EQ(displayText(itemTest1(), 1234.5678, fs), "1,234.57");
    EXPECT_EQ(editText(itemTest1(), 1234.5678, fs), "1234.57");
    EXPECT_EQ(displayText(itemTest1(), -0.001, fs), "0.00");
    EXPECT_EQ(displayText(itemTest1(), 1e20, fs), "100,000,000,000,000,000,000.00");

    fs.currencyString = "$";
    // Currency formats 0 to 3 place the symbol before, after, before with a blank and after with a
    // blank. A negative value always gets a leading '-' ahead of everything, and the edit text
    // never carries the symbol.
    const struct {
        int format;
        const char* positive;
        const char* negative;
    } placements[] = {{0, "$1,234.57", "-$1,234.57"},
                      {1, "1,234.57$", "-1,234.57$"},
                      {2, "$ 1,234.57", "-$ 1,234.57"},
                      {3, "1,234.57 $", "-1,234.57 $"}};
    for (const auto& p : placements) {
        fs.currencyFormat = p.format;
        EXPECT_EQ(displayText(itemTest1(), 1234.5678, fs), p.positive) << p.format;
        EXPECT_EQ(displayText(itemTest1(), -1234.5678, fs), p.negative) << p.format;
        EXPECT_EQ(editText(itemTest1(), 1234.5678, fs), "1234.57") << p.format;  // never a symbol
    }
    // Decimals, separators and placement all come from the settings, so 1234.5678 at 3 decimals
    // shows as "1.234,568" with the symbol after a blank. The edit text keeps the locale decimal
    // separator but no grouping.
    fs.currencyDecimals = 3;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    fs.currencyFormat = 3;
    fs.currencyString = "\xE2\x82\xAC";
    EXPECT_EQ(displayText(itemTest1(), 1234.5678, fs), "1.234,568 \xE2\x82\xAC");
    EXPECT_EQ(editText(itemTest1(), 1234.5678, fs), "1234,568");
}

TEST(BcdFieldText, ExactDigitsWithoutTrailingZeros)
{
    FormatSettings fs;
    // Bcd-style values show their exact digits with the scale's trailing zeros removed, so
    // "12.0000" shows as "12", and the locale decimal separator replaces '.'.
    EXPECT_EQ(displayText(itemDecimal4(), dec("1234.5678"), fs), "1234.5678");
    EXPECT_EQ(displayText(itemDecimal4(), dec("12.0000"), fs), "12");
    EXPECT_EQ(displayText(itemNumeric8(), dec("-0.000000000000001"), fs), "-0.000000000000001");
    EXPECT_EQ(editText(itemNumeric8(), dec("1234567890.123456789012345"), fs), "1234567890.123456789012345");
    fs.decimalSeparator = ",";
    EXPECT_EQ(displayText(itemDecimal4(), dec("1234.5000"), fs), "1234,5");
}

// One row per edit/display mask pair, with the expected display and edit text both for a currency
// float field and for a Bcd field holding 1234.5.
struct MaskChoiceCase {
    const char* edit;
    const char* display;
    const char* floatDisplay;
    const char* floatEdit;
    const char* bcdDisplay;
    const char* bcdEdit;
};

void PrintTo(const MaskChoiceCase& c, std::ostream* os)
{
    *os << "edit [" << c.edit << "] display [" << c.display << "]";
}

class MaskChoice : public testing::TestWithParam<MaskChoiceCase> { };

// EditFormat, else DisplayFormat, else the default; display uses DisplayFormat only.
TEST_P(MaskChoice, ForBothValueKinds)
{
    const MaskChoiceCase& c = GetParam();
    auto flt = withFormats(itemTest1(), c.edit, c.display);
    auto bcd = withFormats(itemDecimal4(), c.edit, c.display);
    FormatSettings fs;
    EXPECT_EQ(displayText(flt, 1234.5, fs), c.floatDisplay);
    EXPECT_EQ(editText(flt, 1234.5, fs), c.floatEdit);
    EXPECT_EQ(displayText(bcd, dec("1234.5000"), fs), c.bcdDisplay);
    EXPECT_EQ(editText(bcd, dec("1234.5000"), fs), c.bcdEdit);
}

// When both masks are set, each text uses its own, and with no edit mask the edit text takes the
// display mask. With no display mask the float field still shows its grouped currency form, while
// the Bcd field shows "1234.5". With neither mask, the float edit text keeps two currency decimals
// and the Bcd text drops trailing zeros.
INSTANTIATE_TEST_SUITE_P(Cases, MaskChoice,
                         testing::Values(MaskChoiceCase{"0.000", "#,##0.00", "1,234.50", "1234.500", "1,234.50",
                                                        "1234.500"},
                                         MaskChoiceCase{"", "#,##0.00", "1,234.50", "1,234.50", "1,234.50", "1,234.50"},
                                         MaskChoiceCase{"0.0", "", "1,234.50", "1234.5", "1234.5", "1234.5"},
                                         MaskChoiceCase{"", "", "1,234.50", "1234.50", "1234.5", "1234.5"}),
                         testing_names::ReadableName{});

TEST(FloatFieldText, PlainEditTextReadsBackToTheSameDouble)
{
    NumericFieldFormat f = itemTest3();
    FormatSettings fs;
    fs.decimalSeparator = ",";
    fs.thousandSeparator = ".";
    // With ',' as the decimal separator and '.' for grouping, each edit text must read back to
    // exactly the same double. This includes a third, a large power of ten and a very small
    // negative.
    for (double v : {0.1, 1234.5678, 1.0 / 3, 1e20, -2.5e-300}) {
        std::string text = editText(f, v, fs);
        EXPECT_EQ(parseFloatText("ITEMTEST3", text, fs), v) << text;
    }
}

struct FloatParseCase {
    const char* decimalSeparator;
    const char* thousandSeparator;
    const char* text;
    double expected;
};

void PrintTo(const FloatParseCase& c, std::ostream* os) { *os << "'" << c.decimalSeparator << "' [" << c.text << "]"; }

class FloatParse : public testing::TestWithParam<FloatParseCase> { };

TEST_P(FloatParse, Reads)
{
    const FloatParseCase& c = GetParam();
    FormatSettings fs;
    fs.decimalSeparator = c.decimalSeparator;
    fs.thousandSeparator = c.thousandSeparator;
    auto v = parseFloatText("ITEMTEST1", c.text, fs);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.expected) << c.text;
}

// Rows show surrounding blanks trimmed, grouping accepted when each later group has three digits,
// and a sign with a bare leading or trailing point. They also cover exponents in either case and
// 4.9e-324 reading as the nearest representable double. An empty thousand separator leaves plain
// text, and the separator rows mix byte forms of grouping.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatParse,
    testing::Values(FloatParseCase{".", ",", "1234.5", 1234.5},
                    FloatParseCase{".", ",", "  -1,234,567.25 ", -1234567.25}, FloatParseCase{".", ",", "+.5", 0.5},
                    FloatParseCase{".", ",", "5.", 5}, FloatParseCase{".", ",", "1.5e3", 1500},
                    FloatParseCase{".", ",", "1E-2", 0.01}, FloatParseCase{".", ",", "0.1", 0.1},
                    FloatParseCase{".", ",", "4.9e-324", 5e-324}, FloatParseCase{".", ",", "0.5", 0.5},
                    FloatParseCase{",", ".", "1.234,5", 1234.5}, FloatParseCase{",", ".", "12,50", 12.5},
                    FloatParseCase{",", "\xE2\x80\xAF",
                                   "1\xE2\x80\xAF"
                                   "234,5",
                                   1234.5},
                    FloatParseCase{",", "", "1234,5", 1234.5},
                    // what a keyboard gives for the locale's blank or apostrophe grouping
                    FloatParseCase{",", "\xE2\x80\xAF", "1 234,56", 1234.56},
                    FloatParseCase{",", "\xE2\x80\xAF",
                                   "1\xC2\xA0"
                                   "234\xE2\x80\xAF"
                                   "567,5",
                                   1234567.5},
                    FloatParseCase{",", "\xC2\xA0",
                                   "1\xE2\x80\xAF"
                                   "234,5",
                                   1234.5},
                    FloatParseCase{".", "\xE2\x80\x99", "1'234.5", 1234.5},
                    FloatParseCase{".", "'",
                                   "1\xE2\x80\x99"
                                   "234.5",
                                   1234.5},
                    FloatParseCase{",", ",", "1,5", 1.5}),
    testing_names::ReadableName{});  // separators that agree: no grouping

struct BadTextCase {
    const char* decimalSeparator;
    const char* thousandSeparator;
    const char* text;
};

void PrintTo(const BadTextCase& c, std::ostream* os) { *os << "'" << c.decimalSeparator << "' [" << c.text << "]"; }

class FloatParseError : public testing::TestWithParam<BadTextCase> { };

// A refused text must throw ParseError whose message contains both the field name and the text in
// double quotes.
TEST_P(FloatParseError, NamesFieldAndText)
{
    const BadTextCase& c = GetParam();
    FormatSettings fs;
    fs.decimalSeparator = c.decimalSeparator;
    fs.thousandSeparator = c.thousandSeparator;
    try {
        parseFloatText("ITEMTEST1", c.text, fs);
        FAIL() << "accepted " << c.text;
    } catch (const ParseError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("ITEMTEST1"), std::string::npos) << what;
        EXPECT_NE(what.find(std::string("\"") + c.text + "\""), std::string::npos) << what;
    }
}

// Refusals include "1 000" where ',' groups, grouping inside the fraction, and groups starting
// with 0 such as "0,500". Values whose nearest double would be infinite or zero are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatParseError,
    testing::Values(BadTextCase{".", ",", "12x"}, BadTextCase{".", ",", "-"}, BadTextCase{".", ",", "."},
                    BadTextCase{".", ",", "1.2.3"}, BadTextCase{".", ",", "1e"}, BadTextCase{".", ",", "1e+"},
                    BadTextCase{".", ",", "--1"}, BadTextCase{".", ",", "1 000"}, BadTextCase{".", ",", "NaNa"},
                    BadTextCase{".", ",", "1,23"},  // groups after the first have three digits
                    BadTextCase{".", ",", "1234,567"}, BadTextCase{".", ",", ",123"},
                    BadTextCase{".", ",", "1.5,000"},  // grouping only in the integer part
                    BadTextCase{".", ",", "1e999"},  // beyond the largest double
                    BadTextCase{".", ",", "1e-400"},  // below the smallest: it would be 0
                    BadTextCase{",", ".", "0.123"},  // a leading 0 group is no grouping
                    BadTextCase{".", ",", "0,500"}, BadTextCase{".", ",", "-0,500"}, BadTextCase{".", ",", "00,500"},
                    BadTextCase{".", ",", "1'234"},  // an apostrophe only where the locale groups with one
                    BadTextCase{",", ".", "1 234,5"},  // a blank only where the locale groups with one
                    BadTextCase{",", ".", "12.50"},  // '.' groups here: 12.50 is a typing mistake
                    BadTextCase{",", ".", "1,5e3,0"}),
    testing_names::ReadableName{});

TEST(FloatParse, ReadsBackTheWordsShownForSpecials)
{
    FormatSettings fs;
    NumericFieldFormat f = itemTest3();
    // Infinities must round-trip by equality; NaN never compares equal, so it is checked with
    // isnan instead.
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(parseFloatText("ITEMTEST3", editText(f, v, fs), fs), v);
    auto nan = parseFloatText("ITEMTEST3", editText(f, std::numeric_limits<double>::quiet_NaN(), fs), fs);
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(FloatParse, BlankTextIsNull)
{
    // Blank or whitespace-only text means no value and gives an empty optional rather than an
    // exception.
    EXPECT_FALSE(parseFloatText("ITEMTEST1", "", FormatSettings{}).has_value());
    EXPECT_FALSE(parseFloatText("ITEMTEST1", " \t ", FormatSettings{}).has_value());
}

TEST(FloatParse, ErrorMessageReadsAsTheUserSeesIt)
{
    try {
        parseFloatText("ITEMTEST1", "12x", FormatSettings{});
        FAIL();
    } catch (const ParseError& e) {
        // The message puts the quoted text before the field name, in exactly this wording.
        EXPECT_STREQ(e.what(), "Invalid value \"12x\" for field ITEMTEST1");
    }
}

TEST(FloatParse, MessagesSayWhyTheTextIsRefused)
{
    // Besides out-of-range magnitudes, German-style settings show the grouping explanation. With
    // '.' grouping, "0.123" reads as a leading group of 0 and is refused, and the message names
    // the real decimal separator.
    FormatSettings german;
    german.decimalSeparator = ",";
    german.thousandSeparator = ".";
    const struct {
        const char* text;
        FormatSettings fs;
        const char* message;
    } cases[] = {
        {"1E400", FormatSettings{},
         "Value \"1E400\" is out of range for field ITEMTEST1 (beyond the double's range: at most about 1.8E308 in "
         "magnitude)"},
        {"-1E-400", FormatSettings{},
         "Value \"-1E-400\" is out of range for field ITEMTEST1 (below the double's range: it would be stored as 0; "
         "the smallest is about 4.9E-324)"},
        {"0.123", german,
         "Invalid value \"0.123\" for field ITEMTEST1: \".\" groups thousands here and a number cannot start with a "
         "group of 0; the decimal separator is \",\""},
    };
    for (const auto& c : cases) {
        try {
            parseFloatText("ITEMTEST1", c.text, c.fs);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ParseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(FloatFieldText, NegativeZeroShowsAsZeroInEditAndDisplayText)
{
    // A precision of 2 and one of 15 must both render -0.0 as "0" in edit and display text.
    for (NumericFieldFormat f : {itemTest3(), NumericFieldFormat{FieldKind::Float, false, 15, 0, "", ""}}) {
        EXPECT_EQ(editText(f, -0.0, FormatSettings{}), "0");
        EXPECT_EQ(displayText(f, -0.0, FormatSettings{}), "0");
    }
}

TEST(NearestDouble, RoundsCorrectlyAndSaturatesOutsideTheDoublesRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each row gives the text, the expected double with its sign, and the DoubleRange that
    // doubleRangeOf must report for it.
    const struct {
        const char* text;
        double expected;
        DoubleRange range;
    } cases[]
        = {{"0.1234567890123456789012345678901234", 0.1234567890123456789012345678901234, DoubleRange::Inside},
           {"1.7E+308", 1.7e308, DoubleRange::Inside},
           {"1.797693134862315807E+308", 1.7976931348623157e308, DoubleRange::Inside},  // rounds down to the largest
           {"1.8E+308", inf, DoubleRange::Beyond},
           {"-1E+309", -inf, DoubleRange::Beyond},
           {"9.999999999999999999999999999999999E+6144", inf, DoubleRange::Beyond},
           {"5E-324", 5e-324, DoubleRange::Inside},
           {"1E-400", 0.0, DoubleRange::Below},
           {"-1E-6143", -0.0, DoubleRange::Below},
           {"-0", -0.0, DoubleRange::Inside},
           {"-Infinity", -inf, DoubleRange::Inside}};
    // Beyond marks text that rounds past the largest double and comes back as a signed infinity.
    // Below marks non-zero text that rounds to a signed zero, and an explicit "-0" or "-Infinity"
    // counts as Inside. signbit is checked because -0.0 compares equal to 0.0.
    for (const auto& c : cases) {
        const auto v = nearestDouble(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.expected) << c.text;
        EXPECT_EQ(std::signbit(*v), std::signbit(c.expected)) << c.text;
        EXPECT_EQ(doubleRangeOf(c.text), c.range) << c.text;
    }
    // Each NaN spelling, signed or signalling, must give a NaN; value_or(0) turns a missing result
    // into a failing 0.
    for (const char* nan : {"NaN", "-NaN", "sNaN"})
        EXPECT_TRUE(std::isnan(nearestDouble(nan).value_or(0))) << nan;
    // Unreadable text gives an empty optional rather than throwing.
    EXPECT_FALSE(nearestDouble("12x").has_value());
}

TEST(TextForRounding, ShortestTextWhenItFitsElseTheExactValueOnce)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {// typed numbers of at most 16 digits go as typed, not as their
                 // binary values (8.1999999999999992894572642398998141288757324...)
                 {8.2, "8.2"},
                 {79.9, "79.9"},
                 {-8.1560584, "-8.1560584"},
                 {76521.20541114, "76521.20541114"},
                 {0.1, "0.1"},
                 {0.5, "0.5"},
                 {1e22, "1E+22"},
                 {-3e9, "-3E+09"},
                 {1234567890.123456, "1234567890.123456"},
                 // 17 digits: the exact value -4302.51570821690347656840..., 19
                 // digits and a 1 for the non-zero rest, so the engine rounds once
                 // to ...903 (the 17-digit text would round to ...904)
                 {-4302.5157082169032, "-4.3025157082169034761E+03"},
                 {0, "0"},
                 {-std::numeric_limits<double>::infinity(), "-Infinity"}};
    // With a limit of 16 digits, exponents carry a sign and at least two digits, as in "-3E+09".
    // Zero and infinities use their fixed words.
    for (const auto& c : cases)
        EXPECT_EQ(textForRounding(c.v, 16), c.text) << c.v;
}

// Precision and scale are those of the target column; the expected text is Decimal::toString,
// padded to the scale.
struct DecimalParseCase {
    const char* text;
    int precision, scale;
    const char* expected;
};

void PrintTo(const DecimalParseCase& c, std::ostream* os)
{
    *os << "[" << c.text << "] (" << c.precision << "," << c.scale << ")";
}

class DecimalParse : public testing::TestWithParam<DecimalParseCase> { };

TEST_P(DecimalParse, ExactAndRoundedToTheScale)
{
    const DecimalParseCase& c = GetParam();
    auto v = parseDecimalText("ITEMDECIMAL4", c.text, c.precision, c.scale, FormatSettings{});
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(v->toString(), c.expected) << c.text;
}

// Rounding to the scale is half away from zero, "-0.00004" rounds to an unsigned zero, and
// grouping and surrounding blanks are accepted. At scale 15 a longer fraction keeps fifteen
// decimals, and the digits after them round the last one up.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalParse,
    testing::Values(
        DecimalParseCase{"1234.5678", 16, 4, "1234.5678"}, DecimalParseCase{"1234.56785", 16, 4, "1234.5679"},
        DecimalParseCase{"-1234.56785", 16, 4, "-1234.5679"}, DecimalParseCase{"1234.56784999", 16, 4, "1234.5678"},
        DecimalParseCase{" 1,234 ", 16, 4, "1234.0000"}, DecimalParseCase{"-0.00004", 16, 4, "0.0000"},
        DecimalParseCase{".5", 16, 4, "0.5000"}, DecimalParseCase{"000000000000000000000001", 16, 4, "1.0000"},
        DecimalParseCase{"999999999999.9999", 16, 4, "999999999999.9999"},
        DecimalParseCase{"1234567890.1234567890123456789", 25, 15, "1234567890.123456789012346"},
        DecimalParseCase{"-99999999999999999999999.999999999999999", 38, 15,
                         "-99999999999999999999999.999999999999999"},
        DecimalParseCase{"99999999999999999999999999999999999999", 0, 0,  // precision 0: up to 38
                         "99999999999999999999999999999999999999"},
        // an exponent moves the point exactly; the one rounding is the scale's
        DecimalParseCase{"1.5E3", 16, 4, "1500.0000"}, DecimalParseCase{"1.5e+3", 16, 4, "1500.0000"},
        DecimalParseCase{"1.602176634E-19", 16, 4, "0.0000"},
        DecimalParseCase{"1.602176634E-19", 38, 38, "0.00000000000000000016021766340000000000"},
        DecimalParseCase{"-2.5E-4", 16, 4, "-0.0003"}, DecimalParseCase{"2.4999E-4", 16, 4, "0.0002"},
        DecimalParseCase{"12345E-2", 16, 4, "123.4500"}, DecimalParseCase{"0.00005e0", 16, 4, "0.0001"},
        DecimalParseCase{" 1,234.5E2 ", 16, 4, "123450.0000"}, DecimalParseCase{"1E11", 16, 4, "100000000000.0000"},
        DecimalParseCase{"9.999999999999999E11", 16, 4, "999999999999.9999"},
        DecimalParseCase{"1E37", 0, 0, "10000000000000000000000000000000000000"},
        DecimalParseCase{"1234567890.1234567890123456789E-5", 25, 15, "12345.678901234567890"},
        // no column reaches that far: the value is 0 at the scale, whatever the exponent costs
        DecimalParseCase{"0E999999999", 16, 4, "0.0000"}, DecimalParseCase{"-1E-999999999999999999", 16, 4, "0.0000"},
        DecimalParseCase{"5E-99999999999999999999999999", 16, 4, "0.0000"}),
    testing_names::ReadableName{});

TEST(DecimalParse, TooManyIntegerDigitsNamesFieldAndText)
{
    const struct {
        const char* text;
        int precision, scale;
    } cases[] = {{"1234567890123", 16, 4},  // 13 > 16 - 4
                 {"999999999999.99995", 16, 4},  // rounding carries into a 13th digit
                 {"-1234567890123.5", 16, 4},
                 {"12345678901", 22, 12},
                 {"1E12", 16, 4},
                 {"1E999999999", 16, 4},
                 {"-1.5E+99999999999999999999999999", 25, 15},
                 {"0.00000000000001E26", 16, 4},
                 {"0.0000099999999999999999999999E17", 16, 4}};  // rounds to 13 digits
    // Each text exceeds precision minus scale integer digits directly, by a rounding carry or
    // through an exponent. The message must still name the field and quote the text.
    for (const auto& c : cases) {
        try {
            parseDecimalText("ITEMDECIMAL4", c.text, c.precision, c.scale, FormatSettings{});
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ParseError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("ITEMDECIMAL4"), std::string::npos) << what;
            EXPECT_NE(what.find(std::string("\"") + c.text + "\""), std::string::npos) << what;
        }
    }
}

TEST(DecimalParse, ACarryByRoundingIsNamedAsSuch)
{
    try {
        // Precision 25 and scale 15 leave 10 integer digits; rounding at the 15th decimal carries
        // the value to 10000000000, which needs 11.
        parseDecimalText("ITEMNUMERIC8", "9999999999.9999999999999995", 25, 15, FormatSettings{});
        FAIL();
    } catch (const ParseError& e) {
        EXPECT_STREQ(e.what(),
                     "Value \"9999999999.9999999999999995\" is out of range for field ITEMNUMERIC8 (it "
                     "rounds to 11 digits before the decimal separator at 15 decimals; at most 10 fit)");
    }
}

TEST(DecimalParse, AHugeExponentIsOutOfRangeAsAnyLargeValue)
{
    try {
        // Without a carry the message states only the limit; the second text carries, so its
        // message states the rounded digit count.
        parseDecimalText("ITEMDECIMAL4", "1E999999999", 16, 4, FormatSettings{});
        FAIL();
    } catch (const ParseError& e) {
        EXPECT_STREQ(e.what(),
                     "Value \"1E999999999\" is out of range for field ITEMDECIMAL4 (at most 12 digits "
                     "before the decimal separator)");
    }
    try {
        parseDecimalText("ITEMNUMERIC8", "9.9999999999999999999999995E9", 25, 15, FormatSettings{});
        FAIL();
    } catch (const ParseError& e) {
        EXPECT_STREQ(e.what(),
                     "Value \"9.9999999999999999999999995E9\" is out of range for field ITEMNUMERIC8 (it "
                     "rounds to 11 digits before the decimal separator at 15 decimals; at most 10 fit)");
    }
    // an exponent of a hundred thousand digits is read once, not spelled out
    const std::string longExponent = "1E-" + std::string(100000, '9');
    // The exponent is negative and huge, so the value is 0 at scale 4.
    EXPECT_EQ(parseDecimalText("ITEMDECIMAL4", longExponent, 16, 4, FormatSettings{})->toString(), "0.0000");
}

TEST(DecimalParse, GarbageIsRefused)
{
    FormatSettings german;
    german.decimalSeparator = ",";
    german.thousandSeparator = ".";
    // With default settings ',' groups, so "1,5" and "0,500" break the grouping rules, and the
    // decimal parser refuses "Infinity" as well. Hex, doubled points, incomplete, doubled or
    // spaced exponents and trailing text also throw.
    for (const char* bad : {"12x", "1,5", "Infinity", "0x10", "1..2", "0,500", "1e", "1e+", "E3", "1.5E3.5", "1.5EE3",
                            "1.5E 3", "1.5E3x", "e-3", "1E--3"})
        EXPECT_THROW(parseDecimalText("ITEMDECIMAL8", bad, 22, 12, FormatSettings{}), ParseError) << bad;
    // Under German-style settings ',' is the decimal point and '.' groups, so an exponent still
    // applies after a ',' fraction. "12.5" and "0.123" are refused as bad grouping.
    EXPECT_EQ(parseDecimalText("ITEMDECIMAL8", "1,5E3", 22, 12, german)->toPlainString(), "1500");
    EXPECT_EQ(parseDecimalText("ITEMDECIMAL8", "-1.234,5e-3", 22, 12, german)->toPlainString(), "-1.2345");
    EXPECT_THROW(parseDecimalText("ITEMDECIMAL8", "12.5", 22, 12, german), ParseError);
    EXPECT_THROW(parseDecimalText("ITEMDECIMAL8", "0.123", 22, 12, german), ParseError);
    EXPECT_EQ(parseDecimalText("ITEMDECIMAL8", "1.234,5", 22, 12, german)->toPlainString(), "1234.5");
    // Whitespace alone again yields no value.
    EXPECT_FALSE(parseDecimalText("ITEMDECIMAL8", "   ", 22, 12, german).has_value());
}

TEST(ShortestRoundTrip, ReadsBackToTheSameDouble)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {{0.1, "0.1"},
                 {1e20, "1E+20"},
                 {123456, "123456"},
                 {-2.5, "-2.5"},
                 {0, "0"},
                 {5e-324, "5E-324"},
                 {1.7976931348623157e308, "1.7976931348623157E+308"},
                 // plain notation would spell the binary integer 12345678901234567168
                 {12345678901234567890.0, "1.2345678901234567E+19"},
                 {9007199254740992.0, "9007199254740992"},
                 {std::numeric_limits<double>::quiet_NaN(), "NaN"},
                 {-std::numeric_limits<double>::infinity(), "-Infinity"}};
    // shortestRoundTrip must give the fewest digits that read back to the same double. It writes
    // 123456 and 9007199254740992 plainly but uses an exponent for 1e20 and 5e-324.
    for (const auto& c : cases)
        EXPECT_EQ(shortestRoundTrip(c.v), c.text);
}

}  // namespace
