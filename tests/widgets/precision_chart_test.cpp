// The precision map's picture: written as SVG and PNG that read back, its
// errors, and the point under the mouse. A small map made by hand: the
// chart does not care where its numbers came from.

#include "chart/precision_chart.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <filesystem>

namespace {

roundtrip::PrecisionMap handMadeMap()
{
    roundtrip::PrecisionMap map;
    const db::ColumnType numeric16 = db::ColumnType::exact(16, 4), decFloat34 = db::ColumnType::decFloat(34);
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
    QString path(const char* name) const { return QString::fromStdString((directory.path() / name).string()); }
};

TEST_F(ChartFile, SvgIsWrittenAndReadsBackWithTheColumnsNamed)
{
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
    chart::writeChart(map, path("map.PNG"));
    QImage image;
    ASSERT_TRUE(image.load(path("map.PNG"), "PNG"));
    EXPECT_EQ(image.size(), chart::PrecisionChart::exportSize());
}

TEST_F(ChartFile, RefusesAnUnknownExtensionAndAnUnwritablePathNamingTheFile)
{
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
        const auto found = chart.pointAt(chart.positionOf(wanted, area) + QPointF(2, -2), area, 8);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->column, wanted.column);
        EXPECT_EQ(found->point, wanted.point);
        EXPECT_EQ(found->shown, wanted.shown);
    }
    const QString text = chart.describe({0, 25, false});
    EXPECT_TRUE(text.contains(QLatin1String("ITEMNUMERIC4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("1e5  ITEMNUMERIC4"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("-----"))) << text.toStdString();
    EXPECT_TRUE(chart.describe({0, 50, false}).contains(QLatin1String("refused")));
    EXPECT_FALSE(chart.pointAt(QPointF(2, 2), area, 8));
    // where two lines meet, both are told of
    const auto both = chart.pointsAt(chart.positionOf({1, 25, true}, area), area, 8);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].column + both[1].column, 1);
}

}  // namespace
