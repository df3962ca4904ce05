// Ordering, filtering and finding over every row, and rows read a page at a
// time: the same outcomes whether the query reads its rows on demand (the
// table's key is selected) or whole (it is not).

#include "db/field_order.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testing_db::EngineTest;

// Key order differs from every value order; the DECFLOAT values differ only
// beyond a double's 17 digits, the DECIMAL(22,12) ones in the last place.
const char* const Rows[] = {
    "(1, 'one', 1.00000000000000000000000002, 1234567890.000000000002)",
    "(2, 'two', 1.00000000000000000000000001, 1234567890.000000000001)",
    "(3, 'three', 1.0, NULL)",
    "(4, 'four', NULL, -1)",
};

struct Shape {
    const char* name;
    const char* sql;
    bool onDemand;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name << ": " << shape.sql; }

class RowOrderTest : public EngineTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char* row : Rows)
            exec(std::string("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME, ITEMTEST3, ITEMDECIMAL8) VALUES ") + row);
        shown.setConnection(&connection);
        shown.setSql(GetParam().sql);
        shown.open();
        ASSERT_EQ(shown.readsOnDemand(), GetParam().onDemand);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> list;
        const db::Field& name = shown.fieldByName("ITEMSNAME");
        for (int row = 0; row < shown.recordCount(); ++row)
            list.push_back(name.displayTextAt(row));
        return list;
    }
    db::Query shown{"Shown"};
};

TEST_P(RowOrderTest, OrdersByTheExactValueWithNullFirstAndKeepsTheCurrentRow)
{
    shown.next();  // "two"
    struct Case {
        const char* field;
        bool descending;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ITEMTEST3", false, {"four", "three", "two", "one"}},
        {"ITEMTEST3", true, {"one", "two", "three", "four"}},
        {"ITEMDECIMAL8", false, {"three", "four", "two", "one"}},
        {"ITEMDECIMAL8", true, {"one", "two", "four", "three"}},
        {"ITEMSNAME", false, {"four", "one", "three", "two"}},
    };
    for (const auto& c : cases) {
        // a DECFLOAT is a double on the client: only the engine orders it exactly
        if (!GetParam().onDemand && std::string(c.field) == "ITEMTEST3")
            continue;
        shown.setOrder(&shown.fieldByName(c.field), c.descending);
        EXPECT_EQ(names(), c.expected) << c.field << (c.descending ? " descending" : "");
        EXPECT_EQ(shown.fieldByName("ITEMSNAME").displayText(), "two") << "the current row stays the same row";
    }
    shown.setOrder(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_P(RowOrderTest, FilterKeepsOnlyAcceptedRowsAndHoldsAcrossRefresh)
{
    const db::Field& decimal = shown.fieldByName("ITEMDECIMAL8");
    const auto zero = db::FieldValue(*numeric::Decimal::fromString("0"));
    shown.setFilter([&](const std::byte* row) { return db::compareFieldValues(decimal.valueIn(row), zero) > 0; });
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two"}));
    exec("UPDATE INVITEMS SET ITEMDECIMAL8 = 5 WHERE INVITEMSID = 3");
    shown.refresh();
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "two", "three"}));
    shown.setFilter(nullptr);
    EXPECT_EQ(shown.recordCount(), 4);
}

