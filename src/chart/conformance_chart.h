#pragma once
// The conformance matrix drawn: a row for each access layer as measured,
// a bar for each column type, the bar split by outcome class from exact
// (green) to crash or hang. The window's Drivers dialog and
// numbench-conformance's picture paint with the same painter.

#include "conformance/matrix.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace chart {

struct MatrixCell {
    int row = 0;  // among the rows of the chart's mode
    int column = 0;
};

class ConformanceChart {
public:
    // The rows of one mode ("read", "write text", "write native", "find
    // text", "find native"), a bar for each column; OperationsMode: the read
    // rows, a bar for each operation the engine computed.
    ConformanceChart(const conformance::Matrix& matrix, std::string mode = "read");
    static constexpr const char* OperationsMode = "operations";

    void paint(QPainter& painter, const QRectF& area) const;
    std::optional<MatrixCell> cellAt(const QPointF& position, const QRectF& area) const;
    // What hovering a cell tells: the counts by class and the worst
    // examples (rich text).
    QString describe(const MatrixCell& cell) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The height the painting wants for its rows at this font size.
    QSize preferredSize() const;

private:
    struct Geometry;
    Geometry geometry(const QRectF& area) const;

    const conformance::Matrix& matrix_;
    std::string mode_;
    std::vector<const conformance::MatrixRow*> rows_;
    std::vector<conformance::MatrixColumn> columns_;
};

QColor outcomeColor(conformance::Outcome outcome);

// SVG or PNG by the file's extension; throws ChartError.
void writeConformanceChart(const conformance::Matrix& matrix, const QString& path);

}  // namespace chart
