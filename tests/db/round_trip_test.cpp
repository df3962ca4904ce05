/*
 * Checks that values entered through the query's fields reach the table and read back as the
 * engine keeps them. Each test opens the fixture's query on INVITEMS, appends or edits, and posts.
 * It then compares the engine's own text from scalar with what the field returns after a refresh
 * or a fresh openQuery. Further tests cover exponent text against the engine's CAST, DECFLOAT
 * digits beyond a double, NULL against zero, ids from the sequence, and text and date columns.
 */
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

using testing_db::EngineTest;

// stored carries the column's full scale, e.g. "0" typed into ITEMDECIMAL8 reads back
// "0.000000000000".
struct ExactCase {
    const char* column;
    const char* typed;  // what the user types ('.' locale)
    const char* stored;  // the engine's text afterwards
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.column << " " << c.typed; }

class ExactRoundTrip : public EngineTest, public ::testing::WithParamInterface<ExactCase> { };

// Checks both ends: scalar reads the engine's text after the post, and a fresh openQuery reads the
// row again through the field, so neither writing nor reading may drop digits.
TEST_P(ExactRoundTrip, TypedTextIsStoredAndReadBackExactly)
{
    const ExactCase& c = GetParam();
    openQuery();
    query.append();
    query.fieldByName(c.column).setText(c.typed);
    query.post();
    // The id is read from the field after the post, since the append left it to the sequence.
    const std::string id = std::to_string(fields.INVITEMSID->asInt64());
    EXPECT_EQ(scalar(std::string("SELECT ") + c.column + " FROM INVITEMS WHERE INVITEMSID = " + id), c.stored);
    query.close();
    openQuery();
    // The cast holds only because every column in the cases is a scaled decimal or numeric one.
    auto& field = static_cast<db::DecimalField&>(query.fieldByName(c.column));
    EXPECT_EQ(field.asDecimal().toString(), c.stored);
}

// Rounding happens once at the column's scale: "1.602176634E-14" into ITEMNUMERIC8 moves the point
// to 0.00000000000001602..., which rounds at the fifteenth place to 0.000000000000016. Columns
// repeat, so each instance name adds the case's index.
INSTANTIATE_TEST_SUITE_P(
    Columns, ExactRoundTrip,
    ::testing::Values(ExactCase{"ITEMNUMERIC8", "9999999999.999999999999999", "9999999999.999999999999999"},
                      ExactCase{"ITEMNUMERIC8", "-9999999999.999999999999999", "-9999999999.999999999999999"},
                      ExactCase{"ITEMNUMERIC8", "0.000000000000001", "0.000000000000001"},
                      ExactCase{"ITEMNUMERIC8", "1.0000000000000005", "1.000000000000001"},  // half away from zero
                      ExactCase{"ITEMNUMERIC8", "-1.0000000000000005", "-1.000000000000001"},
                      ExactCase{"ITEMDECIMAL8", "9999999999.999999999999", "9999999999.999999999999"},
                      ExactCase{"ITEMDECIMAL8", "-0.000000000001", "-0.000000000001"},
                      ExactCase{"ITEMDECIMAL8", "0", "0.000000000000"},
                      ExactCase{"ITEMDECIMAL4", "999999999999.9999", "999999999999.9999"},
                      ExactCase{"ITEMNUMERIC4", "-12.34565", "-12.3457"},
                      // exponents: the point moves, the scale rounds once
                      ExactCase{"ITEMDECIMAL4", "1.5E3", "1500.0000"},
                      ExactCase{"ITEMDECIMAL4", "1.602176634E-19", "0.0000"},
                      ExactCase{"ITEMNUMERIC8", "1.602176634E-19", "0.000000000000000"},
                      ExactCase{"ITEMNUMERIC8", "1.602176634E-14", "0.000000000000016"},
                      ExactCase{"ITEMDECIMAL8", "-9.999999999999999999999E9", "-9999999999.999999999999"},
                      ExactCase{"ITEMNUMERIC4", "-1.234565e1", "-12.3457"}),
    [](const auto& info) { return std::string(info.param.column) + "_" + std::to_string(info.index); });

