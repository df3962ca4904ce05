/*
 * Exercises the dataset behaviour of the fixture's query over INVITEMS: navigation, edit and
 * insert states, refresh, delete, observers, numeric formats and reading rows for a grid.
 * DataSetTest seeds three rows with ids 1 to 3, names row1 to row3 and ITEMNUMERIC4 values 1.5 to
 * 3.5, then opens the query, so every test starts in browse state on row1. Recorder keeps the
 * events the dataset sends to an observer, so a test can ask afterwards whether a given event
 * arrived, optionally about a given field.
 */
#include "engine_fixture.h"

#include "db/field_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using db::DataEvent;
using db::DataSetState;
using testing_db::EngineTest;

class DataSetTest : public EngineTest {
protected:
    // The rows are inserted before openQuery, so the opened query sees all three.
    void SetUp() override
    {
        EngineTest::SetUp();
        for (int id = 1; id <= 3; ++id)
            exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME, ITEMNUMERIC4) VALUES (" + std::to_string(id) + ", 'row"
                 + std::to_string(id) + "', " + std::to_string(id) + ".5)");
        openQuery();
    }
};

struct Recorder : db::DataSetObserver {
    std::vector<std::pair<DataEvent, const db::Field*>> events;
    // Keeps each event with the field it names; the row change is not recorded.
    void dataSetEvent(DataEvent event, const db::Field* field, const db::RowChange&) override
    {
        events.emplace_back(event, field);
    }
    // Whether the event came, about `field` where one is given.
    bool observed(DataEvent event, const db::Field* field) const
    {
        // A null field matches the event whatever field it names, or none.
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& seen) { return seen.first == event && (!field || seen.second == field); });
    }
};

TEST_F(DataSetTest, NavigationKeepsBofAndEof)
{
    // Three rows, with the current row at the start, so bof holds.
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_TRUE(query.bof());
    query.next();
    query.next();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row3");
    EXPECT_FALSE(query.eof());
    // A next past the last row sets eof but leaves recNo at 3.
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 3);
    query.first();
    // prior on the first row only sets bof; recNo stays 1.
    query.prior();
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.recNo(), 1);
    query.last();
    EXPECT_TRUE(query.eof());
}

TEST_F(DataSetTest, EditEntersEditStateOnceAndAppendsOnAnEmptyTable)
{
    query.edit();
    EXPECT_EQ(query.state(), DataSetState::Edit);
    fields.ITEMSNAME->setText("changed");
    query.edit();  // nothing changes in edit state
    EXPECT_EQ(fields.ITEMSNAME->asString(), "changed");
    // cancel discards the typed value and restores the stored one.
    query.cancel();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row1");

    exec("DELETE FROM INVITEMS");
    query.refresh();
    ASSERT_TRUE(query.isEmpty());
    // On an empty dataset edit starts an insert instead, which counts as one record until it is
    // cancelled.
    query.edit();
    EXPECT_EQ(query.state(), DataSetState::Insert);
    EXPECT_EQ(query.recordCount(), 1);
    query.cancel();
    EXPECT_TRUE(query.isEmpty());
}

TEST_F(DataSetTest, ReadOnlyQueryRefusesEditAndKeepsItsState)
{
    query.setReadOnly(true);
    try {
        query.edit();
        FAIL() << "edit of a read-only query";
    } catch (const db::DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Dataset is read-only.");
    }
    // A refused edit leaves the dataset browsing.
    EXPECT_EQ(query.state(), DataSetState::Browse);
}

TEST_F(DataSetTest, InactiveQueryNamesItselfInTheError)
{
    query.close();
    try {
        query.refresh();
        FAIL() << "refresh of a closed query";
    } catch (const db::DatabaseError& error) {
        // The message starts with the query's own name and a colon.
        EXPECT_STREQ(error.what(), "ZQueryInvItems : Operation cannot be performed on an inactive dataset");
    }
}

TEST_F(DataSetTest, RefreshPostsAModifiedRowAndStaysOnIt)
{
    query.next();  // row2
    query.edit();
    fields.ITEMNUMERIC4->setText("7.25");
    // A row added outside the query, which the refresh below must load alongside the edited row.
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (0, 'first')");
    // Refresh posts the pending edit first and then reloads.
    query.refresh();
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 4);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row2") << "the current row is found again by its key";
    // The column's scale shows 7.25 as 7.2500.
    EXPECT_EQ(fields.ITEMNUMERIC4->asDecimal().toString(), "7.2500");
    EXPECT_EQ(scalar("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = 2"), "7.2500");
}

