/*
 * Sizes a table view's number columns by measuring cell and title texts in the view's own fonts.
 * The free functions give the width a column needs, the widest any fitted column may become, and
 * whether one cell's text is cut. ColumnFitter records each column's widest measured text and its
 * row, so a model notice about one row measures only that row instead of every measured row.
 * setMinimumWidths must run first: it sizes the widest_ vector that the other methods index by
 * column.
 */
#include "widgets/column_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace widgets {

namespace {

// The item view's own space around a cell's text, and the grid line.
int cellPadding(const QTableView& view)
{
    // With a focus frame margin of 2, margin is 3 and the padding is 2 * 3 + 2 = 8 pixels.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return 2 * margin + 2;
}

// Only row 0's cell is asked for the role, and an empty model counts as not fitted.
bool fitted(const QTableView& view, int column)
{
    const QAbstractItemModel* model = view.model();
    return model && model->rowCount() > 0 && model->index(0, column).data(FittedWidthRole).toBool();
}

struct RowRange {
    int first, end;
    bool contains(int row) const { return row >= first && row < end; }
};

RowRange measuredRows(const QTableView& view)
{
    // rowAt(0) is -1 when no row sits at the top; it becomes 0. With 1200 rows and row 900 at the
    // top, min(1200, 900 + 500) measures rows 900 to 1199.
    const int first = std::max(0, view.rowAt(0));
    return {first, std::min(view.model()->rowCount(), first + MeasuredRows)};
}

int textWidth(const QTableView& view, int row, int column)
{
    return view.fontMetrics().horizontalAdvance(view.model()->index(row, column).data().toString());
}

// The widest text of the measured rows: its width and row (-1: none).
std::pair<int, int> widestText(const QTableView& view, int column)
{
    // Only a strictly wider text replaces the record, so a tie keeps the earlier row, and
    // all-empty texts leave row -1.
    int widest = 0, widestRow = -1;
    if (!view.model())
        return {widest, widestRow};
    const RowRange rows = measuredRows(view);
    for (int row = rows.first; row < rows.end; ++row)
        if (const int width = textWidth(view, row, column); width > widest) {
            widest = width;
            widestRow = row;
        }
    return {widest, widestRow};
}

int titleWidth(const QTableView& view, int column)
{
    const QString title = view.model()->headerData(column, Qt::Horizontal).toString();
    return view.horizontalHeader()->fontMetrics().horizontalAdvance(title);
}

}  // namespace

int neededColumnWidth(const QTableView& view, int column)
{
    if (!view.model())
        return 0;
    // The title counts as well, so a column of short numbers still shows its whole heading.
    return std::max(widestText(view, column).first, titleWidth(view, column)) + cellPadding(view);
}

int maximumColumnWidth(const QTableView& view)
{
    return view.fontMetrics().horizontalAdvance(QString(40, QLatin1Char('0'))) + cellPadding(view);
}

bool cellTextCut(const QTableView& view, const QModelIndex& index)
{
    const int needed = view.fontMetrics().horizontalAdvance(index.data().toString()) + cellPadding(view);
    return needed > view.columnWidth(index.column());
}

// ---------------------------------------------------------------- ColumnFitter

void ColumnFitter::setMinimumWidths(const QVector<int>& widths)
{
    // Assigning new minimums drops every recorded widest text.
    minimum_ = widths;
    widest_ = QVector<Widest>(widths.size());
}

void ColumnFitter::fitColumns(int column)
{
    for (int c = 0; c < minimum_.size(); ++c)
        if (column < 0 || c == column)
            fitColumn(c);
}

void ColumnFitter::fitColumn(int column)
{
    // A column that does not fit keeps its width; only its record is cleared.
    if (!fitted(view_, column)) {
        widest_[column] = {};
        return;
    }
    const auto [width, row] = widestText(view_, column);
    widest_[column] = {width, row};
    setWidth(column, width);
}

void ColumnFitter::fitRow(int row, int column)
{
    // Rows outside the measured range never change a width.
    if (!measuredRows(view_).contains(row) || !fitted(view_, column))
        return;
    const int width = textWidth(view_, row, column);
    Widest& widest = widest_[column];
    // the widest text got narrower: which one is widest now only every row tells
    if (row == widest.row && width < widest.width) {
        fitColumn(column);
        return;
    }
    // A text no wider than the recorded widest changes nothing.
    if (width <= widest.width)
        return;
    widest = {width, row};
    setWidth(column, width);
}

void ColumnFitter::setWidth(int column, int textWidth)
{
    const int needed = std::max(textWidth, titleWidth(view_, column)) + cellPadding(view_);
    const int minimum = minimum_[column];
    // std::clamp needs its low bound not above its high one. When a designed width exceeds forty
    // digits, the max() keeps that order and pins the column at its minimum.
    view_.setColumnWidth(column, std::clamp(needed, minimum, std::max(minimum, maximumColumnWidth(view_))));
}

void ColumnFitter::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // Columns past those given minimum widths are not fitted.
    const int lastColumn = std::min(bottomRight.column(), int(minimum_.size()) - 1);
    for (int c = topLeft.column(); c <= lastColumn; ++c) {
        if (topLeft.row() == bottomRight.row())
            fitRow(topLeft.row(), c);
        else
            fitColumn(c);
    }
}

void ColumnFitter::rowsInserted(int first, int last)
{
    // Recorded rows shift first, so fitRow compares against the widest text's new row. For
    // example, inserting rows 3 to 4 moves a widest row 5 to 7.
    const int count = last - first + 1;
    for (Widest& widest : widest_)
        if (widest.row >= first)
            widest.row += count;
    // rows counted on beyond the measured ones, as a big table's keys arrive, cost nothing
    const RowRange measured = measuredRows(view_);
    if (last < measured.first || first >= measured.end)
        return;
    for (int c = 0; c < minimum_.size(); ++c) {
        if (count == 1)
            fitRow(first, c);
        else
            fitColumn(c);
    }
}

void ColumnFitter::rowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    for (int c = 0; c < minimum_.size(); ++c) {
        int& row = widest_[c].row;
        // A widest row after the removed block moves up by count. One inside the block makes the
        // column be measured again.
        if (row > last)
            row -= count;
        else if (row >= first)
            fitColumn(c);  // the widest text went with its row
    }
}

void ColumnFitter::rowsShifted(int rows)
{
    for (Widest& widest : widest_) {
        const int row = widest.row - rows;
        // Rows 100 moved up: row 150 becomes 50, row 30 becomes -1, and a row beyond rowCount also
        // becomes -1.
        widest.row = widest.row >= 0 && row >= 0 && row < view_.model()->rowCount() ? row : -1;
    }
}

}  // namespace widgets
