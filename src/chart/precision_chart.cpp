/*
 * Draws a precision map. For each column there are two lines over a logarithmic axis of the typed
 * value's size: a thick line of the significant digits kept on reading back, and a dashed line of
 * those the display mask shows. Under the plot, a lane for each column marks refused sizes, the
 * largest value and the scale. geometry() lays out plot, lanes and the fixed-width legend from an
 * area on every call, and paint, positionOf, pointAt and pointsAt all use it, so hovering finds
 * what was drawn there.
 */
#include "chart/precision_chart.h"

#include "chart/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

// The horizontal axis runs over decimal powers from LowestPower to HighestPower, and the vertical
// one from 0 to MostDigits significant digits.
constexpr double LowestPower = roundtrip::MapLowestPower;
constexpr double HighestPower = roundtrip::MapHighestPower;
constexpr int MostDigits = roundtrip::ProbeDigits;
// Each column's lane is LaneHeight tall with LaneGap below it, and LegendWidth is kept free to the
// right of the plot.
constexpr qreal LaneHeight = 13;
constexpr qreal LaneGap = 4;
constexpr qreal LegendWidth = 330;

QFont sized(const QFont& base, qreal pixels, bool bold = false)
{
    QFont font = base;
    // setPixelSize takes whole pixels, so the size is rounded: three quarters of 13 pixels, as
    // drawPower asks, becomes 10.
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setBold(bold);
    return font;
}

// "10" with the power raised after it, centred on x.
void drawPower(QPainter& painter, qreal x, qreal top, int power, const QLocale& locale, const QFont& font)
{
    // The exponent is set at three quarters of the size. The combined width of "10" and the
    // exponent is centred on x, and the exponent's baseline sits at 0.55 of the ascent, which
    // raises it.
    const QFont small = sized(font, font.pixelSize() * 0.75);
    const QString base = QStringLiteral("10");
    const QString exponent = locale.toString(power);
    const qreal baseWidth = QFontMetricsF(font).horizontalAdvance(base);
    const qreal width = baseWidth + QFontMetricsF(small).horizontalAdvance(exponent);
    const qreal ascent = QFontMetricsF(font).ascent();
    painter.setFont(font);
    painter.drawText(QPointF(x - width / 2, top + ascent + 4), base);
    painter.setFont(small);
    painter.drawText(QPointF(x - width / 2 + baseWidth, top + ascent * 0.55 + 4), exponent);
}

// Groups of three and the locale's decimal point: "999 999 999 999,9999".
QString localeNumber(const std::string& plain, const QLocale& locale)
{
    // Only the part before the first '.' is grouped, counting threes from its right end:
    // "1234567.89" becomes 1, 234 and 567 joined by the locale's group separator, then its decimal
    // point and "89" unchanged. Text with no point is grouped whole.
    const auto point = plain.find('.');
    const QString whole = QString::fromStdString(plain.substr(0, point));
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += whole[i];
    }
    if (point != std::string::npos)
        grouped += locale.decimalPoint() + QString::fromStdString(plain.substr(point + 1));
    return grouped;
}

// Diagonal lines by hand: a pattern brush does not survive every SVG reader.
void hatch(QPainter& painter, const QRectF& area, const QColor& color)
{
    painter.save();
    // The clip cuts each line at the area's edges. Starting one height to the left lets the
    // 45-degree lines, one every 6 pixels, cover the lower-left corner too.
    painter.setClipRect(area);
    painter.setPen(QPen(color, 1));
    for (qreal x = area.left() - area.height(); x < area.right(); x += 6)
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
    painter.restore();
}

bool sameLine(const roundtrip::ColumnMap& a, const roundtrip::ColumnMap& b)
{
    // True only when both have the same number of points and each pair agrees on refusal and kept
    // digits. Shown digits and magnitudes are not compared, so this speaks for the thick line
    // only.
    return std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                      [](const roundtrip::MapPoint& p, const roundtrip::MapPoint& q) {
                          return p.refused == q.refused && p.keptDigits == q.keptDigits;
                      });
}

QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

