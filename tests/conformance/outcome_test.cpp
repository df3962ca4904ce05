// Each class with the fault that made it a class: what the layers of the
// matrix were seen to hand programs for these column types.

#include "conformance/outcome.h"

#include <gtest/gtest.h>

namespace {

using conformance::Outcome;
using conformance::Reading;

Reading value(const char* text, const char* type = "string") { return {Reading::Kind::Value, type, text}; }

TEST(Outcome, EachReadingFallsIntoTheClassOfItsFault)
{
    const struct {
        const char* why;
        const char* engine;
        Reading reading;
        Outcome expected;
    } cases[] = {
        {"every digit, trailing zeros aside", "1.50", value("1.5"), Outcome::Exact},
        {"34 digits as a string", "0.1234567890123456789012345678901234", value("0.1234567890123456789012345678901234"),
         Outcome::Exact},
        {"a double printed shortest shows the same digits", "900719925474.0995", value("900719925474.0995", "double"),
         Outcome::Exact},
        {"NaN as NaN", "NaN", value("NaN"), Outcome::Exact},
        {"-Infinity as -Inf", "-Infinity", value("-Inf"), Outcome::Exact},
        {"34 digits through a double", "0.1234567890123456789012345678901234", value("0.12345678901234568", "double"),
         Outcome::NearestDouble},
        {"a 64-bit value through a lossy double path", "900719925474.0995", value("900719925474.0994", "double"),
         Outcome::OneUlpOff},
        {"Perl's 15 digits of a double", "0.1234567890123456789012345678901234", value("0.123456789012346"),
         Outcome::TextCutShort},
        {"isql's text cut to the column width", "1234567890.123456", value("1234567890.12345"), Outcome::TextCutShort},
        {"the low 64 bits of an INT128, scaled", "9007199254.740995", value("4611.686021427387904"),
         Outcome::WrongScaleOrLow64},
        {"the coefficient without its scale", "12.3456", value("123456"), Outcome::WrongScaleOrLow64},
        {"NULL for a value that is there", "1.5", {Reading::Kind::Null, "NULL", ""}, Outcome::NullOrPlaceholder},
        {"DBD::Firebird's placeholder", "1.5", value("** unknown **"), Outcome::NullOrPlaceholder},
        {"an empty text", "1.5", value(""), Outcome::NullOrPlaceholder},
        {"the stored bytes", "1.5", value("\x22\x38\x01\x00\x00\x00\x00\x00"), Outcome::RawBytes},
        {"another number", "1.5", value("2.5"), Outcome::OtherValue},
        {"NaN read as zero", "NaN", value("0"), Outcome::OtherValue},
        {"an error at fetch", "1.5", {Reading::Kind::Error, "", "Data type unknown"}, Outcome::Error},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conformance::outcomeName(conformance::classify(c.engine, c.reading)),
                  conformance::outcomeName(c.expected))
            << c.why << ": engine " << c.engine << ", layer " << c.reading.text;
}

}  // namespace