TEST_F(DataSetTest, RefreshCancelsAnUnmodifiedInsert)
{
    query.append();
    // An insert with nothing typed is cancelled rather than posted, so the count stays 3.
    query.refresh();
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 3);
}

// A new row given up, whichever way, hands the current row back to the row
// the user was on before it, in the query's own order, an order of a field
// or a filter; a move asked for in the rows as shown (the new row among
// them) lands on the row the user chose. Typing then goes into that row.
TEST_F(DataSetTest, AGivenUpNewRowLeavesTheUserOnTheRowTheyChose)
{
    using Step = std::function<void()>;
    const Step none = [] {};
    const Step byValueDescending = [&] { query.setOrder(fields.ITEMNUMERIC4, true); };  // row3, row2, row1
    const Step withoutRow2 = [&] {
        query.setFilter([&](const std::byte* row) { return fields.ITEMSNAME->displayTextIn(row) != "row2"; });
    };
    const Step insert = [&] { query.insert(); };  // before the current row
    const Step append = [&] { query.append(); };  // after the last row
    const Step cancel = [&] { query.cancel(); };
    // Each case sets a view, a starting record, a way to begin a new row and a way to give it up,
    // plus the name the current row must show afterwards.
    struct Case {
        const char* what;
        Step view;
        int fromRecNo;
        Step begin;
        Step giveUp;
        const char* expected;
    };
    const Case cases[] = {
        {"insert on the first row, cancel", none, 1, insert, cancel, "row1"},
        {"insert on the last row, cancel", none, 3, insert, cancel, "row3"},
        {"append from the middle, cancel", none, 2, append, cancel, "row2"},
        {"append from the first row, delete", none, 1, append, [&] { query.deleteRecord(); }, "row1"},
        {"append from the middle, refresh", none, 2, append, [&] { query.refresh(); }, "row2"},
        {"append from the middle, a new order", none, 2, append, byValueDescending, "row2"},
        // rows shown: new, row1, row2, row3
        {"insert on the first row, the third row shown", none, 1, insert, [&] { query.setRecNo(3); }, "row2"},
        {"insert on the first row, next", none, 1, insert, [&] { query.next(); }, "row1"},
        {"insert on the first row, last", none, 1, insert, [&] { query.last(); }, "row3"},
        // rows shown: row1, new, row2, row3
        {"insert on the second row, prior", none, 2, insert, [&] { query.prior(); }, "row1"},
        {"insert on the second row, first", none, 2, insert, [&] { query.first(); }, "row1"},
        // rows shown: row1, row2, row3, new
        {"append from the first row, prior", none, 1, append, [&] { query.prior(); }, "row3"},
        // rows shown: row3, row2, row1 (new at the end)
        {"ordered: append from the first row, cancel", byValueDescending, 1, append, cancel, "row3"},
        {"ordered: insert on the second row, cancel", byValueDescending, 2, insert, cancel, "row2"},
        // rows shown: row1, row3
        {"filtered: append from the first row, cancel", withoutRow2, 1, append, cancel, "row1"},
        {"filtered: insert on the second row, next", withoutRow2, 2, insert, [&] { query.next(); }, "row3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the query's own order and no filter, so one case's view does not
        // carry into the next.
        query.setOrder(nullptr);
        query.setFilter(nullptr);
        c.view();
        query.setRecNo(c.fromRecNo);
        c.begin();
        // ASSERT ends the loop at the first case that does not enter insert state.
        ASSERT_EQ(query.state(), DataSetState::Insert);
        c.giveUp();
        EXPECT_EQ(query.state(), DataSetState::Browse);
        EXPECT_EQ(fields.ITEMSNAME->asString(), c.expected);
        // bof must hold exactly when the current row is the first.
        EXPECT_EQ(query.bof(), query.recNo() == 1);
    }
    // No case posted its new row.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), "3");

    query.setOrder(nullptr);
    query.setFilter(nullptr);
    query.first();
    // A new row started and cancelled just before must not divert the edit: the typed value lands
    // in row1, where the user was.
    query.append();
    query.cancel();
    query.edit();
    fields.ITEMNUMERIC4->setText("5.5");
    query.post();
    // LIST joins the values with spaces in id order; only row1 changed.
    EXPECT_EQ(scalar("SELECT CAST(LIST(ITEMNUMERIC4, ' ') AS VARCHAR(200)) FROM (SELECT ITEMNUMERIC4 FROM INVITEMS "
                     "ORDER BY INVITEMSID)"),
              "5.5000 2.5000 3.5000");
}

TEST_F(DataSetTest, DeleteRemovesTheRowByKey)
{
    query.next();
    // Deleting row2 makes the following row3 current.
    query.deleteRecord();
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row3");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE INVITEMSID = 2"), "0");
}

