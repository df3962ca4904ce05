#include "widgets/row_window.h"

#include <gtest/gtest.h>

namespace {

using widgets::RowWindow;

// A window of at most 10 rows over 100, showing rows 40 to 49.
RowWindow middleWindow()
{
    RowWindow window;
    window.setSize(10);
    window.reset(100, 45);
    return window;
}

struct Shown {
    int first, rows, total;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) { *os << s.first << '+' << s.rows << " of " << s.total; }
Shown shown(const RowWindow& w) { return {w.first(), w.rows(), w.total()}; }

TEST(RowWindow, OpensAroundTheCurrentRowWithinTheTable)
{
    const struct {
        int total, current;
        Shown expected;
    } cases[] = {
        {100, 45, {40, 10, 100}}, {100, 0, {0, 10, 100}}, {100, 99, {90, 10, 100}},  // not past the last row
        {4, 3, {0, 4, 4}},  // a small table fits whole
        {0, -1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        RowWindow window;
        window.setSize(10);
        window.reset(c.total, c.current);
        EXPECT_EQ(shown(window), c.expected) << c.total << " rows, current " << c.current;
    }
}

// What a view is told of a row added or taken away, and what it then shows:
// rows above the window shift it so that it keeps its rows; rows in it come
// or go at their place.
TEST(RowWindow, ARowAddedOrTakenAwayComesInAtItsPlaceOrShiftsTheWindow)
{
    const struct {
        const char* name;
        bool insert;
        int queryRow;
        int modelRow;  // the view's row that comes or goes; -1: none
        Shown expected;
    } cases[] = {
        {"added above", true, 10, -1, {41, 10, 101}},
        {"added at the top", true, 40, 0, {40, 11, 101}},
        {"added after the last shown", true, 50, 10, {40, 11, 101}},
        {"added below", true, 60, -1, {40, 10, 101}},
        {"taken above", false, 10, -1, {39, 10, 99}},
        {"taken at the top", false, 40, 0, {40, 9, 99}},
        {"taken at the last shown", false, 49, 9, {40, 9, 99}},
        {"taken below", false, 50, -1, {40, 10, 99}},
    };
    for (const auto& c : cases) {
        RowWindow window = middleWindow();
        const int at = c.insert ? window.insertAt(c.queryRow) : window.removeAt(c.queryRow);
        EXPECT_EQ(at, c.modelRow) << c.name;
        if (at >= 0) {
            if (c.insert)
                window.grow(1);
            else
                window.shrink();
        }
        EXPECT_EQ(shown(window), c.expected) << c.name;
        EXPECT_EQ(window.queryRow(0), c.expected.first) << c.name;
    }
}

TEST(RowWindow, RowsCountedLaterFillAWindowAtTheEndUpToItsSize)
{
    const struct {
        int total, current, counted;
        int rowsAfter;
    } cases[] = {
        {4, 0, 7, 7},  // the end of the rows is in the window: it grows with them
        {4, 0, 30, 10},  // up to its size
        {100, 45, 200, 10},  // a window short of the end stays as it is
        {100, 99, 120, 10},  // a full window does not grow
    };
    for (const auto& c : cases) {
        RowWindow window;
        window.setSize(10);
        window.reset(c.total, c.current);
        EXPECT_EQ(window.rowsAfterAppend(c.counted), c.rowsAfter) << c.total << " then " << c.counted;
        EXPECT_EQ(window.total(), c.counted);
    }
}

TEST(RowWindow, AFarRowIsShownAtTheMiddleOfTheWindow)
{
    const RowWindow window = middleWindow();
    const struct {
        int queryRow, first;
    } cases[] = {
        {45, 40},  // shown already: no move
        {49, 40}, {70, 65},  {98, 90},  // not past the last row
        {2, 0},   {100, 40},  // no such row
        {-1, 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.firstShowing(c.queryRow), c.first) << c.queryRow;
    EXPECT_EQ(window.modelRow(39), -1);
    EXPECT_EQ(window.modelRow(40), 0);
    EXPECT_EQ(window.modelRow(50), -1);
}

}  // namespace
