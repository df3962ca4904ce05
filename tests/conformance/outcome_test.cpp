// Each class with the fault that made it a class: what the layers of the
// matrix were seen to hand programs for these column types. The class
// follows what the program holds: the same digits mean one thing from a
// double and another from a string.

#include "conformance/outcome.h"

#include <gtest/gtest.h>

namespace {

using conformance::Outcome;
using conformance::Reading;
using As = Reading::HandedAs;

// Builds a value reading; every HandedAs other than Double gets the type "string", so Unknown,
// Decimal and ScaledInteger readings carry the same type text as Text.
Reading value(const char* text, As as = As::Text)
{
    Reading reading;
    reading.as = as;
    reading.type = as == As::Double ? "double" : "string";
    reading.text = text;
    return reading;
}

// A NULL reading: only kind is set and text stays empty.
Reading null()
{
    Reading reading;
    reading.kind = Reading::Kind::Null;
    return reading;
}

// An error reading keeps its message in text, which the failure messages print after "layer".
Reading error(const char* message)
{
    Reading reading;
    reading.kind = Reading::Kind::Error;
    reading.text = message;
    return reading;
}

// Each case gives classify() the engine's own text of the value and what the layer handed over,
// and the same digits land in different classes by HandedAs. Against the 34-digit value,
// 0.123456789012346 is DoublePrintedShort from a Double but Rounded from Text; 0.12345678901234568
// is NearestDouble from a Double but Rounded from Text or Unknown.
TEST(Outcome, EachReadingFallsIntoTheClassOfItsFault)
{
    // Rounded means rounding half away from zero at the kept length, as -1.25 to -1.3; a tie left
    // on its even digit (1.2345 to 1.234) counts as Cut, as does dropping digits toward zero (-1.9
    // to -1). A changed last digit that no cut gives is OtherValue: 1.0000 for 1.0001 keeps all
    // four decimals, so it is no cut. Unknown rounds like text, yet a neighbour double's shortest
    // text from it is still OneUlpOff. Infinity or 0 is BeyondDoubleRange only for a value no
    // double holds, with the sign kept: Infinity for 1E+300 is OtherValue, and 1E-310 as a
    // subnormal double is Exact.
    const struct {
        const char* why;
        const char* engine;
        Reading reading;
        Outcome expected;
    } cases[] = {
        {"the same value, trailing zeros aside", "1.50", value("1.5"), Outcome::Exact},
        {"34 digits as a string", "0.1234567890123456789012345678901234", value("0.1234567890123456789012345678901234"),
         Outcome::Exact},
        {"a double whose shortest text is the value", "900719925474.0995", value("900719925474.0995", As::Double),
         Outcome::Exact},
        {"NaN as NaN", "NaN", value("NaN"), Outcome::Exact},
        {"-Infinity as -Inf", "-Infinity", value("-Inf"), Outcome::Exact},
        {"-0 as -0", "-0", value("-0", As::Double), Outcome::Exact},

        {"-0 read as 0: the sign is lost", "-0", value("0"), Outcome::WrongSignOfZero},
        {"-0 through a double printed as 0", "-0", value("0", As::Double), Outcome::WrongSignOfZero},
        {"0 read as -0", "0E+2", value("-0", As::Double), Outcome::WrongSignOfZero},

        {"34 digits through a double", "0.1234567890123456789012345678901234", value("0.12345678901234568", As::Double),
         Outcome::NearestDouble},
        {"a double one step off the nearest", "900719925474.0995", value("900719925474.0994", As::Double),
         Outcome::OneUlpOff},
        {"an old adapter's text that is a neighbour's shortest", "900719925474.0995",
         value("900719925474.0994", As::Unknown), Outcome::OneUlpOff},

        // a double whose text has fewer digits than the nearest double's shortest
        {"a double printed with 15 digits", "0.1234567890123456789012345678901234",
         value("0.123456789012346", As::Double), Outcome::DoublePrintedShort},
        {"a double printed with 6 digits", "900719925474.0995", value("9.00720E+11", As::Double),
         Outcome::DoublePrintedShort},

        // the same digits from a string are a rounding, never a double class
        {"Perl's 15 digits as a string", "0.1234567890123456789012345678901234", value("0.123456789012346"),
         Outcome::Rounded},
        {"a double's 17 digits as a string", "0.1234567890123456789012345678901234", value("0.12345678901234568"),
         Outcome::Rounded},
        {"the same from an adapter that does not say", "0.1234567890123456789012345678901234",
         value("0.12345678901234568", As::Unknown), Outcome::Rounded},
        {"a decimal rounded half away from zero", "-1.25", value("-1.3", As::Decimal), Outcome::Rounded},
        {"15 digits, the dropped ones below half: rounding and cutting agree", "-698174.5704101000129590777954296555",
         value("-698174.5704101"), Outcome::Rounded},
        {"a tie left on its even digit is cut", "1.2345", value("1.234", As::Decimal), Outcome::Cut},
        {"isql's text cut to the column width", "1234567890.123456", value("1234567890.12345"), Outcome::Cut},
        {"cut at the units", "-1.9", value("-1"), Outcome::Cut},

        // a trailing zero is a digit: these are no cut
        {"a wrong last digit that is 0", "1.0001", value("1.0000"), Outcome::OtherValue},
        {"Qt's wrong last digit of a 16-digit value", "900719925474.0992", value("900719925474.0990", As::Decimal),
         Outcome::OtherValue},
        {"another number from a string", "900719925474.0995", value("900719925474.0994"), Outcome::OtherValue},

        // a finite value a double cannot hold
        {"DECFLOAT(34) above the doubles as Infinity", "1.5E+400", value("Infinity", As::Double),
         Outcome::BeyondDoubleRange},
        {"the most negative DECFLOAT(34) as -Infinity", "-9.999999999999999999999999999999999E+6144",
         value("-Infinity", As::Double), Outcome::BeyondDoubleRange},
        {"below the smallest subnormal as 0", "1E-400", value("0", As::Double), Outcome::BeyondDoubleRange},
        {"and negative as -0", "-1.234E-5000", value("-0", As::Double), Outcome::BeyondDoubleRange},
        {"as 0 whatever the layer calls it", "1E-400", value("0", As::Unknown), Outcome::BeyondDoubleRange},
        {"Infinity of the other sign", "1.5E+400", value("-Infinity", As::Double), Outcome::OtherValue},
        {"Infinity for a value a double holds", "1E+300", value("Infinity", As::Double), Outcome::OtherValue},
        {"a subnormal is a double", "1E-310", value("1e-310", As::Double), Outcome::Exact},

        {"the low 64 bits of an INT128, scaled", "9007199254.740995", value("4611.686021427387904"),
         Outcome::WrongScaleOrLow64},
        {"the coefficient without its scale", "12.3456", value("123456", As::ScaledInteger),
         Outcome::WrongScaleOrLow64},
        {"NULL for a value that is there", "1.5", null(), Outcome::NullOrPlaceholder},
        {"DBD::Firebird's placeholder", "1.5", value("** unknown **"), Outcome::NullOrPlaceholder},
        {"an empty text", "1.5", value(""), Outcome::NullOrPlaceholder},
        {"the stored bytes", "1.5", value("\x22\x38\x01\x00\x00\x00\x00\x00"), Outcome::RawBytes},
        {"another number", "1.5", value("2.5"), Outcome::OtherValue},
        {"NaN read as zero", "NaN", value("0", As::Double), Outcome::OtherValue},
        {"an error at fetch", "1.5", error("Data type unknown"), Outcome::Error},
    };
    // Compares class names rather than enum values so a failure prints readable names, followed by
    // the case's reason and its inputs.
    for (const auto& c : cases)
        EXPECT_EQ(conformance::outcomeName(conformance::classify(c.engine, c.reading)),
                  conformance::outcomeName(c.expected))
            << c.why << ": engine " << c.engine << ", layer " << c.reading.text << " as "
            << conformance::handedAsName(c.reading.as);
}

// A write is judged by what the engine stored of what the layer bound,
// against what the engine itself makes of the program's literal.
TEST(Outcome, EachStoredValueFallsIntoTheClassOfItsFault)
{
    // classifyWrite gets the program's literal, the engine's own text for that literal in the
    // column, what the layer bound and what was read back. Worked: 1.00005 in a scale-4 column,
    // where the engine rounds to 1.0001; the stored 1.0000 is the literal with its fifth decimal
    // dropped, so Cut. Likewise -2.71828 stored as -2.7182 is cut toward zero where the engine
    // gives -2.7183.
    const struct {
        const char* why;
        const char* literal;
        const char* engine;
        Reading bound;
        const char* stored;
        // A Double bound value is judged by what the double holds: the double of 2.00005 lies just
        // below it, so the engine's 2.0000 is NearestDouble, while 0.5554 for 0.5555 is Cut.
        // Stored 900719925474.0990 for an engine 0992 is OtherValue from a string, but OneUlpOff
        // from an adapter that does not say. 900719925474.1000 is DoublePrintedShort when bound as
        // a Double but Rounded when bound as the string 900719925474.1.
        Outcome expected;
    } cases[] = {
        {"the value whole", "1.5", "1.5000", value("1.5"), "1.5000", Outcome::Exact},

        // SOCI binds the string 1.00005 to a NUMERIC(16,4): it cuts, the engine rounds
        {"SOCI's string cut at the scale", "1.00005", "1.0001", value("1.00005"), "1.0000", Outcome::Cut},
        {"the same from an adapter that does not say", "1.00005", "1.0001", value("1.00005", As::Unknown), "1.0000",
         Outcome::Cut},
        {"a negative string cut toward zero", "-2.71828", "-2.7183", value("-2.71828"), "-2.7182", Outcome::Cut},
        {"the double of 2.00005, just below it, rounded by the engine", "2.00005", "2.0001",
         value("2.00005", As::Double), "2.0000", Outcome::NearestDouble},
        {"a double cut at the scale by the layer", "0.5555", "0.5555", value("0.5555", As::Double), "0.5554",
         Outcome::Cut},

        // Qt's wrong last digit, a 0: no cut of the literal gives it
        {"Qt's string stored with a wrong last digit", "900719925474.09915", "900719925474.0992",
         value("900719925474.09915"), "900719925474.0990", Outcome::OtherValue},
        {"another of Qt's", "-900719925474.0991", "-900719925474.0991", value("-900719925474.0991"),
         "-900719925474.0990", Outcome::OtherValue},
        {"the same from an adapter that does not say: a neighbour double stored", "-900719925474.0991",
         "-900719925474.0991", value("-900719925474.0991", As::Unknown), "-900719925474.0990", Outcome::OneUlpOff},

        {"the double kept to NUMERIC(25,15)'s 15 decimals", "9007199254.740995", "9007199254.740995000000000",
         value("9007199254.740995", As::Double), "9007199254.740995407104492", Outcome::NearestDouble},
        {"an old adapter's double in NUMERIC(25,15)", "9007199254.740995", "9007199254.740995000000000",
         value("9007199254.740995", As::Unknown), "9007199254.740995407104492", Outcome::NearestDouble},
        {"the double's shortest text in DECFLOAT(34)", "0.1234567890123456789012345678901234",
         "0.1234567890123456789012345678901234", value("0.12345678901234568", As::Double), "0.12345678901234568",
         Outcome::NearestDouble},
        {"the double next to 0.1", "0.1", "0.1", value("0.10000000000000002", As::Double), "0.10000000000000002",
         Outcome::OneUlpOff},

        // PHP turns its float into 14 digits before binding
        {"a double printed with 14 digits", "900719925474.0995", "900719925474.0995",
         value("900719925474.0995", As::Double), "900719925474.1000", Outcome::DoublePrintedShort},
        {"a string the layer rounded before binding", "900719925474.0995", "900719925474.0995", value("900719925474.1"),
         "900719925474.1000", Outcome::Rounded},

        {"-0 stored as 0", "-0", "-0", value("-0"), "0", Outcome::WrongSignOfZero},
        {"a double's Infinity stored", "1E+400", "1E+400", value("Infinity", As::Double), "Infinity",
         Outcome::BeyondDoubleRange},
        {"a double's 0 stored", "-1E-400", "-1E-400", value("-0", As::Double), "0", Outcome::BeyondDoubleRange},

        {"NULL stored", "1.5", "1.5", value("1.5"), nullptr, Outcome::NullOrPlaceholder},
        {"the layer's own error", "1E30", "1E30", error("numeric overflow"), "", Outcome::Error},
    };
    for (const auto& c : cases) {
        // A nullptr stored field reads back as null(); the "" of the error case stays an empty
        // text value, which classify would call NullOrPlaceholder, so Error there shows that the
        // bound error decides first.
        const Reading stored = c.stored ? value(c.stored) : null();
        EXPECT_EQ(conformance::outcomeName(conformance::classifyWrite(c.literal, c.engine, c.bound, stored)),
                  conformance::outcomeName(c.expected))
            << c.why << ": literal " << c.literal << ", engine " << c.engine << ", bound " << c.bound.text << " as "
            << conformance::handedAsName(c.bound.as) << ", stored " << (c.stored ? c.stored : "NULL");
    }
}

// A binary float column: the engine's text is the shortest text of the value
// it holds, and a reading is the same value or not, whatever its digits.
TEST(Outcome, ABinaryFloatIsJudgedAsTheSameBinaryValue)
{
    // A reading is judged by the binary value it names at the column's width, not by its digit
    // count: 0.1000000000000000 names the same double as 0.1, so Exact, but 0.3000000000000000
    // names 0.3 rather than 0.30000000000000004, so DoublePrintedShort, and 1.79769313486232E+308
    // lies above the largest double.
    const struct {
        const char* why;
        // 64 for a double, 32 for a float, whose engine text is the float widened: 0.1 as Text or
        // Double names the float 0.10000000149011612, so Exact; 0.10000001 is one float step off;
        // 3.40282E+38 names another float than the largest, so DoublePrintedShort; and 2^24 + 1 is
        // no float, so the engine's 16777216 read back is Exact.
        int bits;
        const char* engine;
        Reading reading;
        Outcome expected;
    } cases[] = {
        {"the double itself", 64, "0.30000000000000004", value("0.30000000000000004", As::Double), Outcome::Exact},
        {"the engine's own 16-digit text of 0.1: the same double", 64, "0.1", value("0.1000000000000000"),
         Outcome::Exact},
        {"every digit of the double's exact value", 64, "0.1", value("0.1000000000000000055511151231257827"),
         Outcome::Exact},
        {"the largest double", 64, "1.7976931348623157E+308", value("1.7976931348623157e308", As::Double),
         Outcome::Exact},
        {"the smallest subnormal", 64, "5E-324", value("4.9406564584124654E-324", As::Double), Outcome::Exact},
        {"the engine's 16 digits of 0.1 + 0.2 name 0.3, another double", 64, "0.30000000000000004",
         value("0.3000000000000000"), Outcome::DoublePrintedShort},
        {"15 digits of the largest double overflow to another number", 64, "1.7976931348623157E+308",
         value("1.79769313486232E+308"), Outcome::DoublePrintedShort},
        {"the next double up", 64, "0.1", value("0.10000000000000002", As::Double), Outcome::OneUlpOff},
        {"-0 as 0", 64, "-0", value("0", As::Double), Outcome::WrongSignOfZero},
        {"another number", 64, "2.5", value("3.5", As::Double), Outcome::OtherValue},
        {"a text that is no number", 64, "2.5", value("** unknown **"), Outcome::NullOrPlaceholder},
        {"a FLOAT handed over widened to a double", 32, "0.10000000149011612", value("0.10000000149011612", As::Double),
         Outcome::Exact},
        {"a FLOAT printed as the float's shortest text", 32, "0.10000000149011612", value("0.1", As::Text),
         Outcome::Exact},
        {"2^24 + 1 is no float: the engine keeps 2^24", 32, "16777216", value("16777216", As::Double), Outcome::Exact},
        {"a FLOAT one float step away", 32, "0.10000000149011612", value("0.10000001", As::Text), Outcome::OneUlpOff},
        {"a FLOAT printed with 6 digits", 32, "0.10000000149011612", value("0.1", As::Double), Outcome::Exact},
        {"a FLOAT's largest value printed with 6 digits", 32, "3.4028234663852886E+38", value("3.40282E+38"),
         Outcome::DoublePrintedShort},
    };
    // The message prints the engine's and the reading's text but not how the layer handed the
    // value.
    for (const auto& c : cases)
        EXPECT_EQ(conformance::outcomeName(conformance::classifyBinary(c.engine, c.bits, c.reading)),
                  conformance::outcomeName(c.expected))
            << c.why << ": engine " << c.engine << ", got " << c.reading.text;
}

// classifyFind judges a lookup by found and rows: found is Exact even among 3 rows of the same
// value; not found is NotFound with 0 rows and OtherRowFound with any; an error reading is Error.
TEST(Outcome, ALookupIsJudgedByTheRowItFound)
{
    // Every lookup reading is the text 1.5; only found and rows vary between cases.
    const auto lookup = [](bool found, int rows) {
        Reading reading = value("1.5");
        reading.found = found;
        reading.rows = rows;
        return reading;
    };
    const struct {
        const char* why;
        Reading reading;
        Outcome expected;
    } cases[] = {
        {"its own row", lookup(true, 1), Outcome::Exact},
        {"its own row among others of the same value", lookup(true, 3), Outcome::Exact},
        {"no row: the bound value became another number", lookup(false, 0), Outcome::NotFound},
        {"another row only", lookup(false, 1), Outcome::OtherRowFound},
        {"the layer refused the bind", error("conversion error from string"), Outcome::Error},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conformance::outcomeName(conformance::classifyFind(c.reading)), conformance::outcomeName(c.expected))
            << c.why;
}

// Each Outcome's name must parse back through outcomeNamed to the same index, so no two classes
// share a name, and each must have a non-empty meaning; the ASSERT guards the dereference of named
// below.
TEST(Outcome, EveryClassHasOneNameAndSaysWhatAProgramSees)
{
    for (int i = 0; i < conformance::OutcomeCount; ++i) {
        const auto outcome = static_cast<Outcome>(i);
        const auto named = conformance::outcomeNamed(conformance::outcomeName(outcome));
        ASSERT_TRUE(named.has_value()) << conformance::outcomeName(outcome);
        EXPECT_EQ(static_cast<int>(*named), i) << conformance::outcomeName(outcome) << " names two classes";
        EXPECT_FALSE(conformance::outcomeMeaning(outcome).empty()) << conformance::outcomeName(outcome);
    }
}

}  // namespace