// Each kind of change reaches an observer while it happens; how many events
// a change makes, and in which order, is the dataset's own business.
TEST_F(DataSetTest, ObserversLearnOfEveryKindOfChange)
{
    struct Step {
        const char* change;
        std::function<void()> make;
        std::vector<std::pair<DataEvent, const db::Field*>> learnt;  // a null field: any
    };
    const std::vector<Step> steps = {
        {"another row", [&] { query.next(); }, {{DataEvent::RecordChanged, nullptr}}},
        {"edit", [&] { query.edit(); }, {{DataEvent::StateChanged, nullptr}}},
        {"a value", [&] { fields.ITEMSNAME->setText("x"); }, {{DataEvent::FieldChanged, fields.ITEMSNAME}}},
        {"a format",
         [&] { fields.ITEMNUMERIC4->setDisplayFormat("0.00"); },
         {{DataEvent::LayoutChanged, fields.ITEMNUMERIC4}}},
        {"post", [&] { query.post(); }, {{DataEvent::StateChanged, nullptr}, {DataEvent::DataSetChanged, nullptr}}},
        {"refresh", [&] { query.refresh(); }, {{DataEvent::DataSetChanged, nullptr}}},
        {"close", [&] { query.close(); }, {{DataEvent::ActiveChanged, nullptr}}},
    };
    Recorder recorder;
    query.addObserver(&recorder);
    for (const Step& step : steps) {
        // Events are cleared before each step, so each check sees only that step's events.
        recorder.events.clear();
        step.make();
        for (const auto& [event, field] : step.learnt)
            EXPECT_TRUE(recorder.observed(event, field)) << step.change << ": event " << static_cast<int>(event);
    }
    query.removeObserver(&recorder);
    // The last step closed the query.
    EXPECT_FALSE(query.active());
}

// The masks are read by the field's numeric kind: FLOAT, BCD and FMTBCD
// classes have one, every other field none (a currency flag changes nothing).
TEST_F(DataSetTest, EachFieldAnswersForItsNumericKind)
{
    // A currency flag on a FLOAT field must not change its kind.
    fields.ITEMTEST1->setCurrency(true);
    const std::pair<db::Field*, numeric::FieldKind> expected[] = {
        {fields.ITEMTEST1, numeric::FieldKind::Float},     {fields.ITEMTEST3, numeric::FieldKind::Float},
        {fields.ITEMDECIMAL4, numeric::FieldKind::Bcd},    {fields.ITEMNUMERIC4, numeric::FieldKind::Bcd},
        {fields.ITEMDECIMAL8, numeric::FieldKind::FmtBcd}, {fields.ITEMNUMERIC8, numeric::FieldKind::FmtBcd},
        {fields.INVITEMSID, numeric::FieldKind::None},     {fields.ITEMSNAME, numeric::FieldKind::None},
        {fields.ITEMSCREATED, numeric::FieldKind::None},
    };
    for (const auto& [field, kind] : expected) {
        // Only numeric fields get an edit format; numeric() is null for the others.
        if (auto* numericField = field->numeric())
            numericField->setEditFormat("0.000");
        const db::NumericFormats formats = db::numericFormatsOf(*field);
        EXPECT_EQ(formats.kind, kind) << field->fieldName();
        // Fields without a numeric kind report an empty edit format.
        EXPECT_EQ(formats.editFormat, kind == numeric::FieldKind::None ? "" : "0.000") << field->fieldName();
    }
}

TEST_F(DataSetTest, FieldsRefuseWritesWhileBrowsing)
{
    // Setting a value in browse state throws and leaves the value untouched.
    EXPECT_THROW(fields.ITEMSNAME->setText("x"), db::DatabaseError);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row1");
}

TEST_F(DataSetTest, GridReadsAnyRowWithoutMoving)
{
    // displayTextAt and valueAt take a zero-based row index, so 2 is row3 and 1 is row2.
    EXPECT_EQ(fields.ITEMSNAME->displayTextAt(2), "row3");
    EXPECT_EQ(std::get<numeric::Decimal>(fields.ITEMNUMERIC4->valueAt(1)).toString(), "2.5000");
    // Reading other rows leaves the current record at 1.
    EXPECT_EQ(query.recNo(), 1);
}

}  // namespace
