/*
 * Tests for controls and a grid model bound through one data source. DataLinkTest binds a currency
 * edit and a calculator edit to the same field of the fixture's query. It checks that their
 * enabled state and text follow the dataset being open, the field existing and being writable, and
 * the current row. ScaledIntegerTest opens its own query on a table of NUMERIC columns and points
 * the shared source and a grid model at it. For each posted value it checks field texts, engine
 * text, grid alignment, filter results, sort order and the round-trip verdicts. The inherited
 * WidgetTest fixture supplies the connection, source, query, fields, exec and scalar used here.
 */
#include "roundtrip/cell_analysis.h"
#include "widget_fixture.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/grid_model.h"

namespace {

class DataLinkTest : public widgets_testing::WidgetTest {
protected:
    // The base fixture runs first so the source exists. Each control is given a source and then a
    // field, and neither is enabled before both are set.
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Both controls must start disabled before they are bound, so an enabled control later is
        // caused by the binding.
        for (QWidget* w : controls()) {
            EXPECT_FALSE(w->isEnabled());  // laid out disabled
        }
        // Both controls share the source and the field ITEMDECIMAL4, so every expectation below is
        // checked for both control types at once.
        curr.setDataSource(&source);
        calc.setDataSource(&source);
        curr.setDataField("ITEMDECIMAL4");
        calc.setDataField("ITEMDECIMAL4");
    }
    // expectEnabled walks this list. A control type added here is then checked at every step of
    // the enable test.
    std::vector<QWidget*> controls() { return {&curr, &calc}; }
    void expectEnabled(bool enabled, const char* when)
    {
        // The message names the step and the control's class, so a failure says which control
        // broke at which state.
        for (QWidget* w : controls())
            EXPECT_EQ(w->isEnabled(), enabled) << when << " " << w->metaObject()->className();
    }

    widgets::DBCurrEdit curr;
    widgets::DBCalcEdit calc;
};

// The states are visited in order: closed, open, unknown field, known field, read-only, writable,
// closed, reopened, no dataset. Each step starts from the state the one before left.
TEST_F(DataLinkTest, ControlsEnableThemselvesOnlyForAWritableFieldOfAnOpenDataSet)
{
    expectEnabled(false, "closed");
    openWithRows();
    expectEnabled(true, "open");
    // The first row's ITEMDECIMAL4 is 10.25, and both controls show it as is.
    EXPECT_EQ(curr.text(), "10.25");
    EXPECT_EQ(calc.text(), "10.25");

    curr.setDataField("NOSUCHFIELD");
    calc.setDataField("NOSUCHFIELD");
    expectEnabled(false, "unknown field");
    curr.setDataField("ITEMNUMERIC4");
    calc.setDataField("ITEMNUMERIC4");
    expectEnabled(true, "known field");

    // The query is refreshed after each change to the read-only flag before the controls are
    // checked.
    fields.ITEMNUMERIC4->setReadOnly(true);
    query.refresh();
    expectEnabled(false, "read-only field");
    fields.ITEMNUMERIC4->setReadOnly(false);
    query.refresh();
    expectEnabled(true, "writable again");

    // On close the two controls differ: the currency edit empties, while the calculator edit shows
    // 0.
    query.close();
    expectEnabled(false, "closed again");
    EXPECT_EQ(curr.text(), "");
    EXPECT_EQ(calc.text(), "0");
    query.open();
    expectEnabled(true, "reopened");

    // Clearing the source's dataset also disables them, apart from closing the query.
    source.setDataSet(nullptr);
    expectEnabled(false, "no dataset");
}

TEST_F(DataLinkTest, EveryBoundControlFollowsTheRowAndTheValue)
{
    openWithRows();
    // The second row holds 3. The currency edit pads it to two places, "3.00", while the
    // calculator edit shows "3".
    query.next();
    EXPECT_EQ(curr.text(), "3.00");
    EXPECT_EQ(calc.text(), "3");
    // A text written into the field during the edit reaches both controls before any post. Cancel
    // brings back the stored 3.
    query.edit();
    fields.ITEMDECIMAL4->setText("4.5");
    EXPECT_EQ(curr.text(), "4.50");
    EXPECT_EQ(calc.text(), "4.5");
    query.cancel();
    EXPECT_EQ(curr.text(), "3.00");
}

