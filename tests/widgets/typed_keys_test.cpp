#include "widget_fixture.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"

#include <QLineEdit>
#include <QTest>

namespace {

using widgets::DBCalcEdit;
using widgets::DBCurrEdit;
using widgets::DBGrid;

enum class Control { CurrencyEdit, CalculatorEdit, Grid };
enum class Table { Empty, WithRows };

const char* name(Control control)
{
    switch (control) {
    case Control::CurrencyEdit: return "currency edit";
    case Control::CalculatorEdit: return "calculator edit";
    case Control::Grid: return "grid";
    }
    return "";
}

// The first key typed into a data-aware control puts the row into edit, or
// on an empty table starts a new one; the events that start sends back
// arrive while that key is already in the control's text.
class TypedKeysTest : public widgets_testing::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        curr.setDataSource(&source);
        curr.setDataField("ITEMNUMERIC4");
        curr.setDecimalPlaces(4);
        calc.setDataSource(&source);
        calc.setDataField("ITEMDECIMAL8");
        grid.setDataSource(&source);
        grid.setColumns({{"ITEMNUMERIC8", "ITEMNUMERIC8", 225}});
        curr.setErrorHook(recordError);
        calc.setErrorHook(recordError);
        grid.setErrorHook(recordError);
        for (QWidget* w : controls())
            w->setParent(&window);
        calc.move(0, 30);
        grid.setGeometry(0, 60, 300, 200);
        window.resize(300, 270);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        for (QWidget* w : controls())
            w->setParent(nullptr);
        WidgetTest::TearDown();
    }
    std::vector<QWidget*> controls() { return {&curr, &calc, &grid}; }

    // The table empty, or with openWithRows' three rows, and the query open on it.
    void reopen(Table table)
    {
        query.close();
        exec("DELETE FROM INVITEMS");
        if (table == Table::WithRows)
            openWithRows();
        else
            openQuery();
    }

    // Focuses the control, then types each key into whatever has the
    // focus, as a keyboard does: the grid's first key opens its editor.
    void typeInto(Control control, const QString& keys)
    {
        switch (control) {
        case Control::CurrencyEdit:
            curr.setFocus();
            curr.selectAll();
            break;
        case Control::CalculatorEdit:
            calc.setFocus();
            calc.lineEdit()->selectAll();
            break;
        case Control::Grid:
            grid.setFocus();
            if (query.isEmpty())
                QTest::keyClick(&grid, Qt::Key_Insert);  // an empty grid has no cell to type into
            grid.setCurrentIndex(grid.model()->index(query.currentRow(), 0));
            break;
        }
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    }
    QString shown(Control control) const
    {
        switch (control) {
        case Control::CurrencyEdit: return curr.text();
        case Control::CalculatorEdit: return calc.text();
        case Control::Grid: return grid.inplaceEditor() ? grid.inplaceEditor()->text() : QString("(no editor)");
        }
        return {};
    }
    db::DecimalField& boundField(Control control) const
    {
        switch (control) {
        case Control::CurrencyEdit: return *fields.ITEMNUMERIC4;
        case Control::CalculatorEdit: return *fields.ITEMDECIMAL8;
        case Control::Grid: return *fields.ITEMNUMERIC8;
        }
        return *fields.ITEMNUMERIC4;
    }

    QWidget window;
    DBCurrEdit curr;
    DBCalcEdit calc;
    DBGrid grid;
};

TEST_F(TypedKeysTest, TheKeyThatStartsTheRowStaysInTheText)
{
    struct Case {
        Control control;
        Table table;
        const char* typed;
        const char* value;  // the field's after Enter
    };
    const Case cases[] = {
        {Control::CurrencyEdit, Table::Empty, "7.25", "7.25"},
        {Control::CurrencyEdit, Table::Empty, "-3.5", "-3.5"},
        {Control::CurrencyEdit, Table::Empty, ".5", "0.5"},
        {Control::CurrencyEdit, Table::WithRows, "7.25", "7.25"},
        {Control::CurrencyEdit, Table::WithRows, "-0.75", "-0.75"},
        {Control::CalculatorEdit, Table::Empty, "7.25", "7.25"},
        {Control::CalculatorEdit, Table::Empty, "-3.5", "-3.5"},
        {Control::CalculatorEdit, Table::Empty, ".125", "0.125"},
        {Control::CalculatorEdit, Table::WithRows, "7.25", "7.25"},
        {Control::CalculatorEdit, Table::WithRows, ".5", "0.5"},
        {Control::Grid, Table::Empty, "7.25", "7.25"},
        {Control::Grid, Table::Empty, "-.5", "-0.5"},
        {Control::Grid, Table::WithRows, "7.25", "7.25"},
        {Control::Grid, Table::WithRows, "-3.5", "-3.5"},
    };
    for (const Case& c : cases) {
        const bool empty = c.table == Table::Empty;
        SCOPED_TRACE(std::string(name(c.control)) + (empty ? ", empty table: " : ", row 1: ") + c.typed);
        reopen(c.table);
        errors.clear();
        typeInto(c.control, c.typed);
        EXPECT_EQ(shown(c.control).toStdString(), c.typed);
        EXPECT_EQ(query.state(), empty ? db::DataSetState::Insert : db::DataSetState::Edit);
        EXPECT_EQ(query.recordCount(), empty ? 1 : 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        const numeric::Decimal held = boundField(c.control).asDecimal();
        EXPECT_EQ(held, *numeric::Decimal::fromString(c.value)) << "the field holds " << held.toString();
        query.cancel();
    }
}

// Escape after the first key gives back what the field holds: nothing on
// the new row, the stored value on an existing one. The grid gives up the
// row's edit as well, and with it the new row.
TEST_F(TypedKeysTest, EscapeAfterTheFirstKeyGivesBackTheField)
{
    struct Case {
        Control control;
        Table table;
        const char* shown;  // after Escape
        db::DataSetState state;
        int rows;
    };
    const Case cases[] = {
        {Control::CurrencyEdit, Table::Empty, "", db::DataSetState::Insert, 1},
        {Control::CurrencyEdit, Table::WithRows, "1", db::DataSetState::Edit, 3},
        {Control::CalculatorEdit, Table::Empty, "", db::DataSetState::Insert, 1},
        {Control::CalculatorEdit, Table::WithRows, "100", db::DataSetState::Edit, 3},
        {Control::Grid, Table::Empty, "(no editor)", db::DataSetState::Browse, 0},
        {Control::Grid, Table::WithRows, "(no editor)", db::DataSetState::Browse, 3},
    };
    for (const Case& c : cases) {
        const bool empty = c.table == Table::Empty;
        SCOPED_TRACE(std::string(name(c.control)) + (empty ? ", empty table" : ", row 1"));
        reopen(c.table);
        typeInto(c.control, "7");
        ASSERT_EQ(shown(c.control).toStdString(), "7");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(shown(c.control).toStdString(), c.shown);
        EXPECT_EQ(query.state(), c.state);
        EXPECT_EQ(query.recordCount(), c.rows);
        query.cancel();
    }
}

}  // namespace
