#pragma once
// Number columns as wide as their widest shown text, so that every digit
// is readable without dragging. A column never gets narrower than its
// designed width nor wider than a sane maximum; beyond that the cell shows
// its start and a cut mark, and its whole text as a tooltip.
//
// Which columns fit: those whose model answers FittedWidthRole with true
// for their cells (numbers, dates: texts of one form and a bounded length);
// the others (free text) keep their designed width.
//
// Only the rows the view holds near what it shows are measured: the query
// may hold a window of a very large table, and the widths must cost what a
// screenful costs.

#include <QVector>
#include <Qt>

class QModelIndex;
class QTableView;

namespace widgets {

inline constexpr int FittedWidthRole = Qt::UserRole + 40;

// At most this many rows, from the first one shown, are measured.
inline constexpr int MeasuredRows = 500;

// The width the column's widest measured text and its title need.
int neededColumnWidth(const QTableView& view, int column);
// The widest a fitted column becomes: forty digits.
int maximumColumnWidth(const QTableView& view);
// The cell's text is wider than its column shows.
bool cellTextCut(const QTableView& view, const QModelIndex& index);

// Keeps the number columns of a view fitted while what they show changes.
// Every row of a column is measured again only when many rows changed, or
// when the row that held its widest text now holds a narrower one; one
// changed row is otherwise measured alone, so a posted row costs a row's
// worth of measuring, not a window's.
class ColumnFitter {
public:
    explicit ColumnFitter(QTableView& view) : view_(view) { }

    // Each column's designed width, its minimum.
    void setMinimumWidths(const QVector<int>& widths);
    // Measures every row of the column again; -1 every column.
    void fitColumns(int column = -1);
    // The model's change notices, after the view has taken them.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    // Row r now shows what row r + rows showed (a window of rows moved).
    void rowsShifted(int rows);

private:
    void fitColumn(int column);
    void fitRow(int row, int column);
    void setWidth(int column, int textWidth);

    // A column's widest measured text: its width and row (-1: none).
    struct Widest {
        int width = 0;
        int row = -1;
    };

    QTableView& view_;
    QVector<int> minimum_;
    QVector<Widest> widest_;
};

}  // namespace widgets
