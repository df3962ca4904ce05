// The precision map of the default table, probed on a real database: what
// each column type keeps, where it refuses, and what its display mask shows.

#include "engine_fixture.h"
#include "roundtrip/precision_map.h"
#include "roundtrip/report.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using roundtrip::ColumnMap;
using roundtrip::ExactNumber;
using roundtrip::MapPoint;
using roundtrip::PrecisionMap;

// The digits of a probe that rounding it to `decimals` leaves standing: every
// place down to the last decimal, less the last when the rounding carries
// into it; zeros right after the last decimal stand too, since nothing
// written there reads as zero.
int digitsAtOrAbove(const std::string& probe, int decimals)
{
    // The probe is dereferenced without a check, so it must parse.
    const ExactNumber number = *ExactNumber::parse(probe);
    // Places count powers of ten, so the last of 4 decimals is at place -4.
    const int lastPlace = -decimals;
    // A probe whose highest digit lies below the last decimal leaves no digit standing by this
    // count.
    if (number.highestPlace() < lastPlace)
        return 0;
    // Take 1.01234123... with 4 decimals: the highest place is 0, so 0 - (-4) + 1 = 5 places. The
    // digit at place -5 is 4, so nothing carries and 5 digits stand. With 2 decimals there are 3
    // places, the next digit is 2, and 3 digits stand.
    const int digits = number.highestPlace() - lastPlace + 1;
    if (number.digitAt(lastPlace - 1) >= 5)
        return digits - 1;
    int zeros = 0;
    // Counts zeros just after the last decimal, stopping at the probe's lowest written place.
    while (number.digitAt(lastPlace - 1 - zeros) == 0 && lastPlace - 1 - zeros >= number.lowestPlace())
        ++zeros;
    return digits + zeros;
}

// Fixture that builds the window's numeric columns with their masks, probes them once, and finds
// columns by name.
class DefaultTableMap : public testing_db::EngineTest {
protected:
    // The window's query with its masks, as the window starts.
    std::vector<roundtrip::MapColumn> windowColumns()
    {
        openQuery();
        for (const auto& [name, masks] : roundtrip::windowMasks()) {
            // Each column named by windowMasks is cast to a NumericField and given the window's
            // masks before the columns are described.
            auto& field = static_cast<db::NumericField&>(query.fieldByName(name));
            field.setEditFormat(masks.editFormat);
            field.setDisplayFormat(masks.displayFormat);
        }
        return roundtrip::mapColumns(query.tableDescription(), query);
    }
    // Probed once for all tests: it posts a few thousand values.
    const PrecisionMap& map()
    {
        // A function-local static: the first test that calls map() probes on its own connection,
        // and every later test of this fixture reuses that result.
        static std::optional<PrecisionMap> computed;
        if (!computed)
            computed = roundtrip::probeColumns(connection, windowColumns(), numeric::FormatSettings{});
        return *computed;
    }
    const ColumnMap& column(const std::string& name)
    {
        for (const ColumnMap& column : map().columns)
            if (column.column.name == name)
                return column;
        throw std::runtime_error("no column " + name);
    }
    // With the default '.' settings, the typed text is the probe itself, so it can be passed
    // straight to digitsAtOrAbove.
    static std::string plain(const MapPoint& point) { return point.typed; }  // '.' settings: typed as probed
};

// Each column carries one point per probe value and appears in the window's order with the type
// name the table declares.
TEST_F(DefaultTableMap, HasEveryNumericColumnOfTheTableInTheWindowsOrderWithItsType)
{
    std::vector<std::string> names, types;
    for (const ColumnMap& column : map().columns) {
        names.push_back(column.column.name);
        types.push_back(column.column.type.name());
        EXPECT_EQ(column.points.size(), roundtrip::probeValues().size()) << column.column.name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"ITEMTEST1", "ITEMTEST2", "ITEMDECIMAL8", "ITEMDECIMAL4", "ITEMNUMERIC8",
                                        "ITEMNUMERIC4", "ITEMTEST3", "ITEMTEST4"}));
    EXPECT_EQ(types,
              (std::vector<std::string>{"DECFLOAT(34)", "DECFLOAT(34)", "DECIMAL(22,12)", "DECIMAL(16,4)",
                                        "NUMERIC(25,15)", "NUMERIC(16,4)", "DECFLOAT(34)", "DECFLOAT(16)"}));
    EXPECT_GE(roundtrip::probeValues().size(), 300u);
}

