// The precision map's picture: written as SVG and PNG that read back, its
// errors, and the point under the mouse. A small map made by hand: the
// chart does not care where its numbers came from.

#include "chart/precision_chart.h"
#include "engine_fixture.h"
#include "widgets/precision_map_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <filesystem>

namespace {

// Builds a two-column map with one point per power from MapLowestPower to MapHighestPower, which
// the tests expect to be 10^-20 to 10^40, so point index 25 is 1e5. The NUMERIC(16,4) column is
// refused from 1e12 up and otherwise keeps power+5 and shows power+3 digits, floored at 0: 1e0
// gives 5 and 3, and 1e10 gives 15 and 13. The DECFLOAT(34) column keeps 16 and shows power+3
// clamped to 0..16, so 1e5 gives 16 and 8.
roundtrip::PrecisionMap handMadeMap()
{
    roundtrip::PrecisionMap map;
    const db::ColumnType numeric16 = db::ColumnType::numeric(16, 4), decFloat34 = db::ColumnType::decFloat(34);
    roundtrip::ColumnMap exact{{"ITEMNUMERIC4", numeric16, {}}, roundtrip::limitsOf(numeric16), {}};
    roundtrip::ColumnMap decfloat{{"ITEMTEST1", decFloat34, {}}, roundtrip::limitsOf(decFloat34), {}};
    for (int power = roundtrip::MapLowestPower; power <= roundtrip::MapHighestPower; ++power) {
        roundtrip::MapPoint point;
        point.magnitude = power;
        point.typed = "1e" + std::to_string(power);
        point.reportLine = "typed  column\n-----  ------\n" + point.typed + "  ITEMNUMERIC4\n";
        point.refused = power >= 12;
        point.keptDigits = point.refused ? 0 : std::max(0, power + 5);
        point.shownDigits = point.refused ? 0 : std::max(0, power + 3);
        exact.points.push_back(point);
        // The same point is reused for the second column after its copy is pushed. Typed,
        // magnitude and reportLine (which names ITEMNUMERIC4) are shared; only the refused flag
        // and the digit counts are overwritten.
        point.refused = false;
        point.keptDigits = 16;
        point.shownDigits = std::max(0, std::min(16, power + 3));
        decfloat.points.push_back(point);
    }
    map.columns = {exact, decfloat};
    return map;
}

class ChartFile : public ::testing::Test {
protected:
    testing_db::TemporaryDirectory directory;
    roundtrip::PrecisionMap map = handMadeMap();
    // Joins a file name onto the temporary directory the fixture holds for the test.
    QString path(const char* name) const { return QString::fromStdString((directory.path() / name).string()); }
};

TEST_F(ChartFile, SvgIsWrittenAndReadsBackWithTheColumnsNamed)
{
    // In German notation, the largest NUMERIC(16,4) value has twelve integer and four decimal
    // digits, with dots grouping the thousands and a comma before the decimals.
    chart::writeChart(map, path("map.svg"), QLocale(QLocale::German, QLocale::Germany));
    QSvgRenderer renderer(path("map.svg"));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), chart::PrecisionChart::exportSize()));
    QFile file(path("map.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.contains(QLatin1String("ITEMNUMERIC4")));
    EXPECT_TRUE(svg.contains(QLatin1String("NUMERIC(16,4)")));
    // the largest value in the locale's notation
    EXPECT_TRUE(svg.contains(QStringLiteral("999.999.999.999,9999"))) << svg.toStdString().substr(0, 400);
}

TEST_F(ChartFile, PngIsChosenByTheExtension)
{
    // The upper-case extension still selects PNG, and no locale is passed here.
    chart::writeChart(map, path("map.PNG"));
    QImage image;
    ASSERT_TRUE(image.load(path("map.PNG"), "PNG"));
    EXPECT_EQ(image.size(), chart::PrecisionChart::exportSize());
}

TEST_F(ChartFile, RefusesAnUnknownExtensionAndAnUnwritablePathNamingTheFile)
{
    // An unknown extension, no extension and a missing directory must each throw ChartError naming
    // the path. A call that returns is reported as a failure instead, and the refused .jpg must
    // leave no file behind.
    for (const QString& bad : {path("map.jpg"), path("map"), path("missing/map.svg")}) {
        try {
            chart::writeChart(map, bad);
            ADD_FAILURE() << bad.toStdString() << " was written";
        } catch (const chart::ChartError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.toStdString()), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "map.jpg"));
}

