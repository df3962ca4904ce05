// The report on a real database: values whose fate in each column is known.

#include "engine_fixture.h"
#include "roundtrip/report.h"

#include <gtest/gtest.h>

#include "../support/readable_names.h"
#include <ostream>
#include <sstream>

namespace {

using roundtrip::ReportRow;
using roundtrip::Verdict;
using Kind = Verdict::Kind;

// One case for KnownOutcome: the column the value goes into, the text typed, the field's expected
// read-back, and the kind, describe() wording and marked text the report must give. Exact cases
// leave `marked` empty because no digit differs.
struct Known {
    const char* column;
    const char* typed;
    const char* readBack;  // the field's value after the post; the engine stores the same
    Kind kind;
    const char* verdict;  // described
    const char* marked;  // the typed text with its first lost digit in brackets
};

// gtest calls this to print the parameter in failure messages, so a failing case reads as its
// column and typed text, e.g. "ITEMDECIMAL4 1.23456", not as raw bytes.
void PrintTo(const Known& c, std::ostream* os) { *os << c.column << " " << c.typed; }

// Combines the fixture's open connection to the test database with a Known parameter, so each case
// runs against the real engine.
class KnownOutcome : public testing_db::EngineTest, public ::testing::WithParamInterface<Known> { };

TEST_P(KnownOutcome, ReportsWhatTheColumnKeeps)
{
    const Known& c = GetParam();
    roundtrip::ReportSettings settings;
    // One value and one column restrict runRoundTrips to a single round trip, which is why exactly
    // one row is asserted below.
    settings.values = {c.typed};
    settings.columns = {c.column};
    const auto rows = roundtrip::runRoundTrips(connection, settings);
    ASSERT_EQ(rows.size(), 1u);
    const ReportRow& row = rows.front();
    // The field's text after the post is what the verdict is judged against, so a wrong read-back
    // would also explain a wrong kind or wording.
    EXPECT_EQ(row.cell.fieldValue, c.readBack);
    // The describe() text is streamed on failure so a mismatched kind shows the full verdict,
    // delta or place included.
    EXPECT_EQ(row.trip.kind, c.kind) << roundtrip::describe(row.trip);
    EXPECT_EQ(roundtrip::describe(row.trip), c.verdict);
    EXPECT_EQ(row.marked, c.marked);
    // the engine's own text, read apart from the query, says the same
    EXPECT_EQ(row.cell.field.kind, Kind::Exact) << row.cell.stored;
}

// Worked case: "1.0000000000000005" has sixteen decimals; NUMERIC(25,15) keeps fifteen and rounds
// the trailing 5 up to 1.000000000000001, a delta of +0.0000000000000005. The first digit that
// differs is the fifteenth decimal, so that 0 is bracketed. For "1.602176634E-19" in DECIMAL(16,4)
// everything becomes 0.0000, so the leading 1 is the first lost digit.
INSTANTIATE_TEST_SUITE_P(
    ExactColumns, KnownOutcome,
    ::testing::Values(
        // NUMERIC(25,15): ten integer digits and fifteen decimals, surplus decimals half away from zero
        Known{"ITEMNUMERIC8", "9999999999.999999999999999", "9999999999.999999999999999", Kind::Exact, "exact", ""},
        Known{"ITEMNUMERIC8", "-0.000000000000001", "-0.000000000000001", Kind::Exact, "exact", ""},
        Known{"ITEMNUMERIC8", "1.0000000000000005", "1.000000000000001", Kind::Rounded,
              "rounded by +0.0000000000000005", "1.00000000000000[0]5"},
        Known{"ITEMNUMERIC8", "-2.0000000000000015", "-2.000000000000002", Kind::Rounded,
              "rounded by -0.0000000000000005", "-2.00000000000000[1]5"},
        Known{"ITEMNUMERIC8", "0.0000000000000004", "0.000000000000000", Kind::Rounded,
              "rounded by -0.0000000000000004", "0.000000000000000[4]"},
        // DECIMAL(22,12)
        Known{"ITEMDECIMAL8", "9999999999.999999999999", "9999999999.999999999999", Kind::Exact, "exact", ""},
        Known{"ITEMDECIMAL8", "0.0000000000005", "0.000000000001", Kind::Rounded, "rounded by +0.0000000000005",
              "0.00000000000[0]5"},
        Known{"ITEMDECIMAL8", "-123.4567890123455", "-123.456789012346", Kind::Rounded, "rounded by -0.0000000000005",
              "-123.45678901234[5]5"},
        // DECIMAL(16,4): four decimals
        Known{"ITEMDECIMAL4", "999999999999.9999", "999999999999.9999", Kind::Exact, "exact", ""},
        Known{"ITEMDECIMAL4", "1.23456", "1.2346", Kind::Rounded, "rounded by +0.00004", "1.234[5]6"},
        Known{"ITEMDECIMAL4", "-12.34565", "-12.3457", Kind::Rounded, "rounded by -0.00005", "-12.345[6]5"},
        Known{"ITEMDECIMAL4", "0.00004", "0.0000", Kind::Rounded, "rounded by -0.00004", "0.0000[4]"},
        // exponents: the point moves, the scale rounds once
        Known{"ITEMDECIMAL4", "1.5E3", "1500.0000", Kind::Exact, "exact", ""},
        Known{"ITEMDECIMAL4", "1.602176634E-19", "0.0000", Kind::Rounded, "rounded by -0.0000000000000000001602176634",
              "[1].602176634E-19"},
        Known{"ITEMNUMERIC8", "1.602176634E-14", "0.000000000000016", Kind::Rounded,
              "rounded by -0.00000000000000002176634", "1.60[2]176634E-14"},
        Known{"ITEMDECIMAL8", "-9.999999999999999999999e9", "-9999999999.999999999999", Kind::Exact, "exact", ""}),
    testing_names::ReadableName{});

// These columns are read back through a double. In "123456789.123456789" (18 significant digits)
// the double keeps 17, giving 123456789.12345679. The eighth decimal changes from 8 to 9, hence
// "digits lost from decimal 8" and the bracket on that 8.
INSTANTIATE_TEST_SUITE_P(
    DecFloatColumns, KnownOutcome,
    ::testing::Values(Known{"ITEMTEST1", "0.1", "0.1", Kind::Exact, "exact", ""},
                      // seventeen significant digits a double keeps
                      Known{"ITEMTEST1", "0.12345678901234568", "0.12345678901234568", Kind::Exact, "exact", ""},
                      Known{"ITEMTEST2", "-98765.43210987654", "-98765.43210987654", Kind::Exact, "exact", ""},
                      // all 34 digits DECFLOAT(34) could hold: the double keeps 17
                      Known{"ITEMTEST1", "0.1234567890123456789012345678901234", "0.12345678901234568",
                            Kind::DigitsLost, "digits lost from decimal 17", "0.1234567890123456[7]89012345678901234"},
                      Known{"ITEMTEST2", "123456789.123456789", "123456789.12345679", Kind::DigitsLost,
                            "digits lost from decimal 8", "123456789.1234567[8]9"},
                      // a double this large goes back as its shortest digits, not its binary integer
                      Known{"ITEMTEST1", "12345678901234567890", "1.2345678901234567E+19", Kind::DigitsLost,
                            "digits lost from 10^2", "12345678901234567[8]90"},
                      Known{"ITEMTEST1", "1.0000000000000005", "1.0000000000000004", Kind::DigitsLost,
                            "digits lost from decimal 16", "1.000000000000000[5]"},
                      // DECFLOAT(16) keeps one digit fewer than the double it is read into
                      Known{"ITEMTEST4", "0.12345678901234568", "0.1234567890123457", Kind::DigitsLost,
                            "digits lost from decimal 16", "0.123456789012345[6]8"}),
    testing_names::ReadableName{});

// The fixture's table is there: only the report's own steps are checked here.
class Report : public testing_db::EngineTest {
protected:
    // Takes the settings by value and passes them with the fixture's connection, so each test
    // fills in only the fields it changes.
    std::vector<ReportRow> run(roundtrip::ReportSettings settings) { return runRoundTrips(connection, settings); }
};

// No columns are named, so the report covers every column returned by windowColumns(), in that
// order. Only ITEMNUMERIC4's masks are replaced.
TEST_F(Report, ShowsEveryColumnUnderTheWindowsMasksOrTheGivenOnes)
{
    roundtrip::ReportSettings settings;
    settings.values = {"1234.5678"};
    // The pair is edit mask then display mask. The edit mask "0.0" shows 1234.6, and the empty
    // display mask leaves every digit, as the last entry of `shown` expects.
    settings.masks["ITEMNUMERIC4"] = {"0.0", ""};
    const auto rows = run(settings);
    // One value times six columns gives six rows.
    ASSERT_EQ(rows.size(), 6u);
    const std::pair<const char*, const char*> shown[] = {
        {"1234.57", "1,234.57"},          {"1234.5678", "1,234.57"},
        {"1234.568", "1234.568"},         {"1234.5678", "1,234.5678"},
        {"1234.5678000000", "1234.5678"}, {"1234.6", "1234.5678"},  // given edit mask; no display mask: every digit
    };
    // The row order must match windowColumns() index by index, so the expected texts in `shown`
    // depend on that order.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].column);
        EXPECT_EQ(rows[i].column, roundtrip::windowColumns()[i]);
        EXPECT_EQ(rows[i].cell.editText, shown[i].first);
        EXPECT_EQ(rows[i].cell.displayText, shown[i].second);
        // The trip stays exact even where a mask rounds the text, because the masks change only
        // what is shown.
        EXPECT_EQ(rows[i].trip.kind, Kind::Exact);
    }
    EXPECT_EQ(rows[0].cell.display.kind, Kind::Rounded);
    // "1,234.57" shown for 1234.5678 gives 1234.57 − 1234.5678 = +0.0022. Two decimals is the
    // nearest the mask can show, so the kind is Rounded, not DigitsLost.
    EXPECT_EQ(roundtrip::describe(rows[0].cell.display), "rounded by +0.0022");
    EXPECT_EQ(rows[0].typeName, "DECFLOAT(34)");
    EXPECT_EQ(rows[4].typeName, "NUMERIC(25,15)");
    // The stored text carries the column's fifteen decimals: 1234.5678 followed by eleven zeros.
    EXPECT_EQ(rows[4].cell.stored, "1234.567800000000000");
}

