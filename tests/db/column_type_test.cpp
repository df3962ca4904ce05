// Column types: what each engine type and each declared type is to the
// bench, from the system tables' codes, from a message's, and from a real
// table the engine describes.

#include "engine_fixture.h"

#include "db/column_type.h"
#include "db/message_layout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

namespace {

using db::ColumnType;
using db::DataType;
using Kind = ColumnType::Kind;

// Every property expectType checks, in the order a brace initializer lists them; name is the exact
// text name() must return, such as "type 28" for a code with no mapped type.
struct Expected {
    Kind kind;
    int width;
    int precision;
    int scale;
    // How many decimal digits the type holds: the declared precision when there is one, else the
    // storage's digits (NUMERIC(18,2) with precision 0 in 8 bytes gives 18), and 0 for binary
    // floats, text and other kinds.
    int digitLimit;
    const char* name;
    DataType field;
};

// Compares the seven properties one at a time rather than whole objects, so a failure names the
// property that differs; callers add SCOPED_TRACE to name the case.
void expectType(const ColumnType& type, const Expected& e)
{
    EXPECT_EQ(type.kind(), e.kind);
    EXPECT_EQ(type.width(), e.width);
    EXPECT_EQ(type.precision(), e.precision);
    EXPECT_EQ(type.scale(), e.scale);
    EXPECT_EQ(type.digitLimit(), e.digitLimit);
    EXPECT_EQ(type.name(), e.name);
    EXPECT_EQ(type.fieldType(), e.field);
}

// RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_PRECISION, RDB$FIELD_SCALE as
// the engine keeps them for a declared type, and the SQL_* code a message
// gives a column of that type.
struct CodesCase {
    // Spliced as written into CREATE TABLE by the table test, so it must be DDL the engine
    // accepts.
    const char* declared;
    // Scale is negative as the engine stores it, -2 for two decimal places, while the expected
    // ColumnType::scale() is the positive 2.
    long type, subType, precision, scale;
    // Passed to ofMessageCodes with subType and scale but never precision, which a message does
    // not carry.
    unsigned messageCode;
    Expected expected;
    // Differs from expected.digitLimit wherever the declared precision is below the storage's:
    // DECIMAL(4,2) lives in 4 bytes, so its message column holds 9 digits, not 4.
    int storageDigits;  // what a message's column of the type holds: no declared precision
};

// Shared by three tests, and the table test names its columns C0, C1 and so on in this order.
// Width is storage bytes; Kind::Integer appears only for subtype 0 and scale 0. A scaled type in
// up to 8 bytes maps to BCD and any 16-byte number to FMTBcd, while scale 0 in up to 8 bytes gives
// Largeint, even for NUMERIC(18,0). Code 28 has no mapped type, so it keeps its number as its name
// and width 0.
const CodesCase codesCases[] = {
    {"SMALLINT", 7, 0, 0, 0, SQL_SHORT, {Kind::Integer, 2, 0, 0, 4, "SMALLINT", DataType::Largeint}, 4},
    {"INTEGER", 8, 0, 0, 0, SQL_LONG, {Kind::Integer, 4, 0, 0, 9, "INTEGER", DataType::Largeint}, 9},
    {"BIGINT", 16, 0, 0, 0, SQL_INT64, {Kind::Integer, 8, 0, 0, 18, "BIGINT", DataType::Largeint}, 18},
    {"INT128", 26, 0, 0, 0, SQL_INT128, {Kind::Integer, 16, 0, 0, 38, "INT128", DataType::FMTBcd}, 38},
    {"NUMERIC(4,2)", 7, 1, 4, -2, SQL_SHORT, {Kind::Numeric, 2, 4, 2, 4, "NUMERIC(4,2)", DataType::BCD}, 4},
    {"DECIMAL(4,2)", 8, 2, 4, -2, SQL_LONG, {Kind::Decimal, 4, 4, 2, 4, "DECIMAL(4,2)", DataType::BCD}, 9},
    {"NUMERIC(16,4)", 16, 1, 16, -4, SQL_INT64, {Kind::Numeric, 8, 16, 4, 16, "NUMERIC(16,4)", DataType::BCD}, 18},
    {"DECIMAL(16,4)", 16, 2, 16, -4, SQL_INT64, {Kind::Decimal, 8, 16, 4, 16, "DECIMAL(16,4)", DataType::BCD}, 18},
    {"NUMERIC(18,0)", 16, 1, 18, 0, SQL_INT64, {Kind::Numeric, 8, 18, 0, 18, "NUMERIC(18,0)", DataType::Largeint}, 18},
    {"NUMERIC(25,15)",
     26,
     1,
     25,
     -15,
     SQL_INT128,
     {Kind::Numeric, 16, 25, 15, 25, "NUMERIC(25,15)", DataType::FMTBcd},
     38},
    {"DECIMAL(22,12)",
     26,
     2,
     22,
     -12,
     SQL_INT128,
     {Kind::Decimal, 16, 22, 12, 22, "DECIMAL(22,12)", DataType::FMTBcd},
     38},
    // no declared precision (a dialect 1 table, a domain made by hand): the storage's digits
    {"NUMERIC(18,2)", 16, 0, 0, -2, SQL_INT64, {Kind::Numeric, 8, 0, 2, 18, "NUMERIC(18,2)", DataType::BCD}, 18},
    {"NUMERIC(38,4)", 26, 1, 0, -4, SQL_INT128, {Kind::Numeric, 16, 0, 4, 38, "NUMERIC(38,4)", DataType::FMTBcd}, 38},
    {"DECFLOAT(16)", 24, 0, 16, 0, SQL_DEC16, {Kind::DecFloat, 8, 16, 0, 16, "DECFLOAT(16)", DataType::Float}, 16},
    {"DECFLOAT(34)", 25, 0, 34, 0, SQL_DEC34, {Kind::DecFloat, 16, 34, 0, 34, "DECFLOAT(34)", DataType::Float}, 34},
    {"DOUBLE PRECISION", 27, 0, 0, 0, SQL_DOUBLE, {Kind::Float, 8, 0, 0, 0, "DOUBLE PRECISION", DataType::Float}, 0},
    {"FLOAT", 10, 0, 0, 0, SQL_FLOAT, {Kind::Float, 4, 0, 0, 0, "FLOAT", DataType::Float}, 0},
    {"VARCHAR(10)", 37, 0, 0, 0, SQL_VARYING, {Kind::Text, 0, 0, 0, 0, "VARCHAR", DataType::String}, 0},
    {"CHAR(3)", 14, 0, 0, 0, SQL_TEXT, {Kind::Text, 0, 0, 0, 0, "CHAR", DataType::String}, 0},
    {"DATE", 12, 0, 0, 0, SQL_TYPE_DATE, {Kind::Date, 4, 0, 0, 0, "DATE", DataType::Date}, 0},
    {"TIME", 13, 0, 0, 0, SQL_TYPE_TIME, {Kind::Other, 4, 0, 0, 0, "TIME", DataType::Unknown}, 0},
    {"TIMESTAMP", 35, 0, 0, 0, SQL_TIMESTAMP, {Kind::Other, 8, 0, 0, 0, "TIMESTAMP", DataType::Unknown}, 0},
    {"BOOLEAN", 23, 0, 0, 0, SQL_BOOLEAN, {Kind::Other, 1, 0, 0, 0, "BOOLEAN", DataType::Unknown}, 0},
    {"BLOB", 261, 0, 0, 0, SQL_BLOB, {Kind::Other, 8, 0, 0, 0, "BLOB", DataType::Unknown}, 0},
    {"TIME WITH TIME ZONE", 28, 0, 0, 0, SQL_TIME_TZ, {Kind::Other, 0, 0, 0, 0, "type 28", DataType::Unknown}, 0},
};

// The system codes alone must give the full type, its name rebuilt from precision and scale: 16,
// 1, 16, -4 gives NUMERIC(16,4).
TEST(ColumnType, FromTheSystemTablesCodes)
{
    for (const CodesCase& c : codesCases) {
        SCOPED_TRACE(c.declared);
        expectType(ColumnType::ofSystemCodes(c.type, c.subType, c.precision, c.scale), c.expected);
    }
}

// A message has no precision, so only what the storage decides is compared with the system codes'
// result, and digitLimit must be the storage's digits. subType and scale are narrowed because
// ofMessageCodes takes ints.
TEST(ColumnType, FromAMessagesCodesTheStorageGivesTheDigits)
{
    for (const CodesCase& c : codesCases) {
        SCOPED_TRACE(c.declared);
        const ColumnType type
            = ColumnType::ofMessageCodes(c.messageCode, static_cast<int>(c.subType), static_cast<int>(c.scale));
        const ColumnType described = ColumnType::ofSystemCodes(c.type, c.subType, c.precision, c.scale);
        EXPECT_EQ(type.kind(), described.kind());
        EXPECT_EQ(type.width(), described.width());
        EXPECT_EQ(type.scale(), described.scale());
        EXPECT_EQ(type.fieldType(), described.fieldType());
        EXPECT_EQ(type.digitLimit(), c.storageDigits);
    }
}

// BIGINT counts as a scaled integer at scale 0; NUMERIC(16,4) fits int64 yet is no int64 integer
// because of its scale; INT128 is a scaled integer too wide for int64; DECFLOAT and VARCHAR are
// none of the three.
TEST(ColumnType, WhatAFieldOfEachKindMayHold)
{
    const struct {
        ColumnType type;
        bool scaledInteger, fitsInt64, int64Integer;
    } cases[] = {
        {ColumnType::ofSystemCodes(16, 0, 0, 0), true, true, true},  // BIGINT
        {ColumnType::ofSystemCodes(16, 1, 16, -4), true, true, false},  // NUMERIC(16,4)
        {ColumnType::ofSystemCodes(26, 0, 0, 0), true, false, false},  // INT128
        {ColumnType::ofSystemCodes(25, 0, 34, 0), false, false, false},  // DECFLOAT(34)
        {ColumnType::ofSystemCodes(37, 0, 0, 0), false, false, false},  // VARCHAR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name());
        EXPECT_EQ(c.type.isScaledInteger(), c.scaledInteger);
        EXPECT_EQ(c.type.fitsInt64(), c.fitsInt64);
        EXPECT_EQ(c.type.isInt64Integer(), c.int64Integer);
    }
}

// The makers choose the storage from the precision alone; the cases pin its boundaries: 4 digits
// in 2 bytes, 5 and 9 in 4, 16 and 18 in 8, 19 and 38 in 16. decimal(4,2) shows the engine's rule
// that a DECIMAL gets at least 4 bytes. decFloat(7) rounds up to 16 digits.
TEST(ColumnType, DeclaredInAScriptGetsTheStorageTheEngineChooses)
{
    const struct {
        ColumnType type;
        Expected expected;
    } cases[] = {
        {ColumnType::numeric(4, 2), {Kind::Numeric, 2, 4, 2, 4, "NUMERIC(4,2)", DataType::BCD}},
        {ColumnType::numeric(5, 0), {Kind::Numeric, 4, 5, 0, 5, "NUMERIC(5,0)", DataType::Largeint}},
        {ColumnType::numeric(16, 4), {Kind::Numeric, 8, 16, 4, 16, "NUMERIC(16,4)", DataType::BCD}},
        {ColumnType::numeric(18, 18), {Kind::Numeric, 8, 18, 18, 18, "NUMERIC(18,18)", DataType::BCD}},
        {ColumnType::numeric(19, 4), {Kind::Numeric, 16, 19, 4, 19, "NUMERIC(19,4)", DataType::FMTBcd}},
        {ColumnType::numeric(38, 10), {Kind::Numeric, 16, 38, 10, 38, "NUMERIC(38,10)", DataType::FMTBcd}},
        // DECIMAL stays DECIMAL, in the same storage as NUMERIC
        // ... but never in a SMALLINT: the engine gives a DECIMAL at least an INTEGER
        {ColumnType::decimal(4, 2), {Kind::Decimal, 4, 4, 2, 4, "DECIMAL(4,2)", DataType::BCD}},
        {ColumnType::decimal(9, 0), {Kind::Decimal, 4, 9, 0, 9, "DECIMAL(9,0)", DataType::Largeint}},
        {ColumnType::decimal(16, 4), {Kind::Decimal, 8, 16, 4, 16, "DECIMAL(16,4)", DataType::BCD}},
        {ColumnType::decimal(22, 12), {Kind::Decimal, 16, 22, 12, 22, "DECIMAL(22,12)", DataType::FMTBcd}},
        {ColumnType::decFloat(16), {Kind::DecFloat, 8, 16, 0, 16, "DECFLOAT(16)", DataType::Float}},
        {ColumnType::decFloat(7), {Kind::DecFloat, 8, 16, 0, 16, "DECFLOAT(16)", DataType::Float}},
        {ColumnType::decFloat(34), {Kind::DecFloat, 16, 34, 0, 34, "DECFLOAT(34)", DataType::Float}},
    };
    for (const auto& c : cases) {
        // The trace uses the expected name, since the made type's name is one of the things under
        // test.
        SCOPED_TRACE(c.expected.name);
        expectType(c.type, c.expected);
    }
}

// What a caller that names its types in text (a corpus, a matrix of
// drivers) gets back: the same type as the makers give, or nothing.
TEST(ColumnType, ReadFromTheNameAScriptDeclaresItWith)
{
    // ofName reads keywords in any case; a bare DECFLOAT means 34 digits, Numeric(18) has scale 0,
    // and DECFLOAT(7) becomes 16. The text must match exactly: a trailing space or a missing
    // parenthesis is refused. A scale above the precision, a precision of 0 or over 38, and a
    // DECFLOAT beyond 34 digits or with a scale are refused too.
    const struct {
        const char* text;
        std::optional<ColumnType> expected;
    } cases[] = {
        {"DECFLOAT(34)", ColumnType::decFloat(34)},
        {"decfloat(16)", ColumnType::decFloat(16)},
        {"DECFLOAT(7)", ColumnType::decFloat(16)},
        {"DECFLOAT", ColumnType::decFloat(34)},
        {"NUMERIC(18,4)", ColumnType::numeric(18, 4)},
        {"Numeric(18)", ColumnType::numeric(18, 0)},
        {"DECIMAL(9,2)", ColumnType::decimal(9, 2)},
        {"DECIMAL(38,38)", ColumnType::decimal(38, 38)},
        {"DOUBLE PRECISION", ColumnType::ofSystemCodes(27, 0, 0, 0)},
        {"FLOAT", ColumnType::ofSystemCodes(10, 0, 0, 0)},
        {"BIGINT", ColumnType::ofSystemCodes(16, 0, 0, 0)},
        {"INT128", ColumnType::ofSystemCodes(26, 0, 0, 0)},
        // no type of the engine's, or digits no storage holds
        {"NUMERIC(39,2)", std::nullopt},
        {"NUMERIC(4,5)", std::nullopt},
        {"NUMERIC(0)", std::nullopt},
        {"NUMERIC(16,4", std::nullopt},
        {"NUMERIC(16,4) ", std::nullopt},
        {"NUMERIC(,4)", std::nullopt},
        {"DECFLOAT(35)", std::nullopt},
        {"DECFLOAT(16,2)", std::nullopt},
        {"NUMBER(16,4)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColumnType::ofName(c.text), c.expected);
    }
}

// A round trip: whatever name() writes, ofName must read back as an equal type, for made types and
// for ones built from system codes such as INTEGER from code 8.
TEST(ColumnType, ItsNameReadsBackAsItself)
{
    for (const ColumnType& type : {ColumnType::decFloat(16), ColumnType::decFloat(34), ColumnType::numeric(4, 2),
                                   ColumnType::numeric(25, 15), ColumnType::decimal(16, 4), ColumnType::decimal(38, 0),
                                   ColumnType::ofSystemCodes(27, 0, 0, 0), ColumnType::ofSystemCodes(8, 0, 0, 0)}) {
        SCOPED_TRACE(type.name());
        EXPECT_EQ(ColumnType::ofName(type.name()), type);
    }
}

// A matrix of drivers names each column with the storage that holds it,
// where that is not already the name.
TEST(ColumnType, NamedWithItsStorage)
{
    // storageName gives the integer type that holds a NUMERIC or DECIMAL and otherwise the name
    // itself. nameWithStorage adds it in parentheses only when it differs, so DECIMAL(4,2) shows
    // INTEGER while BIGINT stays BIGINT.
    const struct {
        ColumnType type;
        const char* storage;
        const char* withStorage;
    } cases[] = {
        {ColumnType::numeric(25, 15), "INT128", "NUMERIC(25,15) (INT128)"},
        {ColumnType::numeric(16, 4), "BIGINT", "NUMERIC(16,4) (BIGINT)"},
        {ColumnType::decimal(9, 2), "INTEGER", "DECIMAL(9,2) (INTEGER)"},
        {ColumnType::numeric(4, 2), "SMALLINT", "NUMERIC(4,2) (SMALLINT)"},
        {ColumnType::decimal(4, 2), "INTEGER", "DECIMAL(4,2) (INTEGER)"},
        {ColumnType::decFloat(34), "DECFLOAT(34)", "DECFLOAT(34)"},
        {ColumnType::ofSystemCodes(27, 0, 0, 0), "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {ColumnType::ofSystemCodes(16, 0, 0, 0), "BIGINT", "BIGINT"},
        {ColumnType::ofSystemCodes(28, 0, 0, 0), "type 28", "type 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withStorage);
        EXPECT_EQ(c.type.storageName(), c.storage);
        EXPECT_EQ(c.type.nameWithStorage(), c.withStorage);
    }
}

// The exponents of DECFLOAT's largest and smallest subnormal values, which
// the engine must take and which one step further it must refuse.
TEST(ColumnType, DecFloatsExponentLimits)
{
    // Types other than DECFLOAT report 0 for both exponents.
    const struct {
        ColumnType type;
        int largest, smallest;
    } cases[] = {
        {ColumnType::decFloat(16), 384, -398},
        {ColumnType::decFloat(34), 6144, -6176},
        {ColumnType::numeric(16, 4), 0, 0},
        {ColumnType::ofSystemCodes(27, 0, 0, 0), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name());
        EXPECT_EQ(c.type.largestExponent(), c.largest);
        EXPECT_EQ(c.type.smallestExponent(), c.smallest);
    }
}

TEST(ColumnType, NoColumnHasNoName)
{
    // A default ColumnType has an empty name, Kind::Other and all sizes 0.
    expectType(ColumnType(), {Kind::Other, 0, 0, 0, 0, "", DataType::Unknown});
    // It must still compare unequal to a type built from code 0, which carries a name of its own.
    EXPECT_NE(ColumnType(), ColumnType::ofSystemCodes(0, 0, 0, 0));  // "type 0": a column of an unknown type
}

// The engine's own description of a table declared with every type: the
// two codes of each type agree with what the engine says of it.
class ColumnTypeOfATable : public testing_db::EngineTest { };

// Builds one column for each row of codesCases and reads both the engine's table description and
// the open query's message. It checks each against the row and against each other.
TEST_F(ColumnTypeOfATable, TheDescriptionAndTheMessageAgree)
{
    std::string script = "CREATE TABLE ALLTYPES (ID BIGINT NOT NULL PRIMARY KEY";
    for (size_t i = 0; i < std::size(codesCases); ++i)
        script += ", C" + std::to_string(i) + " " + codesCases[i].declared;
    // exec runs the DDL through the fixture; the closing parenthesis is added only here.
    exec(script + ")");
    db::Query all("AllTypes");
    all.setConnection(&connection);
    all.setSql("SELECT * FROM ALLTYPES");
    all.open();
    const auto& message = all.rowLayout().columns();
    for (size_t i = 0; i < std::size(codesCases); ++i) {
        const CodesCase& c = codesCases[i];
        SCOPED_TRACE(c.declared);
        const std::string name = "C" + std::to_string(i);
        const ColumnType described = all.tableDescription().type(name);
        EXPECT_EQ(described.name(), c.expected.name);
        EXPECT_EQ(described.kind(), c.expected.kind);
        EXPECT_EQ(described.width(), c.expected.width);
        EXPECT_EQ(described.scale(), c.expected.scale);
        // digitLimit is compared only where isNumericOrDecimal holds.
        if (described.isNumericOrDecimal()) {
            EXPECT_EQ(described.digitLimit(), c.expected.digitLimit);
        }
        // The message column is found by name rather than by i, because SELECT * puts ID first, so
        // Ci is not at index i.
        const ColumnType sent = ColumnType::ofColumn(message.at(static_cast<size_t>(all.rowLayout().indexOf(name))));
        EXPECT_EQ(sent.kind(), described.kind());
        EXPECT_EQ(sent.width(), described.width());
        EXPECT_EQ(sent.scale(), described.scale());
        EXPECT_EQ(sent.fieldType(), described.fieldType());
    }
}

}  // namespace

namespace {

// Declared in a script as the bench names it, the engine describes the
// same type back: the storage the makers choose is the engine's, and a
// DECIMAL is no NUMERIC.
TEST_F(ColumnTypeOfATable, ADeclaredTypeIsWhatTheEngineDescribes)
{
    // Names built from makers and from ofName become the DDL. Dereferencing ofName's optional
    // relies on both texts being accepted, as the earlier test checks.
    const ColumnType declared[] = {
        ColumnType::decFloat(16),     ColumnType::decFloat(34),    ColumnType::numeric(4, 2),
        ColumnType::decimal(4, 2),    ColumnType::decimal(1, 0),   ColumnType::numeric(9, 0),
        ColumnType::decimal(9, 3),    ColumnType::numeric(16, 4),  ColumnType::decimal(16, 4),
        ColumnType::numeric(18, 18),  ColumnType::numeric(19, 4),  ColumnType::decimal(22, 12),
        ColumnType::numeric(25, 15),  ColumnType::decimal(38, 10), *ColumnType::ofName("DOUBLE PRECISION"),
        *ColumnType::ofName("FLOAT"),
    };
    std::string script = "CREATE TABLE DECLARED (ID BIGINT NOT NULL PRIMARY KEY";
    for (size_t i = 0; i < std::size(declared); ++i)
        script += ", C" + std::to_string(i) + " " + declared[i].name();
    exec(script + ")");
    // The description is read straight from the connection by table name, with no query open.
    const db::TableDescription table = db::TableDescription::read(connection, "DECLARED");
    for (size_t i = 0; i < std::size(declared); ++i) {
        SCOPED_TRACE(declared[i].name());
        EXPECT_EQ(table.type("C" + std::to_string(i)), declared[i]);
        // The name is compared on its own as well, so a failure shows the two texts and not only
        // an inequality.
        EXPECT_EQ(table.type("C" + std::to_string(i)).name(), declared[i].name());
    }
}

// A column of each declared type, read from a real table, gets the field
// its type calls for, and a value with every digit the column holds comes
// back through that field as it was typed.
TEST_F(ColumnTypeOfATable, EachTypeGetsAFieldOfItsKindThatKeepsItsDigits)
{
    using numeric::FieldKind;
    // Marks the precision of a column that gets no numeric field, and stands in for it when
    // numeric() returns null.
    constexpr int NotNumeric = -1;
    const struct {
        const char* declared;
        DataType field;  // Unknown: the query makes none
        FieldKind kind;
        // BCD fields report 18, FMTBcd 38, and every Float field 15, DECFLOAT(34) included;
        // Largeint columns get no numeric field.
        int precision;  // a new numeric field's; NotNumeric: no numeric field
        const char* typed;  // the most digits the column holds
        const char* shown;  // what the field shows of it once stored and read again
    } cases[] = {
        {"SMALLINT", DataType::Largeint, FieldKind::None, NotNumeric, "-32768", "-32768"},
        {"BIGINT", DataType::Largeint, FieldKind::None, NotNumeric, "9223372036854775807", "9223372036854775807"},
        {"NUMERIC(18,0)", DataType::Largeint, FieldKind::None, NotNumeric, "-999999999999999999",
         "-999999999999999999"},
        {"INT128", DataType::FMTBcd, FieldKind::FmtBcd, 38, "99999999999999999999999999999999999999",
         "99999999999999999999999999999999999999"},
        {"NUMERIC(4,2)", DataType::BCD, FieldKind::Bcd, 18, "-99.99", "-99.99"},
        {"DECIMAL(9,3)", DataType::BCD, FieldKind::Bcd, 18, "999999.999", "999999.999"},
        {"NUMERIC(16,4)", DataType::BCD, FieldKind::Bcd, 18, "999999999999.9999", "999999999999.9999"},
        {"DECIMAL(16,4)", DataType::BCD, FieldKind::Bcd, 18, "-999999999999.9999", "-999999999999.9999"},
        {"NUMERIC(25,15)", DataType::FMTBcd, FieldKind::FmtBcd, 38, "9999999999.999999999999999",
         "9999999999.999999999999999"},
        {"DECIMAL(38,10)", DataType::FMTBcd, FieldKind::FmtBcd, 38, "-9999999999999999999999999999.9999999999",
         "-9999999999999999999999999999.9999999999"},
        {"DECFLOAT(16)", DataType::Float, FieldKind::Float, 15, "12345678.9012345", "12345678.9012345"},
        {"DECFLOAT(34)", DataType::Float, FieldKind::Float, 15, "-0.000123456789012345", "-0.000123456789012345"},
        {"DOUBLE PRECISION", DataType::Float, FieldKind::Float, 15, "1234.5678", "1234.5678"},
        {"FLOAT", DataType::Float, FieldKind::Float, 15, "0.5", "0.5"},
        {"VARCHAR(10)", DataType::String, FieldKind::None, NotNumeric, "abcdefghij", "abcdefghij"},
        {"DATE", DataType::Date, FieldKind::None, NotNumeric, "2024-02-29", "2024-02-29"},
        {"TIME", DataType::Unknown, FieldKind::None, NotNumeric, nullptr, nullptr},
        {"BOOLEAN", DataType::Unknown, FieldKind::None, NotNumeric, nullptr, nullptr},
    };
    std::string script = "CREATE TABLE KINDS (ID BIGINT NOT NULL PRIMARY KEY";
    for (size_t i = 0; i < std::size(cases); ++i)
        script += ", C" + std::to_string(i) + " " + cases[i].declared;
    exec(script + ")");

    // Opens the table, appends one row and fills each column with its largest or longest value,
    // such as -32768 for SMALLINT or 38 nines for INT128, so a lost digit shows up.
    db::Query kinds("Kinds");
    kinds.setConnection(&connection);
    kinds.setSql("SELECT * FROM KINDS");
    kinds.open();
    kinds.append();
    kinds.fieldByName("ID").setText("1");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.declared);
        db::Field* field = kinds.findField("C" + std::to_string(i));
        // TIME and BOOLEAN must get no field at all, and skipping them keeps their null typed text
        // away from setText.
        if (c.field == DataType::Unknown) {
            EXPECT_EQ(field, nullptr);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->dataType(), c.field);
        const db::NumericField* numericField = field->numeric();
        EXPECT_EQ(numericField ? numericField->kind() : FieldKind::None, c.kind);
        EXPECT_EQ(numericField ? numericField->precision() : NotNumeric, c.precision);
        field->setText(c.typed);
    }
    kinds.post();

    // Closing and reopening rereads the table, so what is checked comes from the stored row rather
    // than from the row just posted.
    kinds.close();
    kinds.open();
    kinds.first();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.declared);
        // Columns without a field are skipped; both displayText and editText must give back the
        // typed text unchanged, even -0.000123456789012345 through a 15-digit Float field.
        if (db::Field* field = kinds.findField("C" + std::to_string(i))) {
            EXPECT_EQ(field->displayText(), c.shown);
            EXPECT_EQ(field->editText(), c.shown);
        }
    }
}

}  // namespace
