#pragma once
// The one row a dataset has in edit or insert: what the user typed, what
// the row held when the edit began, and which columns the typing changed.
// The dataset is in edit or insert exactly while it has one.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace db {

struct PendingRow {
    enum class Op { Update, Insert };

    Op op = Op::Update;
    std::vector<std::byte> buffer;  // the row as typed
    std::vector<std::byte> origin;  // an update's row as it was when the edit began
    std::vector<bool> changed;  // by column of the row's layout
    // A new row's: the row that was current before it, counted without the
    // new row (-1: none). Giving the new row up makes that row current
    // again, never whichever row slid into the new row's place.
    int cameFrom = -1;

    bool modified() const { return std::find(changed.begin(), changed.end(), true) != changed.end(); }
};

}  // namespace db
