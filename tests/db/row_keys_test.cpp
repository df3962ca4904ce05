// The key list of rows read on demand against a plain list of every key:
// whatever the user inserts, posts and deletes, each position must name the
// key the plain list has there, and the count must agree.

#include "db/row_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using db::NoKey;
using db::RowKeys;

// What the engine holds: the keys, and reads of a key range as the engine
// gives them.
struct Table {
    std::set<std::int64_t> keys;
    int reads = 0;
    RowKeys::ReadKeys reader()
    {
        return [this](std::int64_t from, std::int64_t to, size_t limit) {
            ++reads;
            std::vector<std::int64_t> found;
            for (auto key = keys.lower_bound(from); key != keys.end() && *key <= to && found.size() < limit; ++key)
                found.push_back(*key);
            return found;
        };
    }
};

// Every shown key, read the way a page is: known ones directly, the others
// by their page's range.
std::vector<std::int64_t> shownKeys(const RowKeys& rows, Table& table)
{
    std::vector<std::int64_t> shown;
    const auto read = table.reader();
    for (size_t p = 0; p < rows.count(); ++p) {
        const RowKeys::Place where = rows.place(p);
        if (where.listed || where.key != NoKey) {
            shown.push_back(where.key);
            continue;
        }
        const RowKeys::Range range = rows.range(where.page);
        const auto keys = read(range.from, range.to, range.rows);
        shown.push_back(where.offset < keys.size() ? keys[where.offset] : NoKey);
    }
    return shown;
}

struct Step {
    enum Kind { Insert, Post, Delete, DeleteElsewhere } kind;
    size_t position;
    std::int64_t key;  // Post: the key given; DeleteElsewhere: the key another user deletes
};

struct Case {
    const char* name;
    std::vector<std::int64_t> keys;  // the table, in order
    bool dense;  // known from the first key and the count
    std::vector<Step> steps;
};

std::vector<std::int64_t> keysFrom(std::int64_t first, std::int64_t step, int count, std::int64_t skipFrom = 0,
                                   std::int64_t skipTo = -1)
{
    std::vector<std::int64_t> keys;
    for (int i = 0; i < count; ++i)
        if (const std::int64_t key = first + i * step; key < skipFrom || key > skipTo)
            keys.push_back(key);
    return keys;
}

class RowKeysTest : public ::testing::TestWithParam<Case> { };

TEST_P(RowKeysTest, EveryPositionNamesTheKeyAPlainListHasThere)
{
    const Case& c = GetParam();
    Table table{{c.keys.begin(), c.keys.end()}};
    RowKeys rows;
    if (c.dense) {
        rows.dense(c.keys.front(), c.keys.size());
    } else {
        rows.anchor();
        for (const std::int64_t key : c.keys)
            rows.add(key);
    }
    std::vector<std::int64_t> plain = c.keys;
    ASSERT_EQ(shownKeys(rows, table), plain);
    const auto read = table.reader();
    for (const Step& step : c.steps) {
        SCOPED_TRACE(::testing::Message() << "step at " << step.position);
        switch (step.kind) {
        case Step::Insert:
            rows.insert(step.position, NoKey, read);
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(step.position), NoKey);
            break;
        case Step::Post:
            table.keys.insert(step.key);
            rows.setKey(step.position, step.key, read);
            plain[step.position] = step.key;
            break;
        case Step::Delete: {
            const std::int64_t key = plain[step.position];
            table.keys.erase(key);
            rows.erase(step.position, key, read);
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(step.position));
            break;
        }
        case Step::DeleteElsewhere:
            // the row goes from the table; the page lists its keys when the
            // user deletes the next row there
            table.keys.erase(step.key);
            std::erase(plain, step.key);
            break;
        }
        if (step.kind == Step::DeleteElsewhere)
            continue;
        ASSERT_EQ(rows.count(), plain.size());
        ASSERT_EQ(shownKeys(rows, table), plain);
    }
    for (size_t p = 0; p < plain.size(); p += 37)
        if (plain[p] != NoKey) {
            EXPECT_EQ(rows.find(plain[p], read), std::optional<size_t>(p)) << "key " << plain[p];
        }
    EXPECT_FALSE(rows.find(-5, read));
    std::int64_t largest = NoKey;
    for (const std::int64_t key : plain)
        largest = std::max(largest, key);
    EXPECT_EQ(rows.largest(read), largest);
}