// Columns no field of the query stands for come in the table's order, with
// the formats of a new field of their kind.
TEST_F(DefaultTableMap, ColumnsWithoutAFieldFollowInTheTablesOrder)
{
    // An empty query has no field for any column. mapColumns then lists every numeric column in
    // table order with its default kind: Float for the DECFLOATs, FmtBcd for ITEMDECIMAL8 and
    // ITEMNUMERIC8, and Bcd for the two (16,4) columns.
    openQuery();
    const db::Query noFields;
    std::vector<std::string> names;
    std::vector<numeric::FieldKind> kinds;
    for (const roundtrip::MapColumn& column : roundtrip::mapColumns(query.tableDescription(), noFields)) {
        names.push_back(column.name);
        kinds.push_back(column.format.kind);
    }
    using K = numeric::FieldKind;
    EXPECT_EQ(names,
              (std::vector<std::string>{"ITEMTEST1", "ITEMTEST2", "ITEMTEST3", "ITEMTEST4", "ITEMDECIMAL8",
                                        "ITEMNUMERIC8", "ITEMDECIMAL4", "ITEMNUMERIC4"}));
    EXPECT_EQ(kinds, (std::vector<K>{K::Float, K::Float, K::Float, K::Float, K::FmtBcd, K::FmtBcd, K::Bcd, K::Bcd}));
}

// DECFLOAT columns pass through a double, so no probe is refused. Each probe keeps between 15 and
// 17 significant digits, however many the column could store.
TEST_F(DefaultTableMap, DecfloatColumnsKeepTheDoublesFifteenToSeventeenDigitsAndNoMore)
{
    for (const char* name : {"ITEMTEST1", "ITEMTEST2", "ITEMTEST3", "ITEMTEST4"}) {
        const ColumnMap& decfloat = column(name);
        EXPECT_TRUE(decfloat.limits.throughDouble);
        for (const MapPoint& point : decfloat.points) {
            ASSERT_FALSE(point.refused) << name << " " << point.typed;
            EXPECT_GE(point.keptDigits, 15) << name << " " << point.typed << "\n" << point.reportLine;
            EXPECT_LE(point.keptDigits, 17) << name << " " << point.typed << "\n" << point.reportLine;
        }
    }
}

TEST_F(DefaultTableMap, ExactColumnsKeepEveryDigitUpToTheirLargestValueAndRefuseAbove)
{
    struct Case {
        const char* name;
        int scale;
        double largestPower;
    };
    // largestPower is the number of integer digits, precision less scale: 16 - 4 = 12, 25 - 15 =
    // 10 and 22 - 12 = 10.
    for (const Case& c : {Case{"ITEMNUMERIC4", 4, 12}, Case{"ITEMDECIMAL4", 4, 12}, Case{"ITEMNUMERIC8", 15, 10},
                          Case{"ITEMDECIMAL8", 12, 10}}) {
        const ColumnMap& exact = column(c.name);
        EXPECT_FALSE(exact.limits.throughDouble);
        EXPECT_EQ(exact.limits.scale, c.scale);
        EXPECT_NEAR(exact.limits.largestMagnitude, c.largestPower, 1e-9);
        for (const MapPoint& point : exact.points) {
            // Below that power each probe is stored and keeps exactly the digits that rounding to
            // the scale leaves. At or above it the engine refuses the probe, and the report line
            // says so.
            if (point.magnitude < c.largestPower) {
                ASSERT_FALSE(point.refused) << c.name << " " << point.typed << "\n" << point.reportLine;
                EXPECT_EQ(point.keptDigits, digitsAtOrAbove(plain(point), c.scale))
                    << c.name << " " << point.typed << "\n"
                    << point.reportLine;
            } else {
                EXPECT_TRUE(point.refused) << c.name << " " << point.typed;
                EXPECT_NE(point.reportLine.find("refused"), std::string::npos) << point.reportLine;
            }
        }
    }
    // Twelve nines before the point and four after make the 16-digit largest value of
    // NUMERIC(16,4).
    EXPECT_EQ(column("ITEMNUMERIC4").limits.largest, "999999999999.9999");
}