TEST_P(RowOrderTest, FindStartsAfterTheGivenRowAndWrapsRound)
{
    const db::Field& name = shown.fieldByName("ITEMSNAME");
    const auto containing = [&](std::string text) {
        return [&name, text](const std::byte* row) { return name.displayTextIn(row).find(text) != std::string::npos; };
    };
    EXPECT_EQ(shown.findRow(containing("o"), -1), 0);  // one
    EXPECT_EQ(shown.findRow(containing("o"), 0), 1);  // two
    EXPECT_EQ(shown.findRow(containing("o"), 1), 3);  // four
    EXPECT_EQ(shown.findRow(containing("o"), 3), 0);  // round to one
    EXPECT_EQ(shown.findRow(containing("zulu"), 0), -1);
    shown.setOrder(&shown.fieldByName("ITEMSNAME"));  // four, one, three, two
    EXPECT_EQ(shown.findRow(containing("t"), 0), 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RowOrderTest,
                         ::testing::Values(Shape{"OnDemand", "SELECT * FROM INVITEMS", true},
                                           Shape{"Whole", "SELECT ITEMSNAME, ITEMTEST3, ITEMDECIMAL8 FROM INVITEMS",
                                                 false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows keyed 1..count, named r1..r<count>.
std::string namedRowsSql(int count)
{
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count)
        + ") DO BEGIN INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (:I, 'r' || :I); I = I + 1; END END";
}

// Every row's name in the order shown, once every row is counted.
std::vector<std::string> namesOfEveryRow(db::Query& query, const db::Field& name)
{
    query.readAllKeys();
    std::vector<std::string> names;
    for (int row = 0; row < query.recordCount(); ++row)
        names.push_back(name.displayTextAt(row));
    return names;
}

// More rows than the query keeps in memory at once.
class ManyRowsTest : public EngineTest {
protected:
    static constexpr int Count = 5000;
    void SetUp() override
    {
        EngineTest::SetUp();
        exec(namedRowsSql(Count));
        openQuery();
        ASSERT_TRUE(query.readsOnDemand());
    }
    std::string nameAt(int row) { return fields.ITEMSNAME->displayTextAt(row); }
};

TEST_F(ManyRowsTest, AnyRowIsReadWhenAskedForAndEditsLandWhereTheyBelong)
{
    EXPECT_EQ(query.recordCount(), Count);
    EXPECT_EQ(nameAt(Count - 1), "r5000");
    for (int row = 0; row < Count; row += 97)  // through more pages than are kept
        ASSERT_EQ(nameAt(row), "r" + std::to_string(row + 1));
    EXPECT_EQ(nameAt(0), "r1");
    EXPECT_LT(query.rowBytesHeld(), size_t(Count) * query.rowLayout().size() / 2) << "not every row is held";

    query.last();
    EXPECT_TRUE(query.eof());
    query.edit();
    fields.ITEMSNAME->setText("last");
    query.post();
    EXPECT_EQ(nameAt(0), "r1");
    EXPECT_EQ(nameAt(Count - 1), "last");
    EXPECT_EQ(scalar("SELECT ITEMSNAME FROM INVITEMS WHERE INVITEMSID = 5000"), "last");

    query.setRecNo(2501);
    query.insert();  // before r2501
    fields.ITEMSNAME->setText("new");
    query.post();
    EXPECT_EQ(query.recordCount(), Count + 1);
    EXPECT_EQ(nameAt(2499), "r2500");
    EXPECT_EQ(nameAt(2500), "new");
    EXPECT_EQ(nameAt(2501), "r2501");
    EXPECT_EQ(nameAt(Count), "last");

    query.setRecNo(2502);
    query.deleteRecord();
    EXPECT_EQ(nameAt(2501), "r2502");
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r2502");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE INVITEMSID = 2501"), "0");

    query.refresh();  // the table's own order again, every row read anew
    EXPECT_EQ(query.recordCount(), Count);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r2502");
    EXPECT_EQ(nameAt(Count - 1), "new") << "the new row has the next key";
}

TEST_F(ManyRowsTest, RowsGoneElsewhereShowEmptyUntilTheNextRefresh)
{
    exec("DELETE FROM INVITEMS WHERE INVITEMSID = 4000");
    EXPECT_EQ(nameAt(3999), "");
    EXPECT_EQ(nameAt(4000), "r4001");
    query.refresh();
    EXPECT_EQ(nameAt(3999), "r4001");
}

// More rows than opening reads at once: the rest arrive a slice at a time.
class KeysOnDemandTest : public EngineTest, private db::DataSetObserver {
protected:
    static constexpr int Count = 12000;
    void SetUp() override
    {
        EngineTest::SetUp();
        exec(namedRowsSql(Count));
        openQuery();
        query.addObserver(this);
    }
    void TearDown() override
    {
        query.removeObserver(this);
        EngineTest::TearDown();
    }
    std::string nameAt(int row) { return fields.ITEMSNAME->displayTextAt(row); }
    // Every row's name in order, after the rest of the keys arrived.
    std::vector<std::string> allNames() { return namesOfEveryRow(query, *fields.ITEMSNAME); }
    static std::vector<std::string> namesOf(int from, int to)
    {
        std::vector<std::string> names;
        for (int key = from; key <= to; ++key)
            names.push_back("r" + std::to_string(key));
        return names;
    }
    void dataSetEvent(db::DataEvent event, const db::Field*, const db::RowChange&) override
    {
        if (event == db::DataEvent::RowsAppended) {
            EXPECT_GT(query.recordCount(), countAnnounced) << "each announcement brings new rows";
        }
        countAnnounced = query.recordCount();  // a refresh may count fewer
    }
    int countAnnounced = 0;
};

TEST_F(KeysOnDemandTest, RowsArriveInSlicesAndLastReachesTheTrueLastRow)
{
    ASSERT_TRUE(query.keysPending());
    const int opened = query.recordCount();
    EXPECT_GT(opened, 40) << "more than a screenful at once";
    EXPECT_LT(opened, Count);
    EXPECT_EQ(nameAt(opened - 1), "r" + std::to_string(opened)) << "the page over the end of the counted rows";
    countAnnounced = opened;

    // the rest come while the query is in use, each announcement with new rows
    while (query.keysPending() && query.recordCount() == opened)
        query.readMoreKeys(std::chrono::milliseconds(1));
    EXPECT_GT(query.recordCount(), opened);
    EXPECT_EQ(countAnnounced, query.recordCount());
    EXPECT_EQ(nameAt(opened), "r" + std::to_string(opened + 1)) << "a page read before the row came is read again";

    query.close();
    query.open();
    query.setRecNo(query.recordCount());
    EXPECT_FALSE(query.eof()) << "Last and Next stay enabled while rows are still coming";
    query.next();  // past the counted rows: the next one is counted for it
    EXPECT_EQ(query.recNo(), opened + 1);
    EXPECT_GE(countAnnounced, query.recNo());
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r" + std::to_string(query.recNo()));

    query.last();
    EXPECT_FALSE(query.keysPending());
    EXPECT_EQ(query.recordCount(), Count);
    EXPECT_EQ(countAnnounced, Count);
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r12000");
    query.refresh();  // and nothing more to come
    EXPECT_EQ(query.recordCount(), Count);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r12000");
}

TEST_F(KeysOnDemandTest, WhatNeedsEveryRowWaitsForTheRest)
{
    const db::Field& name = *fields.ITEMSNAME;
    EXPECT_EQ(query.findRow([&](const std::byte* row) { return name.displayTextIn(row) == "r11999"; }, 0), 11998);
    EXPECT_FALSE(query.keysPending());

    query.close();
    query.open();  // a read in flight again
    ASSERT_TRUE(query.keysPending());
    query.setOrder(fields.INVITEMSID, true);
    EXPECT_EQ(query.recordCount(), Count);
    EXPECT_EQ(nameAt(0), "r12000");

    query.close();
    query.open();
    ASSERT_TRUE(query.keysPending());
    query.append();  // after the true last row
    fields.INVITEMSID->setText("20000");
    fields.ITEMSNAME->setText("appended");
    query.post();
    EXPECT_EQ(query.recordCount(), Count + 1);
    EXPECT_EQ(query.recNo(), Count + 1);
    EXPECT_EQ(nameAt(Count - 1), "r12000");
    EXPECT_EQ(nameAt(Count), "appended");
}

TEST_F(KeysOnDemandTest, ARefreshDuringTheCountWaitsForNoRowBeyondTheCurrentOne)
{
    // what a format keystroke does while a long count runs: the window must not wait for the count
    ASSERT_TRUE(query.keysPending());
    const int opened = query.recordCount();
    query.readMoreKeys(std::chrono::milliseconds(0));  // the count on its thread begins
    query.setRecNo(opened);
    query.refresh();
    EXPECT_TRUE(query.keysPending()) << "the rest is counted elsewhere again, not waited for";
    EXPECT_EQ(query.recNo(), opened);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r" + std::to_string(opened));
    while (query.keysPending())
        query.readMoreKeys(std::chrono::milliseconds(1));
    EXPECT_EQ(fields.ITEMSNAME->asString(), "r" + std::to_string(opened)) << "the count kept the current row";
    EXPECT_EQ(allNames(), namesOf(1, Count));
}

TEST_F(KeysOnDemandTest, RefreshDuringTheReadStartsAfreshWithoutMixingTheReads)
{
    query.readMoreKeys(std::chrono::milliseconds(0));
    const int row = query.recordCount() - 1;
    query.setRecNo(row + 1);
    const std::string current = fields.ITEMSNAME->asString();
    // rows gone and come while the first read is in flight; it would still
    // bring r2 and lack r12001
    exec("DELETE FROM INVITEMS WHERE INVITEMSID IN (2, 11000)");
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (12001, 'r12001')");
    query.refresh();
    EXPECT_EQ(fields.ITEMSNAME->asString(), current) << "the current row keeps its place";
    EXPECT_EQ(query.recNo(), row) << "one row before it went";

    auto expected = namesOf(1, 12001);
    std::erase(expected, "r2");
    std::erase(expected, "r11000");
    EXPECT_EQ(allNames(), expected);

    query.refresh();  // and once more while reading, then closing mid-read
    query.close();
    query.open();
    EXPECT_EQ(allNames(), expected);
}

}  // namespace