// `freeKey`: a key the table lacks, inside another page's range where it can be
std::vector<Step> usersChanges(std::int64_t freeKey)
{
    return {
        {Step::Insert, 100, 0},  // on a full page in the middle
        {Step::Post, 100, 1'000'000},  // a key larger than any
        {Step::Insert, 0, 0},  // before the first row
        {Step::Post, 0, 7'000'000},   {Step::Delete, 300, 0},  // a page of its own
        {Step::Delete, 300, 0},  // the same page again
        {Step::Insert, 640, 0},  // on a page's first row
        {Step::Post, 640, freeKey},  // shown once, here
        {Step::Delete, 0, 0},  // the first row
    };
}

INSTANTIATE_TEST_SUITE_P(Shapes, RowKeysTest,
                         ::testing::Values(Case{"Dense", keysFrom(10, 1, 1000), true, usersChanges(5)},
                                           Case{"Anchored", keysFrom(3, 3, 1000), false, usersChanges(530)},
                                           Case{"OneHole", keysFrom(1, 1, 1100, 500, 560), false, usersChanges(530)},
                                           Case{"PartLastPage",
                                                keysFrom(5, 2, 700),
                                                false,
                                                {{Step::Insert, 700, 0},
                                                 {Step::Post, 700, 99'999},
                                                 {Step::Delete, 699, 0},
                                                 {Step::Delete, 650, 0}}},
                                           Case{"GoneElsewhereThenDeleted",
                                                keysFrom(1, 2, 400),
                                                false,
                                                {{Step::DeleteElsewhere, 0, 201},
                                                 {Step::Delete, 100, 0},
                                                 {Step::Insert, 120, 0},
                                                 {Step::Post, 120, 100'000}}},
                                           Case{"EmptyTable",
                                                {5},
                                                true,
                                                {{Step::Delete, 0, 0},
                                                 {Step::Insert, 0, 0},
                                                 {Step::Post, 0, 8},
                                                 {Step::Insert, 1, 0},
                                                 {Step::Post, 1, 9}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowKeys, ListedKeysFollowTheUserAndCostEightBytesARow)
{
    Table table;
    RowKeys rows;
    rows.list({5, 3, 9});
    rows.insert(1, NoKey, table.reader());
    rows.setKey(1, 4, table.reader());
    rows.erase(0, 5, table.reader());
    EXPECT_EQ(rows.count(), 3u);
    EXPECT_EQ(rows.knownKey(0), std::optional<std::int64_t>(4));
    EXPECT_EQ(rows.find(9, table.reader()), std::optional<size_t>(2));
    EXPECT_EQ(table.reads, 0) << "listed keys need no read";
}

TEST(RowKeys, ManyRowsCostAKeyAPageOrNothing)
{
    RowKeys anchored;
    anchored.anchor();
    for (std::int64_t key = 0; key < 640'000; ++key)
        anchored.add(key * 2);
    anchored.shrinkToFit();
    EXPECT_EQ(anchored.count(), 640'000u);
    EXPECT_LE(anchored.bytesHeld(), 640'000u / RowKeys::PageRows * sizeof(std::int64_t));

    RowKeys dense;
    dense.dense(1, 100'000'000);
    EXPECT_EQ(dense.count(), 100'000'000u);
    EXPECT_EQ(dense.bytesHeld(), 0u);
    EXPECT_EQ(dense.knownKey(99'999'999), std::optional<std::int64_t>(100'000'000));
}

}  // namespace