// The engine reads exponent notation in a string it casts to a scaled type
// and rounds it once to the scale: a field given the same text stores what
// the engine makes of it.
TEST_F(EngineTest, ExponentTextIsStoredAsTheEngineCastsIt)
{
    const char* const texts[] = {
        "1.5E3", "1.602176634E-19",   "-2.5E-4", "12345E-2", "0.00005e0",      "1E+9",        "-1.23456789E5",
        "5E-16", "-4.9999999999E-16", "7.77E-5", "0.5E-3",   "123456789.5E-9", "-0.0000E+20", "1.0000000000000005E0"};
    openQuery();
    for (const char* column : {"ITEMDECIMAL8", "ITEMNUMERIC8", "ITEMDECIMAL4", "ITEMNUMERIC4"}) {
        // The column's type name from the table description goes straight into the CAST, so each
        // column is checked against its own scale.
        const std::string type = query.tableDescription().type(column).name();
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(column) + " " + type + " " + text);
            query.append();
            query.fieldByName(column).setText(text);
            query.post();
            const std::string id = std::to_string(fields.INVITEMSID->asInt64());
            EXPECT_EQ(scalar(std::string("SELECT ") + column + " FROM INVITEMS WHERE INVITEMSID = " + id),
                      scalar(std::string("SELECT CAST('") + text + "' AS " + type + ") FROM RDB$DATABASE"));
        }
    }
}

TEST_F(EngineTest, DecFloatKeepsAllDigitsInTheEngineAndTheNearestDoubleInTheField)
{
    exec("INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST4) VALUES "
         "(0.1234567890123456789012345678901234, 1.234567890123456)");
    openQuery();
    // The field holds the double nearest the 34-digit literal, so it equals that literal compiled
    // as a double, while engineText still returns every digit from the buffer.
    EXPECT_EQ(fields.ITEMTEST1->asDouble(), 0.1234567890123456789012345678901234);
    EXPECT_EQ(fields.ITEMTEST4->asDouble(), 1.234567890123456);
    EXPECT_EQ(query.codec().engineText(fields.ITEMTEST1->column(), query.currentBuffer()),
              "0.1234567890123456789012345678901234");

    // editing another column leaves the 34 digits alone
    query.edit();
    fields.ITEMSNAME->setAsString("touched");
    query.post();
    // Posting an edit to ITEMSNAME must not write ITEMTEST1 back from its double.
    EXPECT_EQ(scalar("SELECT ITEMTEST1 FROM INVITEMS"), "0.1234567890123456789012345678901234");
}

TEST_F(EngineTest, DoubleIsWrittenAsItsShortestText)
{
    openQuery();
    query.append();
    // Each double goes out as the shortest text that reads back as the same double: 0.1 as "0.1"
    // rather than its longer binary expansion, and -1e300 as "-1E+300".
    fields.ITEMTEST1->setAsDouble(0.1);
    fields.ITEMTEST2->setAsDouble(-1e300);
    fields.ITEMTEST4->setAsDouble(123456.789);
    query.post();
    EXPECT_EQ(scalar("SELECT ITEMTEST1 FROM INVITEMS"), "0.1");
    EXPECT_EQ(scalar("SELECT ITEMTEST2 FROM INVITEMS"), "-1E+300");
    EXPECT_EQ(scalar("SELECT ITEMTEST4 FROM INVITEMS"), "123456.789");
    query.refresh();
    EXPECT_EQ(fields.ITEMTEST1->asDouble(), 0.1);
    EXPECT_EQ(fields.ITEMTEST2->asDouble(), -1e300);
}

