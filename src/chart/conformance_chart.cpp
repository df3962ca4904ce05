/*
 * Draws the conformance matrix as rows of stacked bars and answers hover questions about them. The
 * constructor picks the rows of one mode, or the read rows with the operations as columns, and
 * keeps pointers into the referenced matrix, so the matrix must outlive the chart and keep its
 * rows in place. geometry() recomputes the layout from an area on each call with the same 13-pixel
 * font that paint uses. paint, cellAt and preferredSize all go through it, so a hovered point maps
 * to the bar drawn there.
 */
#include "chart/conformance_chart.h"

#include "chart/picture_file.h"
#include "conformance/adapters.h"

#include <QFontMetricsF>
#include <QPainter>

namespace chart {

namespace {

// A row takes RowHeight, and its bar fills all of it but 4 pixels above and below. HeaderHeight is
// only the smallest header; geometry grows it to fit the tallest wrapped heading.
constexpr qreal RowHeight = 26, HeaderHeight = 44, LegendHeight = 64, Margin = 12, BarGap = 14;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString escaped(const std::string& text) { return qs(text).toHtmlEscaped(); }

}  // namespace

// The layout for one area: labelWidth fits the widest row label, barWidth shares what is left
// among the columns, and top is where row 0 begins under the header.
struct ConformanceChart::Geometry {
    QRectF area;
    qreal labelWidth = 0, barWidth = 0, top = 0, headerHeight = HeaderHeight;
    QRectF bar(int row, int column) const
    {
        // Column c starts after the margin, the label column and c bars with their gaps. With
        // labelWidth 100 and barWidth 200, column 1 starts at left + 12 + 100 + 214 = 326, and row
        // 2 spans top + 56 to top + 74.
        return {area.left() + Margin + labelWidth + column * (barWidth + BarGap), top + row * RowHeight + 4, barWidth,
                RowHeight - 8};
    }
};

// The color is looked up by the outcome's integer value, so the order of the table is what ties a
// color to an outcome, and that value must lie below OutcomeCount.
QColor outcomeColor(conformance::Outcome outcome)
{
    // greens for a value kept, yellows to oranges for digits lost, reds for
    // another number, then what is no number at all
    static const QColor colors[conformance::OutcomeCount] = {
        QColor(0x2c, 0xa0, 0x2c),  // exact
        QColor(0x74, 0xc4, 0x76),  // wrong sign of zero
        QColor(0x9a, 0xcd, 0x32),  // nearest double
        QColor(0xf0, 0xc0, 0x1e),  // off by one ulp
        QColor(0xf5, 0xd7, 0x7a),  // double printed short
        QColor(0xff, 0x99, 0x33),  // rounded to fewer digits
        QColor(0xe0, 0x6c, 0x00),  // cut to fewer digits
        QColor(0x8b, 0x1a, 0x1a),  // beyond a double's range
        QColor(0xd6, 0x27, 0x28),  // wrong scale or low 64 bits
        QColor(0xe3, 0x77, 0xc2),  // other value
        QColor(0xc0, 0x39, 0x2b),  // not found
        QColor(0xa9, 0x32, 0x26),  // another row found
        QColor(0x94, 0x67, 0xbd),  // NULL or placeholder
        QColor(0x8c, 0x56, 0x4b),  // raw bytes
        QColor(0x7f, 0x7f, 0x7f),  // error
        QColor(0x30, 0x30, 0x30),  // crash or hang
    };
    return colors[static_cast<int>(outcome)];
}

ConformanceChart::ConformanceChart(const conformance::Matrix& matrix, std::string mode)
    : matrix_(matrix),
      mode_(std::move(mode))
{
    // the operations are columns of the read rows
    const bool operations = mode_ == OperationsMode;
    columns_ = operations ? matrix_.operations : conformance::columnsOf(matrix_);
    // Rows keep the matrix's order. In OperationsMode a row qualifies by having mode "read";
    // otherwise its mode must equal mode_ exactly, so a mode no row carries gives a chart with no
    // rows.
    for (const conformance::MatrixRow& row : matrix_.rows)
        if (row.mode == (operations ? std::string("read") : mode_))
            rows_.push_back(&row);
}

namespace {

// A heading wraps between words; one word wider than its bar (a user's
// TABLE.COLUMN) wraps anywhere rather than being cut off.
int headingFlags(const QFontMetricsF& metrics, qreal width, const QString& heading)
{
    // Measures the heading word-wrapped in a box as wide as the bar and practically unbounded in
    // height. If the widest wrapped line fits, allowing half a pixel, word wrapping is kept;
    // otherwise any break point is allowed.
    const int words = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap;
    return metrics.boundingRect(QRectF(0, 0, width, 1e4), words, heading).width() <= width + 0.5
        ? words
        : Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWrapAnywhere;
}

}  // namespace

QSize ConformanceChart::preferredSize() const
{
    // The width is always 1280, and the height follows the rows: a 44-pixel header and 10 rows
    // give 44 + 260 + 64 + 24 = 392. The zero height does not matter, since only the width shapes
    // the bars and headings.
    const Geometry g = geometry(QRectF(0, 0, 1280, 0));
    return {1280, static_cast<int>(g.headerHeight + rows_.size() * RowHeight + LegendHeight + 2 * Margin)};
}

ConformanceChart::Geometry ConformanceChart::geometry(const QRectF& area) const
{
    Geometry g;
    g.area = area;
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    for (const auto* row : rows_)
        g.labelWidth = std::max(g.labelWidth, metrics.horizontalAdvance(qs(row->label())) + 16);
    // At least one column is counted, so the share below never divides by zero when there are no
    // columns.
    const int columns = std::max(1, static_cast<int>(columns_.size()));
    // Bars never get narrower than 40 pixels, so with many columns they can run past the right
    // edge. Example: 1280 wide, labels 116 and four columns give (1280 - 24 - 116 - 42) / 4 =
    // 274.5.
    g.barWidth = std::max<qreal>(40, (area.width() - 2 * Margin - g.labelWidth - (columns - 1) * BarGap) / columns);
    for (const conformance::MatrixColumn& column : columns_) {
        const QString heading = qs(conformance::columnHeading(column));
        const QRectF room(0, 0, g.barWidth, 1e4);
        // The header grows to the tallest heading wrapped to the bar width, plus 8. paint takes
        // those 8 off the heading box, so headings end 8 pixels above the first row.
        g.headerHeight
            = std::max(g.headerHeight,
                       metrics.boundingRect(room, headingFlags(metrics, g.barWidth, heading), heading).height() + 8);
    }
    g.top = area.top() + Margin + g.headerHeight;
    return g;
}

void ConformanceChart::paint(QPainter& painter, const QRectF& area) const
{
    // The state is saved here and restored at the end, so the pens, brushes, font and hints set
    // below do not reach the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const Geometry g = geometry(area);
    const auto& columns = columns_;
    painter.setPen(Qt::black);
    for (size_t c = 0; c < columns.size(); ++c) {
        const QRectF header(g.bar(0, static_cast<int>(c)).left(), area.top() + Margin, g.barWidth, g.headerHeight - 8);
        const QString heading = qs(conformance::columnHeading(columns[c]));
        painter.drawText(header, headingFlags(QFontMetricsF(font), g.barWidth, heading), heading);
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const conformance::MatrixRow& row = *rows_[r];
        const QRectF label(area.left() + Margin, g.top + r * RowHeight, g.labelWidth - 8, RowHeight);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, qs(row.label()));
        for (size_t c = 0; c < columns.size(); ++c) {
            const QRectF bar = g.bar(static_cast<int>(r), static_cast<int>(c));
            const auto found = row.cells.find(columns[c].name);
            // A cell is drawn as a dashed "not measured" box in three cases: the row carries a
            // reason it was not measured, it has no cell under this column's name, or its cell has
            // no results. The last case also keeps the division below from dividing by zero.
            if (!row.unavailable.empty() || found == row.cells.end() || found->second.total() == 0) {
                painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(bar);
                painter.setPen(Qt::darkGray);
                painter.drawText(bar, Qt::AlignCenter, QStringLiteral("not measured"));
                continue;
            }
            const conformance::Cell& cell = found->second;
            qreal x = bar.left();
            painter.setPen(Qt::NoPen);
            // Segments go left to right in outcome order, each as wide as its share. A 200-pixel
            // bar with 30 exact results and 10 others, out of 40, gets 150 and 50 pixels.
            for (int o = 0; o < conformance::OutcomeCount; ++o) {
                const int n = cell.counts[static_cast<size_t>(o)];
                if (n == 0)
                    continue;
                const qreal w = bar.width() * n / cell.total();
                painter.setBrush(outcomeColor(static_cast<conformance::Outcome>(o)));
                painter.drawRect(QRectF(x, bar.top(), w, bar.height()));
                x += w;
            }
            painter.setPen(Qt::white);
            painter.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("%1/%2").arg(cell.exact()).arg(cell.total()));
        }
    }
    // the legend: every class, in order from best to worst
    qreal x = area.left() + Margin;
    qreal y = g.top + rows_.size() * RowHeight + 16;
    const QFontMetricsF metrics(font);
    for (int o = 0; o < conformance::OutcomeCount; ++o) {
        const QString name = qs(std::string(conformance::outcomeName(static_cast<conformance::Outcome>(o))));
        const qreal width = 18 + metrics.horizontalAdvance(name) + 18;
        if (x + width > area.right() - Margin) {
            x = area.left() + Margin;
            y += 22;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(outcomeColor(static_cast<conformance::Outcome>(o)));
        painter.drawRect(QRectF(x, y + 3, 12, 12));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + 18, y + 14), name);
        x += width;
    }
    painter.restore();
}

