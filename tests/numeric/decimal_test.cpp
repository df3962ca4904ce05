/*
 * Tests numeric::Decimal, a value held as a 128-bit integer coefficient with a decimal scale. It
 * covers fromString parsing and its limits of 38 digits and scale 38, toString and toPlainString
 * output, and rescaled with half-away-from-zero rounding and its exceptions. It also covers
 * comparison by numeric value across scales. The big helper builds coefficients too wide for a
 * 64-bit literal.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "../support/readable_names.h"
#include "numeric/decimal.h"

using numeric::Decimal;

namespace {

// Accumulates decimal digits into a 128-bit value after an optional leading '-', with no checks.
// It therefore expects only ASCII digits and at most 38 of them; "-12" gives -12.
__int128 big(const char* digits)
{  // coefficients beyond 64 bits
    __int128 v = 0;
    bool neg = *digits == '-';
    for (const char* p = digits + neg; *p; ++p)
        v = v * 10 + (*p - '0');
    return neg ? -v : v;
}

struct TextCase {
    const char* text;
    __int128 coefficient;
    int scale;
    const char* plain;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class DecimalText : public testing::TestWithParam<TextCase> { };

TEST_P(DecimalText, ParsesExactlyAndPrintsBack)
{
    const TextCase& c = GetParam();
    auto d = Decimal::fromString(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_TRUE(d->coefficient == c.coefficient) << c.text;
    EXPECT_EQ(d->scale, c.scale);
    EXPECT_EQ(d->toPlainString(), c.plain);
}

// Each row gives the text, the expected coefficient and scale, and the plain form. "-123.4500"
// keeps coefficient -1234500 at scale 4 yet prints plainly as "-123.45", "-0.00" prints as "0",
// and leading zeros do not count toward the 38-digit limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalText,
    testing::Values(TextCase{"-123.4500", -1234500, 4, "-123.45"}, TextCase{"12", 12, 0, "12"},
                    TextCase{"+0.007", 7, 3, "0.007"}, TextCase{"-0.00", 0, 2, "0"}, TextCase{".5", 5, 1, "0.5"},
                    TextCase{"5.", 5, 0, "5"}, TextCase{"00000000000000000000000000000000000000000001.0", 10, 1, "1"},
                    TextCase{"99999999999999999999999999999999999999", big("99999999999999999999999999999999999999"), 0,
                             "99999999999999999999999999999999999999"},
                    TextCase{"-1234567890123456789012.3456789012345678", big("-12345678901234567890123456789012345678"),
                             16, "-1234567890123456789012.3456789012345678"},
                    // where the digits cross from 64-bit to 19-digit chunks
                    TextCase{"18446744073709551616", big("18446744073709551616"), 0, "18446744073709551616"},
                    TextCase{"-1000000000000000000.0", big("-10000000000000000000"), 1, "-1000000000000000000"},
                    TextCase{"0.00000000000000000000000000000000000001", 1, 38,
                             "0.00000000000000000000000000000000000001"}),
    testing_names::ReadableName{});

TEST(DecimalFromString, RejectsEverythingElse)
{
    // The texts cover a lone sign or point, a second point, a comma, surrounding blanks, an
    // exponent, a doubled sign, hex, a non-ASCII character, one digit beyond 38 and a scale of 39.
    for (const char* bad : {"", "-", ".", "+.", "1.2.3", "1,5", " 1", "1 ", "1e3", "--1", "0x10", "١",
                            "123456789012345678901234567890123456789",  // 39 digits
                            "0.000000000000000000000000000000000000001"})  // scale 39
        EXPECT_FALSE(Decimal::fromString(bad).has_value()) << bad;
}

TEST(DecimalToString, KeepsEveryDecimalOfTheScale)
{
    // Unlike toPlainString, toString pads to the full scale, so coefficient 5 at scale 3 prints as
    // "0.005" and zero at scale 2 as "0.00".
    EXPECT_EQ((Decimal{-150, 2}).toString(), "-1.50");
    EXPECT_EQ((Decimal{5, 3}).toString(), "0.005");
    EXPECT_EQ((Decimal{0, 2}).toString(), "0.00");
    EXPECT_EQ((Decimal{-7, 0}).toString(), "-7");
    EXPECT_EQ((Decimal{big("-99999999999999999999999999999999999999"), 38}).toString(),
              "-0.99999999999999999999999999999999999999");
}

struct RescaleCase {
    const char* from;
    int newScale;
    const char* expected;
};

void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.from << " to " << c.newScale; }

class DecimalRescale : public testing::TestWithParam<RescaleCase> { };

TEST_P(DecimalRescale, RoundsHalfAwayFromZero)
{
    const RescaleCase& c = GetParam();
    EXPECT_EQ(Decimal::fromString(c.from)->rescaled(c.newScale).toString(), c.expected);
}

// Rounding is half away from zero for both signs: 1.25 and -1.25 go to 1.3 and -1.3, -0.4 goes to
// 0 without a sign, and 9.995 carries into "10.00". Raising the scale only appends zeros.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalRescale,
                         testing::Values(RescaleCase{"1.25", 1, "1.3"}, RescaleCase{"-1.25", 1, "-1.3"},
                                         RescaleCase{"1.2499", 1, "1.2"}, RescaleCase{"0.5", 0, "1"},
                                         RescaleCase{"-0.4", 0, "0"}, RescaleCase{"9.995", 2, "10.00"},
                                         RescaleCase{"1.5", 4, "1.5000"},
                                         RescaleCase{"0.99999999999999999999999999999999999999", 0, "1"}),
                         testing_names::ReadableName{});

TEST(DecimalRescale, RefusesWhatDoesNotFit38Digits)
{
    // Rescaling by one multiplies the coefficient by 10, so 10^37, with 38 digits, would need 39
    // and throws overflow_error, while the 37-digit value still fits. Scales outside 0 to 38 throw
    // out_of_range.
    Decimal d{big("10000000000000000000000000000000000000"), 0};  // 38 digits
    EXPECT_THROW(d.rescaled(1), std::overflow_error);
    EXPECT_NO_THROW((Decimal{big("9999999999999999999999999999999999999"), 0}.rescaled(1)));  // 37 digits
    EXPECT_THROW(d.rescaled(39), std::out_of_range);
    EXPECT_THROW(d.rescaled(-1), std::out_of_range);
}

TEST(DecimalCompare, ByValueAcrossScales)
{
    auto d = [](const char* s) { return *Decimal::fromString(s); };
    // Equality is by value, so "1.50" equals "1.5" and a negative zero equals zero.
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_EQ(d("-0.000"), d("0"));
    EXPECT_LT(d("-2"), d("-1.99"));
    EXPECT_GT(d("0.1"), d("0.099999999999999999999999999999999999"));
    // Bringing 10^37 to scale 38 overflows 128 bits; it must still compare as the larger.
    EXPECT_GT(d("10000000000000000000000000000000000000"), d("0.99999999999999999999999999999999999999"));
    // The mirrored negative case checks that the same rescaling overflow still orders the larger
    // magnitude as the smaller value.
    EXPECT_LT(d("-10000000000000000000000000000000000000"), d("-0.99999999999999999999999999999999999999"));
}

}  // namespace