TEST(PrecisionChart, FindsThePointUnderTheMouseOnItsLineOrItsLane)
{
    const roundtrip::PrecisionMap map = handMadeMap();
    const chart::PrecisionChart chart(map, QLocale::c());
    const QRectF area(0, 0, 1280, 760);
    // each line's point, and a refused probe on its lane
    for (const chart::ChartPoint wanted :
         {chart::ChartPoint{0, 25, false}, chart::ChartPoint{1, 32, true}, chart::ChartPoint{0, 50, false}}) {
        // Each probe sits 2 pixels right and up from its point's position, inside the 8-pixel
        // reach, and must come back with the same column, index and shown flag.
        const auto found = chart.pointAt(chart.positionOf(wanted, area) + QPointF(2, -2), area, 8);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->column, wanted.column);
        EXPECT_EQ(found->point, wanted.point);
        EXPECT_EQ(found->shown, wanted.shown);
    }
    // Point 25 of column 0 is 1e5. Its description takes the column name and the report's data
    // line but leaves out the dashed header.
    const QString text = chart.describe({0, 25, false});
    EXPECT_TRUE(text.contains(QLatin1String("ITEMNUMERIC4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("1e5  ITEMNUMERIC4"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("-----"))) << text.toStdString();
    // Point 50 is 1e30, past the 1e12 limit, so it is described as refused. The top-left corner
    // has nothing within reach.
    EXPECT_TRUE(chart.describe({0, 50, false}).contains(QLatin1String("refused")));
    EXPECT_FALSE(chart.pointAt(QPointF(2, 2), area, 8));
    // where two lines meet, both are told of
    const auto both = chart.pointsAt(chart.positionOf({1, 25, true}, area), area, 8);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].column + both[1].column, 1);
}

// A screen reader finds the chart by its name, hears what it shows, and
// reads each column's digits by magnitude from an item of its own; a new
// map brings new items.
TEST(PrecisionMapView, AScreenReaderReadsWhatTheChartShowsAndEachColumnsDigits)
{
    widgets::PrecisionMapView view;
    view.setLocale(QLocale::c());
    view.show();
    // The same interface pointer is kept through every setMap, so its children must follow the map
    // without the pointer being fetched again.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name).toStdString(), "Precision map");
    EXPECT_FALSE(chart->text(QAccessible::Description).isEmpty()) << "even before the map is made";
    EXPECT_EQ(chart->childCount(), 0);
    EXPECT_NE(view.focusPolicy() & Qt::TabFocus, 0) << "Tab reaches it, so it is announced";

    auto map = std::make_shared<const roundtrip::PrecisionMap>(handMadeMap());
    view.setMap(map);
    EXPECT_TRUE(chart->text(QAccessible::Description).contains(QLatin1String("10^-20 to 10^40")))
        << chart->text(QAccessible::Description).toStdString();
    ASSERT_EQ(chart->childCount(), 2);
    // The digit pairs are keptDigits and shownDigits from handMadeMap. 10^0 gives 5 and 3, 10^15
    // is past the refusal limit, and the DECFLOAT column keeps 16 throughout.
    const struct {
        const char* name;
        std::vector<const char*> heard;
    } columns[] = {
        {"ITEMNUMERIC4 NUMERIC(16,4)",
         {"largest 999,999,999,999.9999, 4 decimals", "10^-20 0 and 0", "10^0 5 and 3", "10^10 15 and 13",
          "10^15 refused", "10^40 refused"}},
        {"ITEMTEST1 DECFLOAT(34)", {"10^-20 16 and 0", "10^5 16 and 8", "10^40 16 and 16"}},
    };
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(columns[c].name);
        QAccessibleInterface* item = chart->child(c);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isValid());
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), chart);
        EXPECT_EQ(chart->indexOfChild(item), c);
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), columns[c].name);
        const QString description = item->text(QAccessible::Description);
        for (const char* heard : columns[c].heard)
            EXPECT_TRUE(description.contains(QLatin1String(heard))) << heard << " in " << description.toStdString();
    }

    // a map of one column: the old items go
    roundtrip::PrecisionMap smaller = handMadeMap();
    // Dropping the DECFLOAT column leaves one child, and a null map leaves none.
    smaller.columns.pop_back();
    view.setMap(std::make_shared<const roundtrip::PrecisionMap>(smaller));
    EXPECT_EQ(chart->childCount(), 1);
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name).toStdString(), "ITEMNUMERIC4 NUMERIC(16,4)");
    view.setMap(nullptr);
    EXPECT_EQ(chart->childCount(), 0);
}

}  // namespace