// Maps chart values to pixels for one area: plot holds the lines, and lanes lies under it with one
// lane per column.
struct PrecisionChart::Geometry {
    QRectF area, plot, lanes;
    qreal x(double magnitude) const
    {
        // The mapping is linear in the exponent, which makes the axis logarithmic in the value: a
        // magnitude halfway between LowestPower and HighestPower lands at the plot's horizontal
        // centre.
        return plot.left() + (magnitude - LowestPower) / (HighestPower - LowestPower) * plot.width();
    }
    // Zero digits is the plot's bottom and MostDigits its top, since y grows downward.
    qreal y(double digits) const { return plot.bottom() - digits / MostDigits * plot.height(); }
    QRectF lane(int column) const
    {
        // Lane c lies c times 17 pixels below the top of the lanes and is as wide as the plot.
        return {plot.left(), lanes.top() + column * (LaneHeight + LaneGap), plot.width(), LaneHeight};
    }
};

PrecisionChart::PrecisionChart(const roundtrip::PrecisionMap& map, QLocale locale)
    : map_(map),
      locale_(std::move(locale))
{
}

QColor PrecisionChart::colorOf(int column)
{
    static const QColor colors[]
        = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
           QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf),
           QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22)};
    // The ten colors repeat, so column 10 gets column 0's color; column is taken as non-negative.
    return colors[static_cast<size_t>(column) % std::size(colors)];
}

PrecisionChart::Geometry PrecisionChart::geometry(const QRectF& area) const
{
    Geometry g;
    g.area = area;
    const qreal lanesHeight = static_cast<qreal>(map_.columns.size()) * (LaneHeight + LaneGap);
    // Leaves 150 pixels on the left for digit labels and lane names, and the legend plus 24 on the
    // right. It also leaves 48 at the top for the title, and the lanes plus 70 at the bottom for
    // power labels and the axis title. A 1200 by 700 area with three columns gives lanes of 51 and
    // a plot from x 150 to 846 and y 48 to 579.
    const qreal left = area.left() + 150;
    const qreal right = area.right() - LegendWidth - 24;
    const qreal top = area.top() + 48;
    const qreal bottom = area.bottom() - lanesHeight - 70;
    // The plot stays at least 50 pixels each way, so a small area still gives a non-empty
    // rectangle.
    g.plot = QRectF(QPointF(left, top), QPointF(std::max(left + 50, right), std::max(top + 50, bottom)));
    g.lanes = QRectF(g.plot.left(), g.plot.bottom() + 10, g.plot.width(), lanesHeight);
    return g;
}

QString PrecisionChart::largestText(const roundtrip::ColumnLimits& limits) const
{
    // limits.largest is read as plain text with '.' as its point, then regrouped for the chart's
    // locale.
    return localeNumber(limits.largest, locale_);
}

QString PrecisionChart::limitsText(const roundtrip::ColumnMap& column) const
{
    const roundtrip::ColumnLimits& limits = column.limits;
    // A column that passes through a double has no fixed largest value or scale, so the engine's
    // precision is named instead.
    if (limits.throughDouble)
        return QObject::tr("a double in the field: 15–17 digits (the engine keeps %1)")
            .arg(locale_.toString(limits.precision));
    return QObject::tr("largest %1, %2 decimals").arg(largestText(limits), locale_.toString(limits.scale));
}

