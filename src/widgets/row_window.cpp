/*
 * Implements the counting of a RowWindow: each method only moves first_, rows_ and total_, or maps
 * between query and model rows. insertAt, removeAt and rowsAfterAppend leave rows_ for grow() or
 * shrink() to change after the model's announcement.
 */
#include "widgets/row_window.h"

namespace widgets {

int RowWindow::modelRow(int queryRow) const
{
    const int row = queryRow - first_;
    return queryRow >= 0 && row >= 0 && row < rows_ ? row : -1;
}

int RowWindow::firstShowing(int queryRow) const
{
    if (queryRow < 0 || queryRow >= total_ || modelRow(queryRow) >= 0)
        return first_;
    // With rows_ 100000 and queryRow 250000, the window would start at 200000, clamped to between
    // 0 and total_ minus rows_.
    return clampedFirst(queryRow - rows_ / 2);
}

void RowWindow::reset(int total, int current)
{
    total_ = total;
    rows_ = std::min(total_, size_);
    first_ = clampedFirst(current - rows_ / 2);
}

int RowWindow::insertAt(int queryRow)
{
    ++total_;
    if (queryRow < first_) {
        ++first_;  // the window keeps showing the same rows
        return -1;
    }
    // The `<=` lets a row added just after the last model row come in at model row rows_, at the
    // window's end.
    return queryRow <= first_ + rows_ ? queryRow - first_ : -1;
}

int RowWindow::removeAt(int queryRow)
{
    --total_;
    if (queryRow < first_) {
        --first_;
        return -1;
    }
    return queryRow < first_ + rows_ ? queryRow - first_ : -1;
}

int RowWindow::rowsAfterAppend(int total)
{
    const bool grows = atEnd();
    total_ = total;
    // Example: first_ 0 and rows_ 40 at the end of 40 rows; total 150 gives min(150, 100000), so
    // 150 model rows. A window not at the end keeps its rows_.
    return grows ? std::min(total_ - first_, std::max(rows_, size_)) : rows_;
}

}  // namespace widgets