// The same rows whatever the keys look like: without a gap (known from the
// first key and the count), with gaps everywhere or with one hole (located
// by a key for every 64 rows).
struct KeyShape {
    const char* name;
    int step;  // keys step, rows*step
    int holeFrom;  // keys from here up to holeTo are left out (0: none)
    int holeTo;
};

void PrintTo(const KeyShape& shape, std::ostream* out) { *out << shape.name; }

class KeyShapesTest : public EngineTest, public ::testing::WithParamInterface<KeyShape> {
protected:
    static constexpr int Rows = 12000;
    void SetUp() override
    {
        EngineTest::SetUp();
        const KeyShape& shape = GetParam();
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE K INTEGER; BEGIN WHILE (I <= " + std::to_string(Rows)
             + ") DO BEGIN K = :I * " + std::to_string(shape.step) + "; IF (K < " + std::to_string(shape.holeFrom)
             + " OR K > " + std::to_string(shape.holeTo)
             + ") THEN INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (:K, 'r' || :K); I = I + 1; END END");
        for (int i = 1; i <= Rows; ++i)
            if (const int key = i * shape.step; key < shape.holeFrom || key > shape.holeTo)
                keys.push_back(key);
        openQuery();
        ASSERT_TRUE(query.readsOnDemand());
    }
    std::string nameAt(int row) { return fields.ITEMSNAME->displayTextAt(row); }
    std::vector<std::string> allNames() { return namesOfEveryRow(query, *fields.ITEMSNAME); }
    std::vector<std::string> expectedNames() const
    {
        std::vector<std::string> names;
        for (const int key : keys)
            names.push_back("r" + std::to_string(key));
        return names;
    }
    std::vector<int> keys;
};

