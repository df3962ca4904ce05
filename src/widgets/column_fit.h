#pragma once
// Number columns as wide as their widest shown text, so that every digit
// is readable without dragging. A column never gets narrower than its
// designed width nor wider than a sane maximum; beyond that the cell shows
// its start and a cut mark, and its whole text as a tooltip.
//
// Only the rows the view holds near what it shows are measured: the query
// may hold a window of a very large table, and the widths must cost what a
// screenful costs.

class QModelIndex;
class QTableView;

namespace widgets {

// At most this many rows, from the first one shown, are measured.
inline constexpr int MeasuredRows = 500;

// The width the column's widest measured text and its title need.
int neededColumnWidth(const QTableView& view, int column);
// The widest a fitted column becomes: forty digits.
int maximumColumnWidth(const QTableView& view);
// Fits one column whose cells are right-aligned numbers; other columns are
// left alone. `minimum` is its designed width.
void fitNumberColumn(QTableView& view, int column, int minimum);
// The cell's text is wider than its column shows.
bool cellTextCut(const QTableView& view, const QModelIndex& index);

}  // namespace widgets