// Two values times six columns give twelve rows, the first six for the first value. A value one
// field refuses leaves only that field's cell empty, and the other columns still run.
TEST_F(Report, TextAFieldRefusesLeavesOnlyThatColumnEmpty)
{
    roundtrip::ReportSettings settings;
    settings.values = {"12345678901.5", "abc"};
    const auto rows = run(settings);
    ASSERT_EQ(rows.size(), 12u);
    // eleven integer digits: too many for DECIMAL(22,12) and NUMERIC(25,15) only
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].column);
        const bool tooLong = rows[i].column == "ITEMDECIMAL8" || rows[i].column == "ITEMNUMERIC8";
        EXPECT_EQ(rows[i].trip.kind, tooLong ? Kind::Refused : Kind::Exact) << roundtrip::describe(rows[i].trip);
        // A refused trip must leave the stored text empty, and an accepted one must fill it.
        EXPECT_EQ(rows[i].cell.stored.empty(), tooLong);
    }
    // Index 2 is ITEMDECIMAL8 in windowColumns() order. Its refusal text quotes the value and the
    // limit of ten integer digits.
    EXPECT_EQ(roundtrip::describe(rows[2].trip),
              "refused: Value \"12345678901.5\" is out of range for field ITEMDECIMAL8 "
              "(at most 10 digits before the decimal separator)");
    // "abc" is no number at all, so every column refuses it.
    for (size_t i = 6; i < 12; ++i)
        EXPECT_EQ(rows[i].trip.kind, Kind::Refused);
}