TEST_P(KeyShapesTest, EveryRowInKeyOrderAndTheUsersChangesWhereTheyBelong)
{
    EXPECT_EQ(allNames(), expectedNames());

    // a far page, a row inserted before another and then posted with a key of its own
    const int at = 7001;
    query.setRecNo(at + 1);
    const std::string before = fields.ITEMSNAME->asString();
    query.insert();
    fields.INVITEMSID->setText("1000000");
    fields.ITEMSNAME->setText("inserted");
    query.post();
    EXPECT_EQ(nameAt(at), "inserted");
    EXPECT_EQ(nameAt(at + 1), before);
    EXPECT_EQ(query.recordCount(), static_cast<int>(keys.size()) + 1);

    // a row deleted on another far page
    query.setRecNo(9001);
    const std::string deleted = fields.ITEMSNAME->asString();
    const std::string next = nameAt(9001);
    query.deleteRecord();
    EXPECT_EQ(fields.ITEMSNAME->asString(), next);
    EXPECT_EQ(query.recordCount(), static_cast<int>(keys.size()));

    auto expected = expectedNames();
    expected.insert(expected.begin() + at, "inserted");
    std::erase(expected, deleted);
    EXPECT_EQ(allNames(), expected) << "the changes keep their places until a refresh";

    const db::Field& name = *fields.ITEMSNAME;
    const int found = query.findRow([&](const std::byte* row) { return name.displayTextIn(row) == before; }, 0);
    EXPECT_EQ(found, at + 1);
    EXPECT_EQ(query.findRow([&](const std::byte* row) { return name.displayTextIn(row) == "inserted"; }, at + 5), at);

    query.setRecNo(at + 2);
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (2000000, 'elsewhere')");
    query.refresh();  // a big table: rows added since come after the last
    EXPECT_EQ(fields.ITEMSNAME->asString(), before) << "the current row keeps its place";
    expected.push_back("elsewhere");
    EXPECT_EQ(allNames(), expected);

    query.close();
    query.open();  // every row in the key's order again
    std::erase(expected, "inserted");
    expected.insert(expected.end() - 1, "inserted");
    EXPECT_EQ(allNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeyShapesTest,
                         ::testing::Values(KeyShape{"WithoutGaps", 1, 0, 0}, KeyShape{"GapsEverywhere", 3, 0, 0},
                                           KeyShape{"OneHole", 1, 8000, 8100}),
                         [](const auto& info) { return std::string(info.param.name); });
