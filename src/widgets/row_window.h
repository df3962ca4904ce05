#pragma once
// Which of a query's rows a grid's model holds. A view keeps a few bytes for
// every row of its model (its row header's sizes and positions), so a table
// of a hundred million rows is shown through a window of at most size() of
// them: the window moves with the query's current row and with the grid's
// scroll bar over the whole table; tables up to size() rows fit in one
// window that never moves.
//
// The window only counts: the model announces each change to its views
// (see DataGridModel), and a change that adds or takes away model rows
// comes in two steps so that the announcement can stand between them.

#include <algorithm>

namespace widgets {

class RowWindow {
public:
    static constexpr int DefaultSize = 100000;

    int size() const { return size_; }
    // At least 2; reset() lays the window out again.
    void setSize(int rows) { size_ = std::max(2, rows); }

    int first() const { return first_; }  // the query row of model row 0
    int rows() const { return rows_; }  // model rows
    int total() const { return total_; }  // query rows

    // Between model and query rows; -1 outside the window.
    int queryRow(int modelRow) const { return modelRow >= 0 && modelRow < rows_ ? first_ + modelRow : -1; }
    int modelRow(int queryRow) const;
    // Where a window of the same rows starting at `first` would start.
    int clampedFirst(int first) const { return std::clamp(first, 0, std::max(0, total_ - rows_)); }
    // Where the window would start to show `queryRow` at its middle; first()
    // when it shows the row already, or there is no such row.
    int firstShowing(int queryRow) const;
    // The rows the query has said so far end in the window.
    bool atEnd() const { return first_ + rows_ == total_; }

    // The query's rows anew: as many as fit, around the current row.
    void reset(int total, int current);
    void moveTo(int first) { first_ = clampedFirst(first); }

    // A row added to the query at `queryRow`: the model row it comes in
    // at, grow() to follow once announced; -1 when the window only shifts
    // to keep showing the same rows, or the row is past it.
    int insertAt(int queryRow);
    void grow(int rows) { rows_ += rows; }
    // A row taken from the query at `queryRow`: the model row that goes,
    // shrink() to follow once announced; -1 as for insertAt.
    int removeAt(int queryRow);
    void shrink() { --rows_; }
    // The query has counted `total` rows: how many model rows the window
    // has then (a window at the end of the rows grows with them up to its
    // size); grow() by the difference once announced.
    int rowsAfterAppend(int total);

private:
    int size_ = DefaultSize;
    int first_ = 0;
    int rows_ = 0;
    int total_ = 0;
};

}  // namespace widgets
