#pragma once
// Where a dataset stands among the rows it has shown: the current row and
// whether the last move ran into the first row or past the last. A view
// learns of rows only as they are shown, so the count here may lag behind
// the rows a source has already counted.

#include <algorithm>
#include <cstddef>

namespace db {

class RowCursor {
public:
    size_t shown() const { return shown_; }
    // 0-based; -1 when there is no row.
    int row() const { return row_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }

    // Rows shown anew (open, close, order, filter, refresh) with `row` current.
    void reset(size_t shown, int row)
    {
        shown_ = shown;
        place(row, row <= 0, shown == 0);
    }
    // Rows counted after the last are shown; nobody moved.
    void grow(size_t shown) { shown_ = shown; }
    // To `target`, kept within the rows; a target at or before the first row
    // reaches the start, one past the last the end. Whether another row is
    // current afterwards.
    bool moveTo(int target)
    {
        const int last = static_cast<int>(shown_) - 1;
        const int row = shown_ == 0 ? -1 : std::clamp(target, 0, last);
        const bool moved = row != row_;
        place(row, target <= 0 || shown_ == 0, target > last || shown_ == 0);
        return moved;
    }
    // The last row was asked for: no row is after it.
    void reachEnd() { place(row_, bof_, true); }
    // A new row at `at` is current; it is neither end, whatever its place.
    void inserted(size_t at)
    {
        ++shown_;
        place(static_cast<int>(at), false, false);
    }
    // The current row went: the one after it takes its place, or the last
    // when it was the last.
    void removeCurrent()
    {
        --shown_;
        place(std::min(row_, static_cast<int>(shown_) - 1), bof_, shown_ == 0);
    }
    // Back to `row`, kept within the rows (a new row given up returns to the
    // row it came from).
    void returnTo(int row)
    {
        const int kept = std::min(row, static_cast<int>(shown_) - 1);
        place(kept, kept <= 0, shown_ == 0);
    }

private:
    // The one place the position and its ends change.
    void place(int row, bool bof, bool eof)
    {
        row_ = row;
        bof_ = bof;
        eof_ = eof;
    }

    size_t shown_ = 0;
    int row_ = -1;
    bool bof_ = true;
    bool eof_ = true;
};

}  // namespace db