TEST_F(DefaultTableMap, TheDisplayLineShowsTheDecimalsOfTheMask)
{
    // "#,##0.##" on NUMERIC(16,4): two of the four decimals kept
    for (const MapPoint& point : column("ITEMNUMERIC4").points) {
        // Refused probes have no display line to check.
        if (point.refused)
            continue;
        EXPECT_EQ(point.shownDigits, digitsAtOrAbove(plain(point), 2)) << point.typed << "\n" << point.reportLine;
    }
    // "#,##0.00" on a double: two decimals, as long as the double has the digits
    for (const MapPoint& point : column("ITEMTEST1").points) {
        // Past 15 digits a double may not hold the digits the mask asks for, so such probes are
        // skipped for the DECFLOAT column.
        if (digitsAtOrAbove(plain(point), 2) > 15)
            continue;
        EXPECT_EQ(point.shownDigits, digitsAtOrAbove(plain(point), 2)) << point.typed << "\n" << point.reportLine;
    }
}

TEST_F(DefaultTableMap, ADifferentMaskMovesTheDisplayLineOnly)
{
    // These are the shared map's points, probed with the window's #,##0.## mask.
    const auto& before = column("ITEMNUMERIC4").points;
    std::vector<roundtrip::MapColumn> columns = windowColumns();
    std::erase_if(columns, [](const roundtrip::MapColumn& c) { return c.name != "ITEMNUMERIC4"; });
    // A four-decimal mask on a scale-4 column shows every kept digit, so shown must equal kept.
    // The stored side must not change with the mask.
    columns.front().format.displayFormat = "0.0000";
    const auto wider = roundtrip::probeColumns(connection, columns, numeric::FormatSettings{});
    ASSERT_TRUE(wider);
    const auto& after = wider->columns.front().points;
    ASSERT_EQ(before.size(), after.size());
    for (size_t p = 0; p < after.size(); ++p) {
        EXPECT_EQ(after[p].keptDigits, before[p].keptDigits) << after[p].typed;
        EXPECT_EQ(after[p].shownDigits, after[p].keptDigits) << after[p].typed << "\n" << after[p].reportLine;
    }
}

TEST_F(DefaultTableMap, ReportsEachProbesRoundTripAsTheReportPrintsIt)
{
    const MapPoint& point = column("ITEMNUMERIC4").points.at(100);  // 10^0
    EXPECT_EQ(point.typed, "1.012341234123412341234123412341234123412");
    EXPECT_EQ(point.reportLine.substr(0, 5), "typed");
    // The report prints the stored value padded. 1.0123 - 1.01234123... = -0.00004123..., which is
    // the rounding the line reports.
    EXPECT_NE(point.reportLine.find("1.0123  "), std::string::npos) << point.reportLine;
    EXPECT_NE(point.reportLine.find("rounded by -0.000041234"), std::string::npos) << point.reportLine;
}

TEST_F(DefaultTableMap, ProbesAreTypedInTheSettingsNotation)
{
    auto columns = windowColumns();
    std::erase_if(columns, [](const roundtrip::MapColumn& c) { return c.name != "ITEMNUMERIC4"; });
    // Comma decimals with dot thousands.
    numeric::FormatSettings german;
    german.decimalSeparator = ",";
    german.thousandSeparator = ".";
    const auto map = roundtrip::probeColumns(connection, columns, german);
    ASSERT_TRUE(map);
    const MapPoint& point = map->columns.front().points.at(100);
    // The probe is typed with the comma, and the digit counts match the '.' run: 5 for 1,0123 and
    // 3 for the shown 1,01.
    EXPECT_EQ(point.typed, "1,012341234123412341234123412341234123412");
    EXPECT_EQ(point.keptDigits, 5) << point.reportLine;
    EXPECT_EQ(point.shownDigits, 3) << point.reportLine;
    EXPECT_NE(point.reportLine.find("1,01  "), std::string::npos) << point.reportLine;
}

TEST_F(DefaultTableMap, StopsWhenAsked)
{
    auto columns = windowColumns();
    int calls = 0;
    const auto stopped
        = roundtrip::probeColumns(connection, columns, numeric::FormatSettings{}, [&](int done, int total) {
              EXPECT_EQ(total, static_cast<int>(roundtrip::probeValues().size()));
              calls = done;
              return done < 10;
          });
    // A stopped run returns no map, and the last count the callback saw is 10.
    EXPECT_FALSE(stopped);
    EXPECT_EQ(calls, 10);
}

}  // namespace
