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
    void dataSetEvent(DataEvent event, const db::Field* field) override { events.emplace_back(event, field); }
    // Whether the event came, about `field` where one is given.
    bool observed(DataEvent event, const db::Field* field) const
    {
        return std::any_of(events.begin(), events.end(),
                           [&](const auto& seen) { return seen.first == event && (!field || seen.second == field); });
    }
};

TEST_F(DataSetTest, NavigationKeepsBofAndEof)
{
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_TRUE(query.bof());
    query.next();
    query.next();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row3");
    EXPECT_FALSE(query.eof());
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 3);
    query.first();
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
    query.cancel();
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row1");

    exec("DELETE FROM INVITEMS");
    query.refresh();
    ASSERT_TRUE(query.isEmpty());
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
    EXPECT_EQ(query.state(), DataSetState::Browse);
}

TEST_F(DataSetTest, InactiveQueryNamesItselfInTheError)
{
    query.close();
    try {
        query.refresh();
        FAIL() << "refresh of a closed query";
    } catch (const db::DatabaseError& error) {
        EXPECT_STREQ(error.what(), "ZQueryInvItems : Operation cannot be performed on an inactive dataset");
    }
}

TEST_F(DataSetTest, RefreshPostsAModifiedRowAndStaysOnIt)
{
    query.next();  // row2
    query.edit();
    fields.ITEMNUMERIC4->setText("7.25");
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (0, 'first')");
    query.refresh();
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 4);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row2") << "the current row is found again by its key";
    EXPECT_EQ(fields.ITEMNUMERIC4->asDecimal().toString(), "7.2500");
    EXPECT_EQ(scalar("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = 2"), "7.2500");
}

TEST_F(DataSetTest, RefreshCancelsAnUnmodifiedInsert)
{
    query.append();
    query.refresh();
    EXPECT_EQ(query.state(), DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 3);
}

TEST_F(DataSetTest, DeleteRemovesTheRowByKey)
{
    query.next();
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
        recorder.events.clear();
        step.make();
        for (const auto& [event, field] : step.learnt)
            EXPECT_TRUE(recorder.observed(event, field)) << step.change << ": event " << static_cast<int>(event);
    }
    query.removeObserver(&recorder);
    EXPECT_FALSE(query.active());
}

// The masks are read by the field's numeric kind: FLOAT, BCD and FMTBCD
// classes have one, every other field none (a currency flag changes nothing).
TEST_F(DataSetTest, EachFieldAnswersForItsNumericKind)
{
    fields.ITEMTEST1->setCurrency(true);
    const std::pair<db::Field*, numeric::FieldKind> expected[] = {
        {fields.ITEMTEST1, numeric::FieldKind::Float},     {fields.ITEMTEST3, numeric::FieldKind::Float},
        {fields.ITEMDECIMAL4, numeric::FieldKind::Bcd},    {fields.ITEMNUMERIC4, numeric::FieldKind::Bcd},
        {fields.ITEMDECIMAL8, numeric::FieldKind::FmtBcd}, {fields.ITEMNUMERIC8, numeric::FieldKind::FmtBcd},
        {fields.INVITEMSID, numeric::FieldKind::None},     {fields.ITEMSNAME, numeric::FieldKind::None},
        {fields.ITEMSCREATED, numeric::FieldKind::None},
    };
    for (const auto& [field, kind] : expected) {
        if (auto* numericField = field->numeric())
            numericField->setEditFormat("0.000");
        const db::NumericFormats formats = db::numericFormatsOf(*field);
        EXPECT_EQ(formats.kind, kind) << field->fieldName();
        EXPECT_EQ(formats.editFormat, kind == numeric::FieldKind::None ? "" : "0.000") << field->fieldName();
    }
}

TEST_F(DataSetTest, FieldsRefuseWritesWhileBrowsing)
{
    EXPECT_THROW(fields.ITEMSNAME->setText("x"), db::DatabaseError);
    EXPECT_EQ(fields.ITEMSNAME->asString(), "row1");
}

TEST_F(DataSetTest, GridReadsAnyRowWithoutMoving)
{
    EXPECT_EQ(fields.ITEMSNAME->displayTextAt(2), "row3");
    EXPECT_EQ(std::get<numeric::Decimal>(fields.ITEMNUMERIC4->valueAt(1)).toString(), "2.5000");
    EXPECT_EQ(query.recNo(), 1);
}

}  // namespace
