// The cursor's ends decide which navigator buttons a user may press: a wrong
// flag greys out Next on a row that has one after it, or lets Prior run on
// past the first row; a wrong row after a delete or a given-up insert puts
// the user somewhere they never went.

#include "db/row_cursor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using db::RowCursor;

TEST(RowCursor, EachMoveLandsOnARowAndSaysWhichEndItReached)
{
    const struct {
        const char* name;
        size_t shown;  // rows shown anew, the first of them current (none when empty)
        std::function<bool(RowCursor&)> steps;  // whether the last step moved to another row
        int row;
        bool bof, eof, moved;
        size_t shownAfter;
    } cases[] = {
        {"opened", 3, [](RowCursor&) { return false; }, 0, true, false, false, 3},
        {"opened empty", 0, [](RowCursor&) { return false; }, -1, true, true, false, 0},
        {"to the next", 3, [](RowCursor& c) { return c.moveTo(1); }, 1, false, false, true, 3},
        {"back before the first", 3,
         [](RowCursor& c) {
             c.moveTo(1);
             return c.moveTo(-1);
         },
         0, true, false, true, 3},
        {"on to the last row by number", 3, [](RowCursor& c) { return c.moveTo(2); }, 2, false, false, true, 3},
        {"past the last", 3,
         [](RowCursor& c) {
             c.moveTo(2);
             return c.moveTo(3);
         },
         2, false, true, false, 3},
        {"far past the last", 3, [](RowCursor& c) { return c.moveTo(99); }, 2, false, true, true, 3},
        {"the last asked for", 3,
         [](RowCursor& c) {
             const bool moved = c.moveTo(2);
             c.reachEnd();
             return moved;
         },
         2, false, true, true, 3},
        {"the last of one row is also the first", 1,
         [](RowCursor& c) {
             const bool moved = c.moveTo(0);
             c.reachEnd();
             return moved;
         },
         0, true, true, false, 1},
        {"nowhere to go", 0, [](RowCursor& c) { return c.moveTo(5); }, -1, true, true, false, 0},
        {"shown anew in the middle", 3,
         [](RowCursor& c) {
             c.reset(4, 2);
             return false;
         },
         2, false, false, false, 4},
        {"more rows counted", 3,
         [](RowCursor& c) {
             c.moveTo(3);  // past the last of the rows shown so far
             c.grow(10);
             return c.moveTo(3);
         },
         3, false, false, true, 10},
        {"a new row at the start is neither end", 3,
         [](RowCursor& c) {
             c.inserted(0);
             return false;
         },
         0, false, false, false, 4},
        {"a new row after the last is neither end", 3,
         [](RowCursor& c) {
             c.inserted(3);
             return false;
         },
         3, false, false, false, 4},
        {"the last row removed: the one before it", 3,
         [](RowCursor& c) {
             c.moveTo(2);
             c.removeCurrent();
             return false;
         },
         1, false, false, false, 2},
        {"a middle row removed: the next takes its place", 3,
         [](RowCursor& c) {
             c.moveTo(1);
             c.removeCurrent();
             return false;
         },
         1, false, false, false, 2},
        {"the only row removed", 1,
         [](RowCursor& c) {
             c.removeCurrent();
             return false;
         },
         -1, true, true, false, 0},
        {"a new row given up: back where the user was", 3,
         [](RowCursor& c) {
             c.moveTo(2);
             c.inserted(1);
             c.removeCurrent();
             c.returnTo(2);
             return false;
         },
         2, false, false, false, 3},
        {"a new row given up on an empty table", 0,
         [](RowCursor& c) {
             c.inserted(0);
             c.removeCurrent();
             c.returnTo(-1);
             return false;
         },
         -1, true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowCursor cursor;
        cursor.reset(c.shown, c.shown == 0 ? -1 : 0);
        EXPECT_EQ(c.steps(cursor), c.moved);
        EXPECT_EQ(cursor.row(), c.row);
        EXPECT_EQ(cursor.bof(), c.bof);
        EXPECT_EQ(cursor.eof(), c.eof);
        EXPECT_EQ(cursor.shown(), c.shownAfter);
    }
}

}  // namespace