// ---------------------------------------------------------------- scaled small integers

// NUMERIC(4,2) and NUMERIC(9,3) are stored as SMALLINT and INTEGER with a
// negative scale. The query gives them the field that fits, and nothing else
// is told of them: texts, typed writes, the grid's filter and order, and the
// round-trip analysis all come from that field and the query's description.
class ScaledIntegerTest : public widgets_testing::WidgetTest {
protected:
    // Creates a table with NUMERIC(4,2) and NUMERIC(9,3) columns and opens a query on it. The
    // shared source is then pointed at that query, so the grid model reads this table and not the
    // fixture's. Grid column 0 is SMALL and column 1 is MEDIUM, matching gridColumn in the cases.
    void SetUp() override
    {
        WidgetTest::SetUp();
        exec("CREATE TABLE SCALED (ID INTEGER NOT NULL PRIMARY KEY, SMALL NUMERIC(4,2), MEDIUM NUMERIC(9,3))");
        scaled.setConnection(&connection);
        scaled.setSql("SELECT * FROM SCALED");
        scaled.open();
        source.setDataSet(&scaled);
        grid.setDataSource(&source);
        grid.setColumns({{"Small", "SMALL"}, {"Medium", "MEDIUM"}});
    }
    // The grid is unbound from the source before the query it reads is closed. After that the base
    // fixture tears down.
    void TearDown() override
    {
        grid.setDataSource(nullptr);
        scaled.close();
        WidgetTest::TearDown();
    }
    // A new row with `typed` in `column`, posted.
    void post(const std::string& column, const std::string& typed)
    {
        scaled.append();
        scaled.fieldByName("ID").setText(std::to_string(++lastId));
        scaled.fieldByName(column).setText(typed);
        scaled.post();
    }
    // Whether the grid's filter shows the current row under `op` `text` on `column`.
    bool shows(int column, widgets::FilterCondition::Operator op, const QString& text)
    {
        // The filter is applied only to the query's current buffer, so the answer concerns the row
        // that post just made current.
        widgets::GridFilter filter(&grid);
        filter.setConditions({{column, op, text}});
        return filter.accepts(scaled.currentBuffer());
    }

    db::Query scaled{"Scaled"};
    widgets::DataGridModel grid;
    int lastId = 0;
};