// Builds its own scratch database instead of the fixture's, because the table needs a CHECK
// constraint that rejects 5000 in ITEMDECIMAL4. The expectations require only that cell to be
// Refused. Every other column of the same row, and every column for 5, must stay exact.
TEST(ReportDatabase, RowTheEngineRefusesIsRetriedColumnByColumn)
{
    auto script = roundtrip::defaultTableScript();
    bool changed = false;
    // Rewrites the line declaring ITEMDECIMAL4. `changed` makes the test fail if no line matches,
    // instead of passing against a table without the CHECK.
    for (std::string& line : script)
        if (line.find("ITEMDECIMAL4 DECIMAL(16,4),") != std::string::npos) {
            line = "  ITEMDECIMAL4 DECIMAL(16,4) CHECK (ITEMDECIMAL4 < 1000),";
            changed = true;
        }
    ASSERT_TRUE(changed) << "the default table script no longer declares ITEMDECIMAL4 as expected";
    // The client library is located from the test executable's path. The trigger script is the
    // default one, so only the table differs.
    roundtrip::ScratchDatabase database(db::clientLibraryPath(testing_db::testExecutablePath()), script,
                                        roundtrip::defaultTriggerScript());
    roundtrip::ReportSettings settings;
    settings.values = {"5000", "5"};
    const auto rows = roundtrip::runRoundTrips(database.connection(), settings);
    ASSERT_EQ(rows.size(), 12u);
    for (const ReportRow& row : rows) {
        SCOPED_TRACE(row.column + " " + row.typed);
        if (row.column == "ITEMDECIMAL4" && row.typed == "5000") {
            EXPECT_EQ(row.trip.kind, Kind::Refused);
            // The engine's own message must name the CHECK, which shows that the engine refused
            // the value, not the report's field check.
            EXPECT_NE(row.trip.message.find("CHECK"), std::string::npos) << row.trip.message;
        } else {
            EXPECT_EQ(row.trip.kind, Kind::Exact) << roundtrip::describe(row.trip);
        }
    }
}