void PrecisionChart::paint(QPainter& painter, const QRectF& area) const
{
    // Paints in layers: background, title, the 15-to-17-digit band, grid and axes, lines, frame,
    // the band's name, then lanes, legend and key. Each later layer covers the earlier ones where
    // they meet.
    const Geometry g = geometry(area);
    const QFont base = painter.font();
    const QFont label = sized(base, 13);
    const QFont smallLabel = sized(base, 11);
    const QColor ink(0x30, 0x30, 0x30), grid(0xe4, 0xe4, 0xe4);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The area is filled white, so the picture does not rely on the device's background.
    painter.fillRect(area, Qt::white);

    painter.setPen(ink);
    painter.setFont(sized(base, 17, true));
    painter.drawText(QRectF(area.left() + 16, area.top() + 8, area.width() - 32, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QObject::tr("Digits that survive the whole trip: typed, field, engine, read back, shown"));

    // the double's 15 to 17 digits
    const QRectF band(QPointF(g.plot.left(), g.y(17)), QPointF(g.plot.right(), g.y(15)));
    painter.fillRect(band, QColor(0xf1, 0xec, 0xd8));

    // grid and axes
    painter.setFont(label);
    // A grid line and a label every 5 digits, the labels right-aligned just left of the plot.
    for (int digits = 0; digits <= MostDigits; digits += 5) {
        const qreal y = g.y(digits);
        painter.setPen(grid);
        painter.drawLine(QPointF(g.plot.left(), y), QPointF(g.plot.right(), y));
        painter.setPen(ink);
        painter.drawText(QRectF(g.plot.left() - 50, y - 10, 42, 20), Qt::AlignRight | Qt::AlignVCenter,
                         locale_.toString(digits));
    }
    const qreal ticksTop = g.lanes.bottom() + 4;
    // Each whole power gets a tick on the plot's bottom edge. Every fifth power, negatives such as
    // -10 included, also gets a grid line across the plot and a 10^n label under the lanes.
    for (int power = static_cast<int>(LowestPower); power <= static_cast<int>(HighestPower); ++power) {
        const qreal x = g.x(power);
        const bool major = power % 5 == 0;
        painter.setPen(major ? grid.darker(108) : grid);
        if (major)
            painter.drawLine(QPointF(x, g.plot.top()), QPointF(x, g.plot.bottom()));
        painter.setPen(ink);
        painter.drawLine(QPointF(x, g.plot.bottom()), QPointF(x, g.plot.bottom() + (major ? 6 : 3)));
        if (major) {
            painter.setPen(ink);
            drawPower(painter, x, ticksTop, power, locale_, label);
        }
    }
    painter.setPen(ink);
    painter.setFont(label);
    painter.drawText(QRectF(g.plot.left(), ticksTop + 26, g.plot.width(), 22), Qt::AlignCenter,
                     QObject::tr("Size of the value typed (logarithmic)"));
    painter.save();
    // The vertical title is drawn in coordinates turned a quarter turn so that it reads upward,
    // centred 30 pixels from the left edge at the plot's middle. save and restore undo the turn.
    painter.translate(area.left() + 30, g.plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-g.plot.height() / 2, -12, g.plot.height(), 24), Qt::AlignCenter,
                     QObject::tr("Significant digits kept (of %1)").arg(locale_.toString(MostDigits)));
    painter.restore();

    // the lines, the first column drawn last so that it lies on top
    for (int c = static_cast<int>(map_.columns.size()) - 1; c >= 0; --c) {
        const auto& points = map_.columns[static_cast<size_t>(c)].points;
        // Within a column the dashed shown line is drawn first, and the thick kept line over it.
        for (const bool shown : {true, false}) {
            QPainterPath path;
            bool drawing = false;
            for (const roundtrip::MapPoint& point : points) {
                // A refused probe breaks the line, so the next accepted probe starts a new piece
                // with moveTo instead of joining across the refusal.
                if (point.refused) {
                    drawing = false;
                    continue;
                }
                const QPointF at(g.x(point.magnitude), g.y(shown ? point.shownDigits : point.keptDigits));
                drawing ? path.lineTo(at) : path.moveTo(at);
                drawing = true;
            }
            QPen pen(colorOf(c), shown ? 1.2 : 3.0);
            pen.setJoinStyle(Qt::RoundJoin);
            if (shown)
                pen.setDashPattern({4, 2});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
    }
    painter.setPen(ink);
    painter.drawRect(g.plot);
    // the band's name above the lines that cross it
    painter.setFont(smallLabel);
    const QString bandName = QObject::tr("a double: 15–17 digits");
    const qreal bandNameWidth = QFontMetricsF(smallLabel).horizontalAdvance(bandName) + 8;
    // The name sits 18 pixels above the band at the plot's right end, on the band's colour, so
    // that no line shows through it.
    const QRectF bandLabel(g.plot.right() - bandNameWidth - 6, band.top() - 18, bandNameWidth, 15);
    painter.fillRect(bandLabel, QColor(0xf1, 0xec, 0xd8));
    painter.drawText(bandLabel, Qt::AlignCenter, bandName);

    // lanes: refused ranges and limits
    for (size_t c = 0; c < map_.columns.size(); ++c) {
        const roundtrip::ColumnMap& column = map_.columns[c];
        const QRectF lane = g.lane(static_cast<int>(c));
        const QColor color = colorOf(static_cast<int>(c));
        painter.fillRect(lane, QColor(0xf6, 0xf6, 0xf6));
        const auto& points = column.points;
        for (size_t p = 0; p < points.size(); ++p) {
            if (!points[p].refused)
                continue;
            // A refused probe's span reaches halfway to each neighbour, or to the axis end for the
            // first and last probe. With magnitudes 2, 2.2 and 2.4 and the middle one refused, the
            // span covers 2.1 to 2.3.
            const double from = p == 0 ? LowestPower : (points[p - 1].magnitude + points[p].magnitude) / 2;
            const double to
                = p + 1 == points.size() ? HighestPower : (points[p].magnitude + points[p + 1].magnitude) / 2;
            const QRectF span(QPointF(g.x(from), lane.top()), QPointF(g.x(to), lane.bottom()));
            QColor light = color;
            light.setAlpha(70);
            painter.fillRect(span, light);
            hatch(painter, span, color);
        }
        painter.setPen(QPen(ink, 2));
        // Only columns with a fixed largest value and scale get markers. Both are clamped to the
        // axis, so a limit beyond it is drawn at the nearest end.
        if (!column.limits.throughDouble) {
            // the largest value, and the smallest decimal the column keeps
            const qreal largest = g.x(std::clamp(column.limits.largestMagnitude, LowestPower, HighestPower));
            painter.drawLine(QPointF(largest, lane.top() - 1), QPointF(largest, lane.bottom() + 1));
            // The scale gives the smallest decimal as a power: scale 4 puts the triangle at 10^-4.
            const qreal step = g.x(std::clamp(static_cast<double>(-column.limits.scale), LowestPower, HighestPower));
            QPolygonF triangle;
            triangle << QPointF(step, lane.top()) << QPointF(step - 5, lane.bottom())
                     << QPointF(step + 5, lane.bottom());
            painter.setBrush(ink);
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(triangle);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(color.darker(130));
        painter.setFont(sized(base, 11, true));
        // The column's name is right-aligned in the space left of the plot, level with its lane.
        painter.drawText(QRectF(area.left() + 4, lane.top() - 3, g.plot.left() - area.left() - 10, LaneHeight + 6),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(column.column.name));
    }

    // legend
    qreal y = g.plot.top();
    // Each legend entry takes 64 pixels: a colour swatch, the bold name with its type after it,
    // and a detail text wrapped into 44 pixels.
    const qreal legendLeft = g.plot.right() + 24;
    for (size_t c = 0; c < map_.columns.size(); ++c) {
        const roundtrip::ColumnMap& column = map_.columns[c];
        const QColor color = colorOf(static_cast<int>(c));
        painter.setPen(QPen(color, 3));
        painter.drawLine(QPointF(legendLeft, y + 9), QPointF(legendLeft + 26, y + 9));
        painter.setPen(ink);
        painter.setFont(sized(base, 13, true));
        const QString name = QString::fromStdString(column.column.name);
        painter.drawText(QPointF(legendLeft + 34, y + 14), name);
        painter.setFont(label);
        // The type starts after the name's width in the bold font it was drawn with, plus 6
        // pixels.
        painter.drawText(
            QPointF(legendLeft + 40 + QFontMetricsF(sized(base, 13, true)).horizontalAdvance(name), y + 14),
            QString::fromStdString(column.column.type.name()));
        painter.setFont(smallLabel);
        painter.setPen(ink.lighter(150));
        QString detail = limitsText(column);
        // a line drawn exactly over another's is named, or the legend would promise a line nobody sees
        for (size_t earlier = 0; earlier < c; ++earlier)
            if (sameLine(map_.columns[earlier], column)) {
                // Only the first earlier column with the same line is named.
                detail = QObject::tr("its line lies under %1's; ")
                             .arg(QString::fromStdString(map_.columns[earlier].column.name))
                    + detail;
                break;
            }
        if (!column.column.format.displayFormat.empty())
            detail += QObject::tr("; shown as %1").arg(QString::fromStdString(column.column.format.displayFormat));
        painter.drawText(QRectF(legendLeft + 34, y + 18, LegendWidth - 34, 44), Qt::TextWordWrap | Qt::AlignTop,
                         detail);
        y += 64;
    }
    // key
    y += 8;
    painter.setFont(smallLabel);
    // keyLine captures y by reference and moves it down 18 pixels after each entry; the hand-drawn
    // entries below advance y the same way.
    const auto keyLine = [&](const QPen& pen, const QString& text) {
        painter.setPen(pen);
        painter.drawLine(QPointF(legendLeft, y + 6), QPointF(legendLeft + 26, y + 6));
        painter.setPen(ink);
        painter.drawText(QPointF(legendLeft + 34, y + 10), text);
        y += 18;
    };
    keyLine(QPen(ink, 3), QObject::tr("digits of the value read back"));
    QPen dashed(ink, 1.2);
    dashed.setDashPattern({4, 2});
    keyLine(dashed, QObject::tr("digits the display mask shows"));
    // The refused swatch repeats the lane's look in grey: a translucent fill plus hatching.
    const QRectF refusedKey(legendLeft, y, 26, 11);
    painter.fillRect(refusedKey, QColor(0x90, 0x90, 0x90, 70));
    hatch(painter, refusedKey, ink);
    painter.drawText(QPointF(legendLeft + 34, y + 10), QObject::tr("lane: values the column refuses"));
    y += 18;
    painter.setPen(QPen(ink, 2));
    painter.drawLine(QPointF(legendLeft + 13, y), QPointF(legendLeft + 13, y + 12));
    painter.setPen(ink);
    painter.drawText(QPointF(legendLeft + 34, y + 10), QObject::tr("lane: largest value of the column"));
    y += 18;
    QPolygonF triangle;
    triangle << QPointF(legendLeft + 13, y) << QPointF(legendLeft + 8, y + 11) << QPointF(legendLeft + 18, y + 11);
    painter.setBrush(ink);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(triangle);
    painter.setPen(ink);
    painter.drawText(QPointF(legendLeft + 34, y + 10), QObject::tr("lane: its last decimal (scale)"));
    painter.restore();
}

QPointF PrecisionChart::positionOf(const ChartPoint& at, const QRectF& area) const
{
    // Uses the same geometry as paint. at() throws std::out_of_range for a column or point index
    // outside the map.
    const Geometry g = geometry(area);
    const roundtrip::MapPoint& point
        = map_.columns.at(static_cast<size_t>(at.column)).points.at(static_cast<size_t>(at.point));
    // a refused probe is found on its lane
    if (point.refused)
        return {g.x(point.magnitude), g.lane(at.column).center().y()};
    return {g.x(point.magnitude), g.y(at.shown ? point.shownDigits : point.keptDigits)};
}

std::optional<ChartPoint> PrecisionChart::pointAt(const QPointF& position, const QRectF& area, qreal radius) const
{
    std::optional<ChartPoint> nearest;
    // Squared distances are compared, so no square root is needed: a radius of 5 starts best at
    // 25. The strict comparison keeps the first candidate among equal distances, taken column by
    // column with kept before shown.
    qreal best = radius * radius;
    for (size_t c = 0; c < map_.columns.size(); ++c) {
        const auto& points = map_.columns[c].points;
        for (size_t p = 0; p < points.size(); ++p) {
            for (const bool shown : {false, true}) {
                const ChartPoint candidate{static_cast<int>(c), static_cast<int>(p), shown};
                const QPointF d = positionOf(candidate, area) - position;
                const qreal distance = d.x() * d.x() + d.y() * d.y();
                if (distance < best) {
                    best = distance;
                    nearest = candidate;
                }
            }
        }
    }
    return nearest;
}

std::vector<ChartPoint> PrecisionChart::pointsAt(const QPointF& position, const QRectF& area, qreal radius) const
{
    // Gathers what lies under the nearest point: the same probe index in every column and on both
    // lines, kept when less than a pixel away, as with lines drawn over each other. The nearest
    // point comes first.
    const auto nearest = pointAt(position, area, radius);
    if (!nearest)
        return {};
    std::vector<ChartPoint> points{*nearest};
    const QPointF at = positionOf(*nearest, area);
    for (size_t c = 0; c < map_.columns.size(); ++c)
        for (const bool shown : {false, true}) {
            const ChartPoint other{static_cast<int>(c), nearest->point, shown};
            if (other.column == nearest->column && other.shown == nearest->shown)
                continue;
            // A column with fewer probes has no point at this index and is skipped.
            if (other.point < static_cast<int>(map_.columns[c].points.size())
                && QLineF(positionOf(other, area), at).length() < 1)
                points.push_back(other);
        }
    return points;
}

QString PrecisionChart::describe(const ChartPoint& at) const
{
    const roundtrip::ColumnMap& column = map_.columns.at(static_cast<size_t>(at.column));
    const roundtrip::MapPoint& point = column.points.at(static_cast<size_t>(at.point));
    // Names, types and typed text are escaped because the result is rich text.
    QString text
        = QStringLiteral("<b>%1</b> %2<br>").arg(escaped(column.column.name), escaped(column.column.type.name()));
    text += QObject::tr("typed %1").arg(escaped(point.typed)) + QStringLiteral("<br>");
    if (point.refused)
        text += QObject::tr("refused");
    else
        text += QObject::tr("%1 of %2 digits kept, %3 shown")
                    .arg(locale_.toString(point.keptDigits), locale_.toString(MostDigits),
                         locale_.toString(point.shownDigits));
    // the report's header and the line, without the rule between them
    QStringList lines = QString::fromStdString(point.reportLine).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty lines were dropped by the split. The second line is removed only when there are more
    // than two, so a one- or two-line report stays whole.
    if (lines.size() > 2)
        lines.removeAt(1);
    text += QStringLiteral("<pre>") + lines.join(QLatin1Char('\n')).toHtmlEscaped() + QStringLiteral("</pre>");
    return text;
}

QString PrecisionChart::title() { return QObject::tr("Precision map"); }

QString PrecisionChart::summary() const
{
    return QObject::tr("How many significant digits of a %1-digit value each numeric column keeps through the round "
                       "trip: read back from the engine, and shown by its display mask, for values from 10^%2 to "
                       "10^%3. %4 columns, one item each.")
        .arg(locale_.toString(MostDigits), locale_.toString(roundtrip::MapLowestPower),
             locale_.toString(roundtrip::MapHighestPower), locale_.toString(static_cast<int>(map_.columns.size())));
}

QString PrecisionChart::columnName(int c) const
{
    const roundtrip::ColumnMap& column = map_.columns.at(static_cast<size_t>(c));
    return QString::fromStdString(column.column.name) + QLatin1Char(' ')
        + QString::fromStdString(column.column.type.name());
}

QString PrecisionChart::columnReading(int c) const
{
    const roundtrip::ColumnMap& column = map_.columns.at(static_cast<size_t>(c));
    QStringList steps;
    constexpr int Step = 5;
    // Every fifth power from the lowest up. For each, min_element picks the probe whose magnitude
    // is nearest, taking the first of any tie.
    for (int power = roundtrip::MapLowestPower; power <= roundtrip::MapHighestPower; power += Step) {
        // the probe nearest to the power: five a decade, so one lies on it
        const auto nearest = std::min_element(column.points.begin(), column.points.end(),
                                              [power](const roundtrip::MapPoint& a, const roundtrip::MapPoint& b) {
                                                  return std::abs(a.magnitude - power) < std::abs(b.magnitude - power);
                                              });
        // min_element returns end only when the column has no probes, and the reading then lists
        // no steps.
        if (nearest == column.points.end())
            break;
        steps << (nearest->refused ? QObject::tr("10^%1 refused").arg(locale_.toString(power))
                                   : QObject::tr("10^%1 %2 and %3")
                                         .arg(locale_.toString(power), locale_.toString(nearest->keptDigits),
                                              locale_.toString(nearest->shownDigits)));
    }
    return limitsText(column) + QStringLiteral(". ")
        + QObject::tr("Digits kept, read back and shown: %1.").arg(steps.join(QStringLiteral("; ")));
}

void writeChart(const roundtrip::PrecisionMap& map, const QString& path, QLocale locale)
{
    const PrecisionChart chart(map, std::move(locale));
    // The picture has the fixed exportSize(), and writePicture throws ChartError for another
    // extension or a failed write.
    writePicture(path, PrecisionChart::exportSize(), QStringLiteral("Precision map"),
                 [&](QPainter& painter, const QRectF& area) { chart.paint(painter, area); });
}

}  // namespace chart