TEST_F(ScaledIntegerTest, TakeTheirFieldForTextsWritesFilterAndAnalysis)
{
    // below and above are typed texts just outside the value. For example, for -99.99, "-100" is
    // below and "-99.98" is above. For 0.5, the engine stores "0.50", while display and edit show
    // "0.5".
    struct Case {
        std::string column;
        int gridColumn;
        std::string declared;
        std::string typed;
        std::string stored;  // the engine's text
        std::string shown;  // display and edit text
        QString below, above;  // typed texts just below and above the value
    };
    const std::vector<Case> cases = {
        {"SMALL", 0, "NUMERIC(4,2)", "12.34", "12.34", "12.34", "12.33", "12.35"},
        {"SMALL", 0, "NUMERIC(4,2)", "-99.99", "-99.99", "-99.99", "-100", "-99.98"},
        {"SMALL", 0, "NUMERIC(4,2)", "0.5", "0.50", "0.5", "0.49", "0.51"},
        {"MEDIUM", 1, "NUMERIC(9,3)", "123456.789", "123456.789", "123456.789", "123456.788", "123456.7891"},
        {"MEDIUM", 1, "NUMERIC(9,3)", "-0.001", "-0.001", "-0.001", "-0.0011", "0"},
    };
    using Op = widgets::FilterCondition::Operator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column + " " + c.typed);
        post(c.column, c.typed);
        const db::Field& field = scaled.fieldByName(c.column);
        // The field must carry numeric handling, and of kind Bcd, for both storage sizes.
        ASSERT_NE(field.numeric(), nullptr);
        EXPECT_EQ(field.numeric()->kind(), numeric::FieldKind::Bcd);
        EXPECT_EQ(field.displayText(), c.shown);
        EXPECT_EQ(field.editText(), c.shown);
        // The cast asks the engine for its own text of the stored value. That is how "0.50" (scale
        // 2) is told apart from the field's "0.5".
        EXPECT_EQ(
            scalar("SELECT CAST(" + c.column + " AS VARCHAR(20)) FROM SCALED WHERE ID = " + std::to_string(lastId)),
            c.stored);

        // Number columns are right-aligned in the grid, including these scaled integer columns.
        EXPECT_EQ(grid.data(grid.index(scaled.currentRow(), c.gridColumn), Qt::TextAlignmentRole).value<int>()
                      & Qt::AlignRight,
                  Qt::AlignRight);
        EXPECT_TRUE(shows(c.gridColumn, Op::Equal, QString::fromStdString(c.stored)));
        EXPECT_TRUE(shows(c.gridColumn, Op::Greater, c.below));
        // The typed value is not greater than itself, so Greater is false there while Equal with
        // the stored text is true.
        EXPECT_FALSE(shows(c.gridColumn, Op::Greater, QString::fromStdString(c.typed)));
        EXPECT_TRUE(shows(c.gridColumn, Op::Less, c.above));
        // Contains matches against the shown text, not the engine's padded one.
        EXPECT_TRUE(shows(c.gridColumn, Op::Contains, QString::fromStdString(c.shown)));

        // Reads the engine's text for the current row. analyseCell then compares it with the
        // field, display and edit texts under the declared type taken from the table description.
        roundtrip::StoredValues stored(scaled, {c.column});
        const auto texts = stored.readCurrent();
        ASSERT_TRUE(texts);
        const auto cell
            = roundtrip::analyseCell(field, scaled.tableDescription().declaredType(c.column), texts->front());
        EXPECT_EQ(cell.typeName, c.declared);
        EXPECT_EQ(cell.fieldValue, c.stored);
        EXPECT_EQ(cell.field.kind, roundtrip::Verdict::Kind::Exact);
        EXPECT_EQ(cell.display.kind, roundtrip::Verdict::Kind::Exact);
        EXPECT_EQ(cell.edit.kind, roundtrip::Verdict::Kind::Exact);
    }
}

// Digits the declared precision has no room for are refused, with the
// value left as it was; decimals past the scale are rounded to it.
TEST_F(ScaledIntegerTest, KeepToTheirDeclaredPrecisionAndScale)
{
    // kept is empty when the write is refused. Each case appends a fresh row and cancels it, so
    // one case leaves nothing for the next.
    struct Case {
        std::string column, typed;
        std::string kept;  // empty: refused
    };
    // "100" needs three integer digits where NUMERIC(4,2) has room for two. "-1.235" rounds away
    // from zero to "-1.24". "0.0004" rounds to "0".
    for (const Case& c : std::vector<Case>{{"SMALL", "100", ""},
                                           {"SMALL", "1.234", "1.23"},
                                           {"SMALL", "-1.235", "-1.24"},
                                           {"MEDIUM", "1000000", ""},
                                           {"MEDIUM", "0.0004", "0"},
                                           {"MEDIUM", "999999.9994", "999999.999"}}) {
        SCOPED_TRACE(c.column + " " + c.typed);
        scaled.append();
        db::Field& field = scaled.fieldByName(c.column);
        if (c.kept.empty()) {
            // A refused text throws ParseError and leaves the new row's field null.
            EXPECT_THROW(field.setText(c.typed), numeric::ParseError);
            EXPECT_TRUE(field.isNull());
        } else {
            field.setText(c.typed);
            EXPECT_EQ(field.editText(), c.kept);
        }
        scaled.cancel();
    }
}

// Sorting by the field puts the values in numeric order. As texts, "-0.5" would sort before
// "-2.25", but here -2.25 comes first.
TEST_F(ScaledIntegerTest, SortInTheirExactOrder)
{
    for (const char* typed : {"1.5", "-2.25", "0.01", "-0.5"})
        post("SMALL", typed);
    scaled.setOrder(&scaled.fieldByName("SMALL"));
    std::vector<std::string> shown;
    for (int row = 0; row < scaled.recordCount(); ++row)
        shown.push_back(scaled.fieldByName("SMALL").displayTextAt(row));
    EXPECT_EQ(shown, (std::vector<std::string>{"-2.25", "-0.5", "0.01", "1.5"}));
}

}  // namespace
