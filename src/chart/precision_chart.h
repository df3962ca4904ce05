#pragma once
// The precision map drawn with QPainter: one thick line a column for the
// digits the read-back value keeps, a thin one for what its display mask
// shows, the range it refuses shaded in a lane of its own under the plot,
// with its limits (smallest decimal, largest value) marked there, and the
// double's 15 to 17 digits as a band. The window's dialog and
// numbench-report's --plot draw with the same painter.

#include "chart/picture_file.h"
#include "roundtrip/precision_map.h"

#include <QColor>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

class QPainter;

namespace chart {

struct ChartPoint {
    int column = 0;
    int point = 0;
    bool shown = false;  // on the display line, not the read-back line
};

class PrecisionChart {
public:
    // Numbers and the largest values are written in `locale`'s notation.
    explicit PrecisionChart(const roundtrip::PrecisionMap& map, QLocale locale = QLocale());

    void paint(QPainter& painter, const QRectF& area) const;
    // The point of a line nearest to `position` within `radius` pixels, as
    // painted into `area`.
    std::optional<ChartPoint> pointAt(const QPointF& position, const QRectF& area, qreal radius) const;
    // That point and every other lying on it: columns of one type draw
    // their lines on top of each other.
    std::vector<ChartPoint> pointsAt(const QPointF& position, const QRectF& area, qreal radius) const;
    QPointF positionOf(const ChartPoint& point, const QRectF& area) const;
    // What hovering a point tells: the probe, the digits, and the round trip
    // as numbench-report prints it (rich text).
    QString describe(const ChartPoint& point) const;

    // The chart in words, for whoever cannot see it (a screen reader): what
    // it shows, and for each column its name and type and the digits it
    // keeps, read back and shown, at every fifth power of ten.
    static QString title();
    int columnCount() const { return static_cast<int>(map_.columns.size()); }
    QString summary() const;
    QString columnName(int column) const;
    QString columnReading(int column) const;

    static QColor colorOf(int column);
    // The size the exported picture has.
    static QSize exportSize() { return {1280, 760}; }

private:
    struct Geometry;
    Geometry geometry(const QRectF& area) const;
    QString largestText(const roundtrip::ColumnLimits& limits) const;
    QString limitsText(const roundtrip::ColumnMap& column) const;

    const roundtrip::PrecisionMap& map_;
    QLocale locale_;
};

// Writes the chart to `path`: SVG for ".svg", PNG for ".png". Throws
// ChartError naming the file for any other extension or a file that cannot
// be written. Needs a QGuiApplication (fonts).
void writeChart(const roundtrip::PrecisionMap& map, const QString& path, QLocale locale = QLocale());

}  // namespace chart