TEST_F(EngineTest, DecFloat16RoundsTheDoublesOwnValueOnce)
{
    openQuery();
    query.append();
    // the double is -4302.51570821690347656...: its 17-digit text ...9035
    // would round up a second time to ...904
    fields.ITEMTEST4->setText("-4302.5157082169032");
    // ITEMTEST3 keeps seventeen digits of the same double, while ITEMTEST4 rounds the double once
    // to sixteen digits, so ...9034... becomes ...903.
    fields.ITEMTEST3->setText("-4302.5157082169032");
    query.post();
    EXPECT_EQ(scalar("SELECT ITEMTEST4 FROM INVITEMS"), "-4302.515708216903");
    EXPECT_EQ(scalar("SELECT ITEMTEST3 FROM INVITEMS"), "-4302.5157082169035");
}

TEST_F(EngineTest, StoredDecFloatsADoubleCannotHoldReadAsInfinityOrZero)
{
    // Each value lies beyond a double: 1.8E+308 and -1E+309 exceed the largest finite double, and
    // 1E-400 and -1E-390 fall below the smallest subnormal, about 4.9E-324.
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMTEST2, ITEMTEST3, ITEMTEST4) VALUES "
         "(1, 1.8E+308, -1E+309, 1E-400, -1E-390)");
    openQuery();
    EXPECT_EQ(fields.ITEMTEST1->asDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(fields.ITEMTEST2->asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(fields.ITEMTEST3->asDouble(), 0.0);
    // -0.0 compares equal to 0.0, so only signbit shows that the sign survives.
    EXPECT_TRUE(std::signbit(fields.ITEMTEST4->asDouble()));
    EXPECT_EQ(fields.ITEMTEST4->asDouble(), 0.0);
}

TEST_F(EngineTest, NullAndZeroAreDifferentStates)
{
    openQuery();
    query.append();
    fields.ITEMNUMERIC8->setText("0");
    fields.ITEMTEST1->setText("0");
    fields.ITEMDECIMAL4->setText("5");
    // Clearing the text makes the field NULL, not zero, while "0" stays a non-null zero; ITEMTEST3
    // is never set and stays NULL.
    fields.ITEMDECIMAL4->setText("");
    query.post();
    query.refresh();
    EXPECT_FALSE(fields.ITEMNUMERIC8->isNull());
    EXPECT_FALSE(fields.ITEMTEST1->isNull());
    EXPECT_TRUE(fields.ITEMDECIMAL4->isNull());
    EXPECT_TRUE(fields.ITEMTEST3->isNull());
    EXPECT_EQ(fields.ITEMDECIMAL4->displayText(), "");
    // scalar renders NULL as the text "NULL", whereas the field's display text is empty.
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS"), "NULL");
}

TEST_F(EngineTest, NewRowsTakeTheSequenceAndPlainInsertsTheTrigger)
{
    openQuery();
    query.append();
    fields.ITEMSNAME->setAsString("grid");
    query.post();
    EXPECT_EQ(fields.INVITEMSID->asInt64(), 10001) << "the sequence fills the id before posting";

    // The plain insert gives no id and gets the number after the query's, 10002.
    exec("INSERT INTO INVITEMS (ITEMSNAME) VALUES ('plain')");
    EXPECT_EQ(scalar("SELECT INVITEMSID FROM INVITEMS WHERE ITEMSNAME = 'plain'"), "10002");

    query.append();
    // A given id is posted as it is; row 5 has a NULL name because this append set nothing else.
    fields.INVITEMSID->setAsInt64(5);
    query.post();
    EXPECT_EQ(scalar("SELECT ITEMSNAME FROM INVITEMS WHERE INVITEMSID = 5"), "NULL") << "a given id is kept";
}

TEST_F(EngineTest, TextDateAndNameRoundTrip)
{
    openQuery();
    query.append();
    fields.ITEMSNAME->setText("\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC");  // umlauts and the euro sign
    fields.ITEMSCREATED->setText("2026-12-16");
    query.post();
    query.close();
    openQuery();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC");
    EXPECT_EQ(fields.ITEMSCREATED->displayText(), "2026-12-16");
}

}  // namespace
