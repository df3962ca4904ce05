// The conformance corpus: what the engine makes of a value and how the
// corpus writes it down for other drivers' tests.

#include "engine_fixture.h"

#include "roundtrip/corpus.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>

namespace {

using db::ColumnType;
using roundtrip::CorpusEntry;
using roundtrip::EdgeClass;

// Each case splits the engine's text into a signed integer coefficient and a power of ten without
// normalising it. "1.20" keeps its trailing zero as 120×10^-2, "-1.2E+10" becomes -12×10^9, and
// "0.000000000000" stays at exponent -12 instead of collapsing to 0×10^0.
TEST(Corpus, CoefficientAndExponentKeepTheEnginesTrailingZeros)
{
    const struct {
        const char* text;
        const char* coefficient;
        int exponent;
    } cases[] = {{"1.20", "120", -2},
                 {"-1.2E+10", "-12", 9},
                 {"0.000000000000", "0", -12},
                 {"-0", "-0", 0},
                 {"1E-6176", "1", -6176},
                 {"-1234.5678", "-12345678", -4},
                 {"9.999999999999999E+384", "9999999999999999", 369}};
    // "-0" keeps its sign in the coefficient. In the last case the sixteen digits become the
    // coefficient, and 384 - 15 = 369 becomes the exponent.
    for (const auto& c : cases) {
        const auto parts = roundtrip::coefficientAndExponent(c.text);
        ASSERT_TRUE(parts) << c.text;
        EXPECT_EQ(parts->first, c.coefficient) << c.text;
        EXPECT_EQ(parts->second, c.exponent) << c.text;
    }
    // NaN, the infinities, signalling NaN and the empty string have no coefficient, so the result
    // is empty rather than a pair.
    for (const char* special : {"NaN", "-Infinity", "sNaN", ""})
        EXPECT_FALSE(roundtrip::coefficientAndExponent(special)) << special;
}

// The output follows C's %a notation. 12 is 1.5×2^3, so it is written "0x1.8p+3". Negative zero
// keeps its sign. The smallest subnormal, 5e-324, keeps the fixed -1022 exponent with a 1 in the
// last of thirteen hex fraction digits. Infinities are written as words rather than C's "inf".
TEST(Corpus, HexadecimalDoublesAsCWritesThem)
{
    EXPECT_EQ(roundtrip::hexDouble(12), "0x1.8p+3");
    EXPECT_EQ(roundtrip::hexDouble(-0.0), "-0x0p+0");
    EXPECT_EQ(roundtrip::hexDouble(5e-324), "0x0.0000000000001p-1022");
    EXPECT_EQ(roundtrip::hexDouble(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(Corpus, WritesCsvAndJsonLines)
{
    // The fifth initializer is the engine error, which is empty for a stored value; the writers
    // move it to the last column. 1.23455 lies exactly halfway at scale 4, and the engine stores
    // 1.2346, which is coefficient 12346 at exponent -4.
    CorpusEntry stored{
        "NUMERIC(16,4)", "1.23455", EdgeClass::TieAtScale, "1.2346", "", "1.2346", "0x1.3c0ebedfa43fep+0", "12346", -4};
    // A refused value carries only its error: its other texts are empty and its exponent is
    // absent.
    CorpusEntry refused{
        "NUMERIC(16,4)", "1E20", EdgeClass::Largest, "", "arithmetic exception, numeric \"overflow\"", "", "", "",
        std::nullopt};
    std::ostringstream csv, json;
    roundtrip::CorpusWriter csvWriter(roundtrip::CorpusFormat::Csv, csv),
        jsonWriter(roundtrip::CorpusFormat::JsonLines, json);
    for (const CorpusEntry* e : {&stored, &refused}) {
        csvWriter.add(*e);
        jsonWriter.add(*e);
    }
    // The CSV has a header row and CRLF line ends. Only fields holding a comma or a quote are
    // quoted, and inner quotes are doubled. Each missing value is an empty field, including the
    // trailing empty error of the stored row.
    EXPECT_EQ(csv.str(),
              "column_type,literal,edge,engine_text,double,double_hex,coefficient,exponent,engine_error\r\n"
              "\"NUMERIC(16,4)\",1.23455,tie,1.2346,1.2346,0x1.3c0ebedfa43fep+0,12346,-4,\r\n"
              "\"NUMERIC(16,4)\",1E20,largest,,,,,,\"arithmetic exception, numeric \"\"overflow\"\"\"\r\n");
    // JSON Lines puts one object on each LF-ended line. Every value is a string except the
    // exponent, which is a number. Each missing value is null rather than an empty string.
    EXPECT_EQ(json.str(),
              "{\"column_type\":\"NUMERIC(16,4)\",\"literal\":\"1.23455\",\"edge\":\"tie\",\"engine_text\":\"1.2346\","
              "\"double\":\"1.2346\",\"double_hex\":\"0x1.3c0ebedfa43fep+0\",\"coefficient\":\"12346\",\"exponent\":-4,"
              "\"engine_error\":null}\n"
              "{\"column_type\":\"NUMERIC(16,4)\",\"literal\":\"1E20\",\"edge\":\"largest\",\"engine_text\":null,"
              "\"double\":null,\"double_hex\":null,\"coefficient\":null,\"exponent\":null,"
              "\"engine_error\":\"arithmetic exception, numeric \\\"overflow\\\"\"}\n");
    // The format is chosen by the file name's extension; a directory in the path does not change
    // it.
    EXPECT_EQ(roundtrip::corpusFormatOf("out/corpus.jsonl"), roundtrip::CorpusFormat::JsonLines);
    EXPECT_EQ(roundtrip::corpusFormatOf("corpus.csv"), roundtrip::CorpusFormat::Csv);
}

// Two generators built with the same seed must yield the same texts in the same order. Across 500
// draws they must produce ten distinct edge classes for DECFLOAT(34) and seven for NUMERIC(16,4).
TEST(EdgeValues, TheSameSeedGivesTheSameValuesAndEveryEdgeComes)
{
    for (const ColumnType type : {ColumnType::decFloat(34), ColumnType::numeric(16, 4)}) {
        roundtrip::EdgeValues a(type, 42), b(type, 42);
        std::set<EdgeClass> seen;
        for (int i = 0; i < 500; ++i) {
            const auto v = a.next();
            EXPECT_EQ(v.text, b.next().text);
            seen.insert(v.edge);
        }
        EXPECT_EQ(seen.size(), type.isDecFloat() ? 10u : 7u) << type.name();
    }
}

class CorpusOnEngine : public testing_db::EngineTest { };

TEST_F(CorpusOnEngine, EachValueIsWhatTheEngineMakesOfIt)
{
    // Finds the corpus column whose SQL type text matches exactly. An unknown type throws
    // invalid_argument, so the case fails loudly instead of falling back to some other column.
    const auto column = [](const char* type) {
        for (const auto& c : roundtrip::corpusColumns())
            if (c.sqlType == type)
                return c;
        throw std::invalid_argument(type);
    };
    // DECFLOAT(16) cuts the long literal to 16 significant digits. 1.20 shortens to 1.2, 1.8E+308
    // overflows the double to Infinity, and -1E-400 underflows to -0. In NUMERIC(25,15) the
    // sixteenth decimal is a 5 that rounds up and carries through every nine, giving 10000000000
    // with 15 zero decimals.
    const struct {
        const char* type;
        const char* literal;
        const char* engineText;  // empty: refused
        const char* shortest;
    } cases[] = {
        {"DECFLOAT(16)", "-4302.5157082169034765684045851230621337890625", "-4302.515708216903", "-4302.515708216903"},
        {"DECFLOAT(34)", "1.20", "1.20", "1.2"},
        {"DECFLOAT(34)", "1.8E+308", "1.8E+308", "Infinity"},
        {"DECFLOAT(34)", "-1E-400", "-1E-400", "-0"},
        {"NUMERIC(16,4)", "1.23455", "1.2346", "1.2346"},
        {"NUMERIC(16,4)", "1E20", "", ""},
        {"NUMERIC(25,15)", "9999999999.9999999999999995", "10000000000.000000000000000", "1E+10"},
    };
    for (const auto& c : cases) {
        roundtrip::CorpusConverter converter(connection, column(c.type));
        const CorpusEntry entry = converter.convert({c.literal, EdgeClass::Ordinary});
        EXPECT_EQ(entry.engineText, c.engineText) << c.type << " " << c.literal << ": " << entry.engineError;
        EXPECT_EQ(entry.shortest, c.shortest) << c.type << " " << c.literal;
        // A conversion yields either engine text or an error, never both and never neither.
        EXPECT_EQ(entry.engineError.empty(), *c.engineText != 0) << c.type << " " << c.literal;
    }
    int entries = 0;
    // The callback runs once per entry and returns false on the 30th. The count staying at 30
    // shows that no entry is produced after the stop.
    roundtrip::buildCorpus(connection, 20, 7, [&](const CorpusEntry&) { return ++entries < 30; });
    EXPECT_EQ(entries, 30) << "it stops when asked";
}

// Each entry names its column's type as the engine types' table names it,
// and carries that type: a DECIMAL is converted as a DECIMAL and written
// down as one, never as the NUMERIC of the same digits.
TEST_F(CorpusOnEngine, EntriesNameTheTypeTheyWereConvertedAs)
{
    // Collects the type names reached, so that a DECIMAL and a NUMERIC of the same digits must
    // both show up as distinct names.
    std::set<std::string> names;
    for (const roundtrip::CorpusColumn& column : roundtrip::corpusColumns()) {
        roundtrip::CorpusConverter converter(connection, column);
        const CorpusEntry entry = converter.convert({"1.5", EdgeClass::Ordinary});
        SCOPED_TRACE(column.sqlType);
        EXPECT_EQ(entry.columnType, column.sqlType);
        EXPECT_EQ(entry.type, column.type);
        // ofName must parse the written name back to the same type, so a reader of the corpus
        // recovers the column type from the text alone.
        EXPECT_EQ(ColumnType::ofName(entry.columnType), entry.type);
        names.insert(entry.columnType);
    }
    for (const char* declared : {"DECIMAL(16,4)", "NUMERIC(16,4)", "DECIMAL(22,12)", "NUMERIC(25,15)"}) {
        EXPECT_EQ(names.count(declared), 1u) << declared;
    }
}

}  // namespace