std::optional<MatrixCell> ConformanceChart::cellAt(const QPointF& position, const QRectF& area) const
{
    const Geometry g = geometry(area);
    // Returns the first bar that contains the point, using the same geometry as paint. Headings,
    // labels, the gaps between bars and the legend give nothing.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
            if (g.bar(r, c).contains(position))
                return MatrixCell{r, c};
    return std::nullopt;
}

QString ConformanceChart::describe(const MatrixCell& at) const
{
    // at() throws std::out_of_range for a cell outside this chart's rows or columns.
    const conformance::MatrixRow& row = *rows_.at(static_cast<size_t>(at.row));
    const conformance::MatrixColumn& column = columns_.at(static_cast<size_t>(at.column));
    // Each text taken from the matrix is HTML-escaped, since the result is rich text and labels or
    // values may hold markup characters.
    QString text = QStringLiteral("<b>%1</b>, %2, %3<br>")
                       .arg(escaped(row.label()), escaped(row.mode), escaped(conformance::columnHeading(column)));
    if (!row.version.empty())
        text += QStringLiteral("version %1%2<br>")
                    .arg(escaped(row.version),
                         row.clientVersion.empty() ? QString()
                                                   : QStringLiteral(", client ") + escaped(row.clientVersion));
    // A row that was not measured reports only its reason, even if it carries cells.
    if (!row.unavailable.empty())
        return text + QStringLiteral("not measured: ") + escaped(row.unavailable);
    const auto found = row.cells.find(column.name);
    if (found == row.cells.end())
        return text + QStringLiteral("not measured");
    const conformance::Cell& cell = found->second;
    for (int o = 0; o < conformance::OutcomeCount; ++o)
        if (const int n = cell.counts[static_cast<size_t>(o)])
            text += QStringLiteral("%1: %2<br>")
                        .arg(qs(std::string(conformance::outcomeName(static_cast<conformance::Outcome>(o)))))
                        .arg(n);
    if (!cell.misses.empty()) {
        text += QStringLiteral("<br>worst:<br>");
        // The misses are copied because the chart is const. A stable sort on descending outcome
        // puts the worst classes first and keeps the recorded order among equal ones; the first
        // five are shown.
        std::vector<conformance::Miss> worst = cell.misses;
        std::stable_sort(worst.begin(), worst.end(),
                         [](const auto& a, const auto& b) { return a.outcome > b.outcome; });
        for (size_t i = 0; i < std::min<size_t>(worst.size(), 5); ++i)
            text += QStringLiteral("%1 → %2 <i>(%3%4)</i><br>")
                        .arg(escaped(worst[i].engine), escaped(worst[i].got.empty() ? "(nothing)" : worst[i].got),
                             qs(std::string(conformance::outcomeName(worst[i].outcome))),
                             worst[i].type.empty() ? QString() : QStringLiteral(", ") + escaped(worst[i].type));
    }
    return text;
}

void writeConformanceChart(const conformance::Matrix& matrix, const QString& path)
{
    const ConformanceChart chart(matrix);
    // The chart shows the read rows, and writePicture throws ChartError for another extension or a
    // failed write.
    writePicture(path, chart.preferredSize(), QStringLiteral("Which access layer keeps your digits"),
                 [&](QPainter& painter, const QRectF& area) { chart.paint(painter, area); });
}

}  // namespace chart
