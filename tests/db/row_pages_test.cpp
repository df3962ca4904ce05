// The pages of rows a keyed query holds: which stay, which go, and that a
// row read is always the row of its position, never what a recycled or
// half-filled page left behind.
#include "db/row_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using db::RowPages;

enum class Op { Read, FailingRead, Forget, ForgetFrom };

struct Step {
    Op op;
    size_t position = 0;
};

// Every row of each page from `first` to `last`, read in turn.
std::vector<Step> readPages(size_t first, size_t last)
{
    std::vector<Step> steps;
    for (size_t page = first; page <= last; ++page)
        steps.push_back({Op::Read, page * RowPages::PageRows});
    return steps;
}

template <typename T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct PagesCase {
    const char* name;
    std::vector<Step> steps;
    int loads;  // pages the loader was asked for, failed ones included
    std::vector<size_t> held;  // page numbers held at the end
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

class RowPagesTest : public ::testing::TestWithParam<PagesCase> { };

constexpr size_t LastPage = RowPages::KeptPages;  // one more page than are kept

TEST_P(RowPagesTest, KeepsTheRecentPagesAndReadsEachRowOfItsOwnPosition)
{
    RowPages pages(sizeof(size_t));
    int loads = 0;
    bool fail = false;
    // each row holds its own position; a failing loader has written half a
    // page of wrong rows when it throws
    const auto load = [&](size_t first, size_t count, std::byte* rows) {
        ++loads;
        for (size_t i = 0; i < count; ++i) {
            if (fail && i == count / 2)
                throw std::runtime_error("the fetch failed");
            const size_t value = fail ? 999999 : first + i;
            std::memcpy(rows + i * sizeof(size_t), &value, sizeof value);
        }
    };
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
        case Op::Read:
        case Op::FailingRead: {
            fail = step.op == Op::FailingRead;
            if (fail) {
                EXPECT_THROW(pages.row(step.position, load), std::runtime_error);
                break;
            }
            size_t value = 0;
            std::memcpy(&value, pages.row(step.position, load), sizeof value);
            EXPECT_EQ(value, step.position);
            break;
        }
        case Op::Forget: pages.forget(); break;
        case Op::ForgetFrom: pages.forgetFrom(step.position); break;
        }
    }
    EXPECT_EQ(loads, GetParam().loads);
    std::vector<size_t> held;
    for (size_t page = 0; page <= LastPage + 1; ++page)
        if (pages.heldRow(page * RowPages::PageRows + 1))
            held.push_back(page);
    EXPECT_EQ(held, GetParam().held);
    EXPECT_EQ(pages.bytesHeld() == 0, held.empty());
}

std::vector<size_t> range(size_t first, size_t last)
{
    std::vector<size_t> numbers;
    for (size_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

constexpr size_t P = RowPages::PageRows;

INSTANTIATE_TEST_SUITE_P(
    Cases, RowPagesTest,
    ::testing::Values(
        PagesCase{"RowsOfAHeldPageLoadNothing", {{Op::Read, 0}, {Op::Read, 5}, {Op::Read, P - 1}}, 1, {0}},
        PagesCase{"OnePageTooManyDropsTheLeastRecentlyUsed", readPages(0, LastPage), int(LastPage) + 1,
                  range(1, LastPage)},
        PagesCase{"AReadMakesAPageRecentAgain",
                  readPages(0, LastPage - 1) + std::vector<Step>{{Op::Read, 3}} + readPages(LastPage, LastPage),
                  int(LastPage) + 1, std::vector<size_t>{0} + range(2, LastPage)},
        PagesCase{"ADroppedPageIsLoadedAgainWithItsOwnRows", readPages(0, LastPage) + std::vector<Step>{{Op::Read, 7}},
                  int(LastPage) + 2, std::vector<size_t>{0} + range(2, LastPage)},
        PagesCase{"ForgetDropsEveryPage", {{Op::Read, 0}, {Op::Read, P}, {Op::Forget}, {Op::Read, 1}}, 3, {0}},
        PagesCase{"ForgetFromDropsThePageOfThePositionAndThoseAfter",
                  readPages(0, 3) + std::vector<Step>{{Op::ForgetFrom, P + P / 2}},
                  4,
                  {0}},
        PagesCase{"ForgetFromThePagesFirstRowKeepsThePagesBefore",
                  readPages(0, 3) + std::vector<Step>{{Op::ForgetFrom, 2 * P}},
                  4,
                  {0, 1}},
        PagesCase{"AFailingLoaderLeavesNoHalfPage", {{Op::FailingRead, 2 * P + 1}, {Op::Read, 2 * P + 1}}, 2, {2}},
        PagesCase{"AFailingLoaderOnAFullSetLosesOnlyTheOldestPage",
                  readPages(0, LastPage - 1) + std::vector<Step>{{Op::FailingRead, LastPage* P}}
                      + std::vector<Step>{{Op::Read, LastPage* P + 3}},
                  int(LastPage) + 2, range(1, LastPage)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