// Needs no database: a hand-built refused row is enough to check quoting and escaping in each
// output format.
TEST(ReportOutput, FormatsQuoteAndAlignWhatNeedsIt)
{
    ReportRow row;
    row.typed = "1,5";
    row.column = "ITEMNUMERIC4";
    row.typeName = "NUMERIC(16,4)";
    // The message holds double quotes and a pipe, which CSV must quote and Markdown must escape.
    row.trip = roundtrip::refused("Invalid value \"1,5\" | no");
    const std::vector<ReportRow> rows = {row};
    const std::string csv = roundtrip::formatReport(rows, roundtrip::OutputFormat::Csv);
    // Skips the header up to the first CRLF. Fields holding a comma or quote are quoted with inner
    // quotes doubled, empty cells stay empty, and the line ends in CRLF.
    EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
              "\"1,5\",ITEMNUMERIC4,\"NUMERIC(16,4)\",,,,,,\"refused: Invalid value \"\"1,5\"\" | no\",\r\n");
    const std::string markdown = roundtrip::formatReport(rows, roundtrip::OutputFormat::Markdown);
    // The pipe inside the cell is written as \| so Markdown does not read it as a column border.
    EXPECT_NE(markdown.find("| refused: Invalid value \"1,5\" \\| no |"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\n|---|---|"), std::string::npos) << markdown;
    // a two-byte separator is one column wide
    row.typed = "1\u202F000";
    const std::string text = roundtrip::formatReport({row}, roundtrip::OutputFormat::Text);
    std::istringstream lines(text);
    std::string header, rule, line;
    std::getline(lines, header);
    std::getline(lines, rule);
    std::getline(lines, line);
    // The header word "column" must sit a fixed two positions before ITEMNUMERIC4 in the data
    // line. This offset holds only if the typed cell is padded by character count.
    EXPECT_EQ(header.find("column"), line.find("ITEMNUMERIC4") - 2) << text;
}

}  // namespace
