/*
 * Tests DBGrid, a table view over the fixture's query through the shared data source and a
 * DataGridModel. The tests cover column titles and widths, number columns widening to their shown
 * text, and the in-place editor's typing. They also cover when edits are written to the field and
 * when the row is posted, refused values, new rows given up, and keyboard shortcuts whose dialogs
 * are replaced by hooks. The last parts cover rows counted in the background and a windowed mode
 * in which the model holds a slice of the rows while the scroll bar spans them all. GridTest puts
 * the grid and a second line edit in an active window, so focus can leave the grid, and collects
 * every error the grid reports in errors. GridWindowTest reopens the query over 1000 rows with a
 * window of 100.
 */
#include "db/database_error.h"
#include "widget_fixture.h"
#include "widgets/column_fit.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

namespace {

using widgets::DBGrid;
using widgets::FilterCondition;
using widgets::GridColumn;

// The bench's columns (titles differ from field names in the last three).
const QVector<GridColumn> BenchColumns = {
    {"ITEMTEST1", "ITEMTEST1", 225},
    {"ITEMTEST2", "ITEMTEST2", 225},
    {"ITEMDECIMAL8", "ITEMDECIMAL8", 225},
    {"ITEMDECIMAL4", "ITEMDECIMAL4", 225},
    {"ITEMNUMERIC8", "ITEMNUMERIC8", 225},
    {"ITEMNUMERIC4", "ITEMNUMERIC4", 225},
    {"ITEMTEST3", "ITEMTEST3", 225},
    {"ITEMTEST4", "ITEMTEST4", 225},
    {"NAME", "ITEMSNAME", 120},
    {"ID", "INVITEMSID", 100},
    {"CREATED", "ITEMSCREATED", 120},
};
// The model column numbers, in the same order as BenchColumns.
enum Column { Test1, Test2, Decimal8, Decimal4, Numeric8, Numeric4, Test3, Test4, Name, Id, Created };

class GridTest : public widgets_testing::WidgetTest {
protected:
    // setColumns scales the designed widths by 0.5. For example, 225 becomes 113 and 100 becomes
    // 50. The window is shown, made active and waited for, so the focus and key tests that follow
    // behave as with a user.
    void SetUp() override
    {
        WidgetTest::SetUp();
        grid.setParent(&window);
        // Each error the grid would show the user goes to recordError, which fills errors. Tests
        // check that list for the count and the field named.
        grid.setErrorHook(recordError);
        grid.setColumns(BenchColumns, 0.5);
        other.setParent(&window);
        // other sits below the 380 pixel high grid. It is the control focus moves to when Tab or a
        // click leaves the grid.
        other.move(0, 400);
        window.resize(900, 450);
        grid.resize(900, 380);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        grid.setParent(nullptr);
        other.setParent(nullptr);
        WidgetTest::TearDown();
    }

    // Opens the query before binding the grid. ColumnsFitWhenTheQueryOpens covers the other order.
    void openAndBind()
    {
        openWithRows();
        grid.setDataSource(&source);
        grid.setFocus();
    }
    // viewRow is the model's row. It differs from the query's 1-based recNo under sorting and in
    // windowed mode.
    QString cell(int viewRow, int column) const { return grid.model()->index(viewRow, column).data().toString(); }
    void goTo(int viewRow, int column) { grid.setCurrentIndex(grid.model()->index(viewRow, column)); }
    // F2 opens the editor on the current cell.
    QLineEdit* startEditing()
    {
        QTest::keyClick(&grid, Qt::Key_F2);
        return grid.inplaceEditor();
    }
    // Opens the editor on the cell and types over its text.
    QLineEdit* typeOver(int viewRow, int column, const char* text)
    {
        goTo(viewRow, column);
        QLineEdit* editor = startEditing();
        // The editor can be null if F2 opens nothing. Callers assert on it.
        if (editor) {
            // Selecting all first makes the typing replace the cell's text instead of adding to
            // it.
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        return editor;
    }
    // Rows named r1..r<count> with the keys 1..count.
    void insertNamedRows(int count)
    {
        // A single EXECUTE BLOCK inserts every row in one statement. The names r1..rN let a test
        // read back a row's position from its name.
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count)
             + ") DO BEGIN INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (:I, 'r' || :I); I = I + 1; END END");
    }
    QStringList names() const
    {
        QStringList list;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            list << cell(r, Name);
        return list;
    }

    QWidget window;
    DBGrid grid;
    QLineEdit other;
};

TEST_F(GridTest, ColumnsShowTitlesCentredAndScaledWidths)
{
    openAndBind();
    QAbstractItemModel* m = grid.model();
    ASSERT_EQ(m->columnCount(), 11);
    EXPECT_EQ(m->headerData(Name, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(m->headerData(Id, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(m->headerData(Created, Qt::Horizontal).toString(), "CREATED");
    EXPECT_EQ(m->headerData(Test1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // Designed widths at scale 0.5: 225 × 0.5 = 112.5, which qRound makes 113, and 100 × 0.5 = 50.
    EXPECT_EQ(grid.columnWidth(Test1), 113);
    EXPECT_EQ(grid.columnWidth(Id), 50);
    EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(GridTest, NumberColumnsFitTheirWidestShownTextWithinAMaximum)
{
    openAndBind();
    const int nameWidth = grid.columnWidth(Name);
    // True when cellTextCut reports no cut cell in any row of the column.
    const auto nothingCut = [this](int column) {
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            if (widgets::cellTextCut(grid, grid.model()->index(row, column)))
                return false;
        return true;
    };
    // ITEMNUMERIC8 holds 0.000000000000001: fifteen decimals need room
    fields.ITEMNUMERIC8->setDisplayFormat("0.000000000000000");
    EXPECT_TRUE(nothingCut(Numeric8));
    EXPECT_GT(grid.columnWidth(Numeric8), 113);
    EXPECT_EQ(grid.columnWidth(Name), nameWidth) << "text columns keep their width";

    // a shorter format gives the width back, down to the designed one
    fields.ITEMNUMERIC8->setDisplayFormat("0.00");
    // A shorter format narrows the column, but never below the designed 113.
    EXPECT_EQ(grid.columnWidth(Numeric8), 113);

    // beyond the maximum the cell is cut, and says so
    fields.ITEMNUMERIC8->setDisplayFormat("0.000000000000000'" + std::string(60, 'x') + "'");
    EXPECT_EQ(grid.columnWidth(Numeric8), widgets::maximumColumnWidth(grid));
    EXPECT_FALSE(nothingCut(Numeric8));
}

// A date is as long as it is in every row: its column shows it whole at
// the resolutions the layout is scaled to (12 points at 96 and 144 pixels
// per inch) and its designed width.
TEST_F(GridTest, ADateColumnShowsItsWholeDate)
{
    openAndBind();
    exec("UPDATE INVITEMS SET ITEMSCREATED = '2024-01-15'");
    query.refresh();
    ASSERT_EQ(cell(0, Created), "2024-01-15");
    const struct {
        int fontPixels;
        double scale;
    } cases[] = {{16, 96.0 / 144}, {24, 1.0}, {24, 96.0 / 144}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fontPixels) + " px font, scale " + std::to_string(c.scale));
        QFont font = grid.font();
        font.setPixelSize(c.fontPixels);
        grid.setFont(font);
        grid.setColumns(BenchColumns, c.scale);
        for (int row = 0; row < grid.model()->rowCount(); ++row)
            EXPECT_FALSE(widgets::cellTextCut(grid, grid.model()->index(row, Created))) << row;
        // The date column may grow past its designed width, while the name column, free text,
        // stays exactly at it.
        EXPECT_GE(grid.columnWidth(Created), qRound(120 * c.scale)) << "no narrower than designed";
        EXPECT_EQ(grid.columnWidth(Name), qRound(120 * c.scale)) << "free text keeps its designed width";
    }
}

TEST_F(GridTest, ColumnsFitWhenTheQueryOpens)
{
    // Bound before the query opens: fitting must happen when the rows arrive.
    grid.setDataSource(&source);
    fields.ITEMDECIMAL8->setDisplayFormat("#,##0.000000000000");
    openWithRows();
    // The width equals the width the widest shown text needs, here more than the designed 113.
    EXPECT_EQ(grid.columnWidth(Decimal8), widgets::neededColumnWidth(grid, Decimal8));
    EXPECT_GT(grid.columnWidth(Decimal8), 113);
}

// Whatever changes what a number column shows fits it again, each step
// from where the one before left the rows.
TEST_F(GridTest, NumberColumnsFitAgainWheneverTheirShownTextChanges)
{
    openAndBind();
    const int designed = grid.columnWidth(Decimal8);
    const auto setDecimal8 = [this](const char* text) { fields.ITEMDECIMAL8->setText(text); };
    // Each step runs on the rows the step before left. For example, the delete removes row 3,
    // which the second step made widest, so the column narrows again.
    struct Step {
        const char* change;
        std::function<void()> apply;
        bool widens;  // or narrows
    };
    const Step steps[] = {
        {"a longer value posted",
         [&] {
             // setRecNo counts records from 1, while grid rows count from 0.
             query.setRecNo(1);
             query.edit();
             setDecimal8("1234567890.12345");
             query.post();
         },
         true},
        {"a longer value another user wrote, after a refresh",
         [&] {
             exec("UPDATE INVITEMS SET ITEMDECIMAL8 = 1234567890.123456789012 WHERE INVITEMSID = 3");
             query.refresh();
         },
         true},
        {"the row holding it deleted",
         [&] {
             query.setRecNo(3);
             query.deleteRecord();
         },
         false},
        {"a longer value written into the row in edit",
         [&] {
             query.setRecNo(2);
             query.edit();
             // The edit buffer is not posted, yet the column already fits the text written into
             // it.
             setDecimal8("-1234567890.123456789012");
         },
         true},
        {"that edit cancelled", [&] { query.cancel(); }, false},
        {"a new row with a longer value",
         [&] {
             query.insert();
             setDecimal8("-1234567890.123456789012");
         },
         true},
        {"the new row cancelled", [&] { query.cancel(); }, false},
        {"a new row with a longer value posted",
         [&] {
             query.insert();
             setDecimal8("-1234567890.123456789012");
             query.post();
         },
         true},
        {"the widest value posted over with a shorter one",
         [&] {
             // After the posted insert, the current row is the new row holding the widest value.
             // Writing "1" over it and posting narrows the column.
             query.edit();
             setDecimal8("1");
             query.post();
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        const int before = grid.columnWidth(Decimal8);
        step.apply();
        // After every step the width is the needed width, but never less than the designed one.
        EXPECT_EQ(grid.columnWidth(Decimal8), std::max(designed, widgets::neededColumnWidth(grid, Decimal8)));
        if (step.widens)
            EXPECT_GT(grid.columnWidth(Decimal8), before);
        else
            EXPECT_LT(grid.columnWidth(Decimal8), before);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(GridTest, ScreenReadersHearTheCellsColumnAndRecord)
{
    openAndBind();
    // The screen reader text is the column title, the 1-based record number and the cell's text.
    EXPECT_EQ(grid.model()->index(2, Name).data(Qt::AccessibleTextRole).toString(), "NAME, record 3: charlie");
}

TEST_F(GridTest, CellsShowDisplayTextAndTheEditorStartsFromEditText)
{
    // With the display format "###0.00###", 1.5 shows as "1.50" and 0 as "0.00". The edit format
    // gives the editor ten decimals.
    fields.ITEMNUMERIC8->setDisplayFormat("###0.00###");
    fields.ITEMNUMERIC8->setEditFormat("####0.0000000000");
    fields.ITEMTEST1->setDisplayFormat("#,##0.00");
    openAndBind();
    EXPECT_EQ(cell(0, Numeric8), "1.50");
    EXPECT_EQ(cell(1, Numeric8), "0.00");
    EXPECT_EQ(cell(1, Test1), "1,234.50");
    // A NULL value shows as empty text.
    EXPECT_EQ(cell(2, Numeric8), "");  // NULL
    EXPECT_EQ(cell(2, Name), "charlie");
    const auto alignment = [&](int column) {
        return grid.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
            & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(Numeric8), Qt::AlignRight);
    EXPECT_EQ(alignment(Test3), Qt::AlignRight);
    EXPECT_EQ(alignment(Name), Qt::AlignLeft);

    // a new format shows at once
    fields.ITEMNUMERIC8->setDisplayFormat("0.0");
    EXPECT_EQ(cell(0, Numeric8), "1.5");

    goTo(1, Numeric8);
    QLineEdit* editor = startEditing();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the edit text, not the display text. inplaceEditorText reads the same
    // text.
    EXPECT_EQ(editor->text(), "0.0000000000");
    EXPECT_EQ(grid.inplaceEditorText(), "0.0000000000");
}

TEST_F(GridTest, EditsAreWrittenBackExactlyWhenTheRowIsLeft)
{
    openAndBind();
    struct Case {
        int column;
        const char* typed;
        const char* sql;
        const char* stored;
    };
    const Case cases[] = {
        {Numeric8, "1234567890.123456789012345", "SELECT ITEMNUMERIC8 FROM INVITEMS WHERE INVITEMSID = 1",
         "1234567890.123456789012345"},
        {Test2, "0.1", "SELECT ITEMTEST2 FROM INVITEMS WHERE INVITEMSID = 1", "0.1"},
    };
    // Each case types into row 0. The first keystroke puts the row into Edit, and the indicator
    // shows "I". Down then posts the row and moves to record 2.
    for (const Case& c : cases) {
        goTo(0, c.column);
        QLineEdit* editor = startEditing();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        EXPECT_EQ(query.state(), db::DataSetState::Edit);
        EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), "I");
        QTest::keyClick(editor, Qt::Key_Down);  // leaving the row posts it
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(query.state(), db::DataSetState::Browse);
        EXPECT_EQ(query.recNo(), 2);
        // The engine holds all 25 significant digits typed, and 0.1 as typed.
        EXPECT_EQ(scalar(c.sql), c.stored);
    }
    // Reopening reads the values anew from the engine, so the exact decimal and the double are
    // both checked after a round trip.
    query.close();
    query.open();
    EXPECT_EQ(fields.ITEMNUMERIC8->asDecimal(), *numeric::Decimal::fromString("1234567890.123456789012345"));
    EXPECT_EQ(fields.ITEMTEST2->asDouble(), 0.1);
}

TEST_F(GridTest, EscapeCancelsTheRowEdit)
{
    openAndBind();
    goTo(0, Decimal4);
    QLineEdit* editor = startEditing();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "5");
    // Escape in the editor closes it and cancels the row edit, so 10.25 is back.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_EQ(cell(0, Decimal4), "10.25");
}

TEST_F(GridTest, BadInputIsShownNamingTheFieldAndNothingTypedIsLost)
{
    // The check constraint lets the field accept 5000 but makes the engine refuse it at post, so
    // field refusals and engine refusals are tested apart.
    exec("ALTER TABLE INVITEMS ADD CONSTRAINT SMALL_DECIMAL4 CHECK (ITEMDECIMAL4 < 1000)");
    openAndBind();
    struct Case {
        int column;
        const char* typed;
        const char* field;
    };
    const Case unparsable[] = {
        {Test1, "12x", "ITEMTEST1"}, {Decimal4, "1234567890123", "ITEMDECIMAL4"},  // 13 integer digits in DECIMAL(16,4)
    };
    for (const Case& c : unparsable) {
        errors.clear();
        goTo(0, c.column);
        QLineEdit* editor = startEditing();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Each refused text gives exactly one error naming the field. The editor stays open with
        // the text. Escape then clears the edit for the next case.
        ASSERT_EQ(errors.size(), 1) << c.typed;
        EXPECT_TRUE(errors[0].contains(c.field)) << errors[0].toStdString();
        ASSERT_EQ(grid.inplaceEditor(), editor);  // still open with the user's text
        EXPECT_EQ(editor->text().toStdString(), c.typed);
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    // the engine refuses the row: it stays current and in edit
    errors.clear();
    goTo(0, Decimal4);
    QLineEdit* editor = startEditing();
    editor->selectAll();
    QTest::keyClicks(editor, "5000");
    // Down tries to post. The engine refuses, so the row stays current and in Edit and shows 5000
    // from its field. After cancel, the stored value is the unchanged 10.2500.
    QTest::keyClick(editor, Qt::Key_Down);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("ITEMDECIMAL4")) << errors[0].toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(cell(0, Decimal4), "5000");
    query.cancel();
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500");
}

TEST_F(GridTest, LeavingTheGridWritesTheEditorWithoutPostingAndARefusalKeepsTheUserThere)
{
    // The error hook here comes from errorBoxTakingFocus. After a refusal the editor must still
    // end up holding the focus.
    grid.setErrorHook(errorBoxTakingFocus(window));
    openAndBind();
    struct Case {
        int column;
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {{Decimal4, "7.5", true}, {Test1, "abc", false}};
    for (const Case& c : cases) {
        errors.clear();
        QLineEdit* editor = typeOver(0, c.column, c.typed);
        ASSERT_NE(editor, nullptr);
        // Focus leaving the grid writes the editor into the field but does not post the row.
        other.setFocus();
        EXPECT_EQ(query.state(), db::DataSetState::Edit) << c.typed;
        if (c.accepted) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            EXPECT_EQ(grid.inplaceEditor(), nullptr);
            EXPECT_EQ(cell(0, c.column), c.typed);
            EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500") << "not posted";
        } else {
            ASSERT_EQ(errors.size(), 1) << "one box for one refused value";
            EXPECT_TRUE(errors[0].contains("ITEMTEST1")) << errors[0].toStdString();
            ASSERT_EQ(grid.inplaceEditor(), editor);
            EXPECT_TRUE(editor->hasFocus());
            EXPECT_EQ(editor->text(), c.typed);
        }
    }

    // a click on another cell writes too, and a refusal there is told once
    errors.clear();
    // A click on another row's cell while refused typing is open gives one error. The current row
    // stays, and the editor keeps the focus.
    const QRect target = grid.visualRect(grid.model()->index(1, Test1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, target.center());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.inplaceEditor(), grid.focusWidget());
    QTest::keyClick(grid.inplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_EQ(cell(0, Decimal4), "10.25");

    // a click beside every cell writes and closes the editor, without posting
    ASSERT_NE(typeOver(0, Decimal4, "8.5"), nullptr);
    // The bottom-right corner of the viewport is outside every cell, as the next line asserts. A
    // click there writes 8.5 and closes the editor, and the row stays in Edit.
    const QPoint beside(grid.viewport()->width() - 2, grid.viewport()->height() - 2);
    ASSERT_FALSE(grid.indexAt(beside).isValid());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    EXPECT_EQ(cell(0, Decimal4), "8.5");
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
}

TEST_F(GridTest, TheModelWritesTextThroughTheFieldOnTheCurrentRowOnly)
{
    openAndBind();
    QAbstractItemModel* m = grid.model();
    // setData goes through the field on the current row only. It returns false for a text the
    // field refuses and for any other row. A write it accepts puts the query into Edit.
    EXPECT_FALSE(m->setData(m->index(0, Decimal8), "abc")) << "the field refuses it";
    EXPECT_FALSE(m->setData(m->index(1, Decimal8), "5")) << "not the current row";
    EXPECT_TRUE(m->setData(m->index(0, Decimal8), "-0.125"));
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(fields.ITEMDECIMAL8->asDecimal(), *numeric::Decimal::fromString("-0.125"));
}

// The editor is loaded from its cell whenever the view asks (the row
// changed under it) until the user types; then the typing stays until
// setModelData hands it to the model.
TEST_F(GridTest, TheEditorFollowsItsCellUntilTheUserTypes)
{
    openAndBind();
    const int typingRole = widgets::DataGridModel::TypingRole;
    QAbstractItemModel* m = grid.model();
    const QModelIndex cell = m->index(0, Decimal4);
    // Emits dataChanged for the whole row, as the view would see on a refresh, which makes it
    // reload the editor.
    const auto reloadRow = [&] { emit m->dataChanged(m->index(0, 0), m->index(0, m->columnCount() - 1)); };
    const auto editText = [&] { return QString::fromStdString(fields.ITEMDECIMAL4->editText()); };
    goTo(0, Decimal4);
    QLineEdit* editor = startEditing();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), editText());
    EXPECT_FALSE(cell.data(typingRole).toBool());

    // another control writes the same field: the open editor shows it
    query.edit();
    fields.ITEMDECIMAL4->setText("3.5");
    EXPECT_EQ(editor->text(), editText());
    EXPECT_EQ(editor->text().toDouble(), 3.5);

    editor->selectAll();
    QTest::keyClicks(editor, "7.25");
    // The typing flag is set for this cell only, and the data source lists its field as being
    // typed into.
    EXPECT_TRUE(cell.data(typingRole).toBool());
    EXPECT_FALSE(m->index(0, Decimal8).data(typingRole).toBool()) << "only the cell typed into";
    EXPECT_EQ(source.typingFieldNames(), QStringList{"ITEMDECIMAL4"});
    reloadRow();
    // The reload leaves the typed 7.25 in the editor while the field still holds 3.5.
    EXPECT_EQ(editor->text(), "7.25") << "the typing outlives the view loading the cell again";
    EXPECT_EQ(fields.ITEMDECIMAL4->asDecimal(), *numeric::Decimal::fromString("3.5")) << "not written yet";

    // Return hands the typing to the model, which writes 7.25 and clears the flag. The row is not
    // posted.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(fields.ITEMDECIMAL4->asDecimal(), *numeric::Decimal::fromString("7.25"));
    EXPECT_FALSE(cell.data(typingRole).toBool());
    EXPECT_TRUE(source.typingFieldNames().isEmpty());
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
}

// The model holds one cell's typing for whichever editor types it: the
// data source learns of it, and a write of the row asks the model's signal
// for it; giving it up leaves the row as the fields have it.
TEST_F(GridTest, TheModelHoldsTheTypingOfOneCellUntilTheRowIsWrittenOrItIsGivenUp)
{
    openAndBind();
    auto* m = qobject_cast<widgets::DataGridModel*>(grid.model());
    ASSERT_NE(m, nullptr);
    const int typingRole = widgets::DataGridModel::TypingRole;
    const QModelIndex cell = m->index(0, Numeric8);
    // The typing role is accepted only on the current row.
    EXPECT_FALSE(m->setData(m->index(1, Numeric8), true, typingRole)) << "not the current row";
    EXPECT_FALSE(m->typingCell().isValid());
    EXPECT_EQ(query.state(), db::DataSetState::Browse);

    // Setting the typing role on the current row puts the query into Edit before any text is
    // written.
    ASSERT_TRUE(m->setData(cell, true, typingRole));
    EXPECT_EQ(query.state(), db::DataSetState::Edit) << "the first key puts the row into edit";
    EXPECT_EQ(m->typingCell(), cell);
    EXPECT_EQ(source.typingFieldNames(), QStringList{"ITEMNUMERIC8"});
    QModelIndexList asked;
    QObject scope;
    // The handler answers the model's request as an editor would. It writes the typed text, which
    // the post then stores.
    QObject::connect(m, &widgets::DataGridModel::typingWanted, &scope, [&](const QModelIndex& typed) {
        asked << typed;
        m->setData(typed, "1.000000000000001");
    });
    query.post();
    EXPECT_EQ(asked, QModelIndexList{cell});
    EXPECT_EQ(scalar("SELECT ITEMNUMERIC8 FROM INVITEMS WHERE INVITEMSID = 1"), "1.000000000000001");
    EXPECT_FALSE(m->typingCell().isValid());

    asked.clear();
    ASSERT_TRUE(m->setData(cell, true, typingRole));
    // Clearing the flag gives up the typing. The next post asks for nothing and stores the fields
    // as they are.
    ASSERT_TRUE(m->setData(cell, false, typingRole));
    EXPECT_FALSE(m->typingCell().isValid());
    EXPECT_TRUE(source.typingFieldNames().isEmpty());
    query.post();
    EXPECT_TRUE(asked.isEmpty()) << "nothing typed is asked for";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each key that ends the edit writes the cell first; then the grid keeps
// its place (Enter), moves to another row, which posts the one left, or
// hands the focus to the next control. The editor closes even where the
// grid cannot move.
TEST_F(GridTest, AKeyThatEndsTheEditWritesTheCellThenTheGridMovesOrLeaves)
{
    openAndBind();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int to;  // the current row after the key
        bool leaves;
        bool posted;
        const char* typed;
    };
    // For each key: Enter keeps the row without posting. Down, Up and Page Down move and post the
    // row left; Page Down from row 0 reaches row 2, the last of three. Down on the last row closes
    // the editor without moving or posting. Tab and Shift+Tab leave the grid for other without
    // posting.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1, 1, false, false, "7.5"},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, 1, 1, false, false, "7.25"},
        {"Down", Qt::Key_Down, Qt::NoModifier, 0, 1, false, true, "6.5"},
        {"Up", Qt::Key_Up, Qt::NoModifier, 2, 1, false, true, "5.5"},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 0, 2, false, true, "4.5"},
        {"Down on the last row", Qt::Key_Down, Qt::NoModifier, 2, 2, false, false, "3.5"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 1, 1, true, false, "2.5"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 1, 1, true, false, "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        grid.setFocus();
        QLineEdit* editor = typeOver(c.from, Decimal4, c.typed);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, c.key, c.modifiers);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(grid.inplaceEditor(), nullptr);
        EXPECT_EQ(grid.currentIndex().row(), c.to);
        // other is the only other focusable control in the window, so both Tab directions land on
        // it.
        EXPECT_EQ(QApplication::focusWidget(), c.leaves ? static_cast<QWidget*>(&other) : &grid);
        EXPECT_EQ(cell(c.from, Decimal4), c.typed);
        EXPECT_EQ(query.state(), c.posted ? db::DataSetState::Browse : db::DataSetState::Edit);
        // Cancelling after each case restores the row for the next one.
        query.cancel();
    }
}

// Whatever would end the edit, a value the field refuses keeps the editor
// open with the typing and the focus, on the same cell; the user is told once.
TEST_F(GridTest, ARefusedValueKeepsTheEditorWhateverWouldEndIt)
{
    openAndBind();
    QLineEdit* editor = nullptr;
    // The closure captures editor by reference, so it uses the editor typeOver sets later in the
    // loop.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [&, key, modifiers] { QTest::keyClick(editor, key, modifiers); };
    };
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"Enter", press(Qt::Key_Return)},
        {"Tab", press(Qt::Key_Tab)},
        {"Shift+Tab", press(Qt::Key_Backtab, Qt::ShiftModifier)},
        {"Down", press(Qt::Key_Down)},
        {"Up", press(Qt::Key_Up)},
        {"Page Down", press(Qt::Key_PageDown)},
        {"a post, which writes the typing first", [&] { EXPECT_THROW(query.post(), db::EditKept); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        grid.setFocus();
        editor = typeOver(1, Test1, "12x");
        ASSERT_NE(editor, nullptr);
        c.end();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("ITEMTEST1")) << errors[0].toStdString();
        ASSERT_EQ(grid.inplaceEditor(), editor);
        EXPECT_EQ(editor->text(), "12x");
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, Test1));
        EXPECT_EQ(query.state(), db::DataSetState::Edit);
        // Escape then closes the editor and cancels the edit, so every case starts in Browse.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(grid.inplaceEditor(), nullptr);
        EXPECT_EQ(query.state(), db::DataSetState::Browse);
    }
}

// Return writes 5 into the field without posting. Escape on the grid, with no editor open, cancels
// the row edit and brings back 10.25.
TEST_F(GridTest, EscapeOnTheGridGivesBackWhatTheEditorWrote)
{
    openAndBind();
    QLineEdit* editor = typeOver(0, Decimal4, "5");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(grid.inplaceEditor(), nullptr);
    EXPECT_EQ(cell(0, Decimal4), "5");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_EQ(cell(0, Decimal4), "10.25");
}

// The view lets go of an open editor when the rows are read anew: the
// editor is gone then, without Qt's complaint about an editor it no longer
// has, and a post before that writes its typing.
TEST_F(GridTest, AnEditorTheViewLetsGoOfLeavesNoComplaint)
{
    // The handler is a lambda without captures so it converts to a QtMessageHandler, and the list
    // is static so that lambda can reach it. The previous handler is put back before the checks.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
              if (type == QtWarningMsg)
                  warnings << message;
          });
    openAndBind();
    // Insert adds a new row and makes it current, so typeOver uses the query's current row.
    QTest::keyClick(&grid, Qt::Key_Insert);
    QLineEdit* editor = typeOver(query.currentRow(), Name, "typed");
    ASSERT_NE(editor, nullptr);
    // The post writes the open editor's typing first, so the new row is stored with "typed".
    query.post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'typed'"), "1");
    grid.setFocus();
    ASSERT_NE(startEditing(), nullptr);
    // Closing and reopening reads the rows anew. The editor opened just before must be gone, with
    // no warning mentioning an editor.
    query.close();
    query.open();
    qInstallMessageHandler(previous);
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    for (const QString& warning : warnings)
        EXPECT_FALSE(warning.contains("editor")) << warning.toStdString();
}

TEST_F(GridTest, ColumnEntryFollowsTheMoveAndKeyPressComesBeforeTheKey)
{
    openAndBind();
    goTo(0, Test1);
    QStringList seen;
    QObject scope;  // the connections end with the list they write to
    // colEnter fires when the current column changes, and not on a move to another row in the same
    // column.
    QObject::connect(&grid, &DBGrid::colEnter, &scope,
                     [&] { seen << "enter " + QString::fromStdString(grid.selectedField()->fieldName()); });
    // keyPress gets the character by reference before it is applied, and setting it to a null
    // QChar swallows the key. The log records the editor text and selection start+length at that
    // moment.
    QObject::connect(&grid, &DBGrid::keyPress, &scope, [&](QChar& key) {
        seen << QString("key %1 '%2' %3+%4")
                    .arg(key)
                    .arg(grid.inplaceEditorText())
                    .arg(grid.inplaceSelStart())
                    .arg(grid.inplaceSelLength());
        if (key == '9')
            key = QChar();
    });
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);  // same column: no entry
    EXPECT_EQ(seen, (QStringList{"enter ITEMTEST2", "enter ITEMDECIMAL8"}));
    seen.clear();

    // ITEMDECIMAL8 of row 2 holds 9.5; a key typed into the grid replaces the whole text
    QTest::keyClick(&grid, '9');
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    QTest::keyClick(&grid, '4');
    QLineEdit* editor = grid.inplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "4");
    QTest::keyClicks(editor, "29.");
    EXPECT_EQ(editor->text(), "42.");
    // Inside the editor the handler swallows '9' again: "29." typed after "4" gives "42.". Each
    // entry shows the text and caret before its key, for example "key 2 '4' 1+0".
    EXPECT_EQ(seen,
              (QStringList{"key 9 '9.5' 0+3", "key 4 '9.5' 0+3", "key 2 '4' 1+0", "key 9 '42' 2+0", "key . '42' 2+0"}));
    // Tab writes the cell and leaves the grid for the next control; the
    // arrows move between the columns
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    // Tab is not reported to keyPress, so the last entry is still the '.'.
    EXPECT_EQ(seen.last(), "key . '42' 2+0");
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    // "42." is written as 42, and the row stays in Edit.
    EXPECT_EQ(fields.ITEMDECIMAL8->asDecimal(), *numeric::Decimal::fromString("42"));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Right);
    // Back in the grid, moving right from ITEMDECIMAL8 enters ITEMDECIMAL4.
    EXPECT_EQ(seen.last(), "enter ITEMDECIMAL4");
}

TEST_F(GridTest, RowIndicatorShowsBrowseEditAndInsert)
{
    openAndBind();
    QAbstractItemModel* m = grid.model();
    // The indicator shows the triangle for the current row in Browse, "I" in Edit and "*" on a new
    // row; other rows are blank.
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), QString::fromUtf8("\u25B6"));
    EXPECT_EQ(m->headerData(1, Qt::Vertical).toString(), "");
    query.edit();
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), "I");
    query.cancel();
    goTo(1, Test1);
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(query.state(), db::DataSetState::Insert);
    // The new row is added, so the three rows become four.
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->headerData(grid.currentIndex().row(), Qt::Vertical).toString(), "*");
}

TEST_F(GridTest, AnUntouchedNewRowIsCancelledWhenTheGridIsLeft)
{
    openAndBind();
    // A new row left untouched is cancelled when focus leaves the grid. One with a value written
    // stays in Insert.
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_EQ(query.state(), db::DataSetState::Insert);
    other.setFocus();
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_EQ(query.recordCount(), 3);

    // a new row with a value stays for the user to post
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Insert);
    fields.ITEMSNAME->setText("kept");
    other.setFocus();
    EXPECT_EQ(query.state(), db::DataSetState::Insert);
}

// Whichever way a new row is given up, the row current before it comes
// back, in the query and in the grid's current cell: never the row that
// slid into the new row's place or the one Qt's view moves to meanwhile.
TEST_F(GridTest, AGivenUpNewRowGivesBackTheRowCurrentBeforeIt)
{
    openAndBind();
    struct Way {
        const char* what;
        std::function<void()> giveUp;
    };
    const Way ways[] = {
        {"the navigator's cancel", [&] { query.cancel(); }},
        {"Escape in the grid", [&] { QTest::keyClick(&grid, Qt::Key_Escape); }},
        {"Tab out of the grid", [&] { QTest::keyClick(&grid, Qt::Key_Tab); }},
        {"Shift+Tab out of the grid", [&] { QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"a click on another control", [&] { QTest::mouseClick(&other, Qt::LeftButton); }},
    };
    // Every way of giving up a new row is tried from every starting row. Each time the query's
    // current row and the grid's current cell must both show the row current before Insert.
    for (const Way& way : ways)
        for (int from = 0; from < 3; ++from) {
            SCOPED_TRACE(std::string(way.what) + " from view row " + std::to_string(from));
            grid.setFocus();
            goTo(from, Decimal4);
            const QString before = cell(from, Name);
            QTest::keyClick(&grid, Qt::Key_Insert);
            ASSERT_EQ(query.state(), db::DataSetState::Insert);
            way.giveUp();
            EXPECT_EQ(query.state(), db::DataSetState::Browse);
            EXPECT_EQ(query.recordCount(), 3);
            EXPECT_EQ(QString::fromStdString(fields.ITEMSNAME->asString()), before);
            EXPECT_EQ(cell(grid.currentIndex().row(), Name), before);
            EXPECT_EQ(grid.model()->headerData(grid.currentIndex().row(), Qt::Vertical).toString(),
                      QString::fromUtf8("\u25B6"));
        }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// An edit of the grid's query shows the new row's empty field: a click into
// it is no leaving of the row, and what is typed there goes into the new
// row, which the navigator's post writes. The rows beside it keep their values.
TEST_F(GridTest, AnEditOfTheSameQueryKeepsTheNewRowAndTypesIntoIt)
{
    // Two edits bound to ITEMNUMERIC4 sit beside the grid. A mouse-down on the currency edit calls
    // query.edit(). A click into either must not leave the new row the grid inserted.
    widgets::DBCurrEdit currEdit(&window);
    widgets::DBCalcEdit calcEdit(&window);
    currEdit.setGeometry(300, 400, 150, 30);
    calcEdit.setGeometry(500, 400, 150, 30);
    for (QWidget* edit : {static_cast<QWidget*>(&currEdit), static_cast<QWidget*>(&calcEdit)})
        edit->show();
    currEdit.setDataSource(&source);
    currEdit.setDataField("ITEMNUMERIC4");
    currEdit.setDecimalPlaces(4);
    calcEdit.setDataSource(&source);
    calcEdit.setDataField("ITEMNUMERIC4");
    // as the window's edit-on-click does
    QObject::connect(&currEdit, &widgets::DBCurrEdit::mouseDown, [&] { query.edit(); });
    openAndBind();
    struct Case {
        const char* what;
        QLineEdit* typedInto;
        int fromRow;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"currency edit", &currEdit, 0, "5.5", "5.5000"},
        {"currency edit", &currEdit, 1, "6.5", "6.5000"},
        {"calculator edit", calcEdit.lineEdit(), 0, "7.5", "7.5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " from view row " + std::to_string(c.fromRow));
        grid.setFocus();
        goTo(c.fromRow, Name);
        QTest::keyClick(&grid, Qt::Key_Insert);
        ASSERT_EQ(query.state(), db::DataSetState::Insert);
        const int rows = query.recordCount();
        QTest::mouseClick(c.typedInto, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), c.typedInto);
        EXPECT_EQ(query.state(), db::DataSetState::Insert);
        EXPECT_EQ(query.recordCount(), rows);
        EXPECT_EQ(c.typedInto->text(), "");
        // Ctrl+A as X11 sends it: its text is the control character, never a letter
        QTest::sendKeyEvent(QTest::Click, c.typedInto, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        QTest::keyClicks(c.typedInto, c.typed);
        query.post();
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM INVITEMS WHERE ITEMNUMERIC4 = ") + c.typed), "1");
        // The first three rows keep their ITEMNUMERIC4 values, "1.0000 null null", after each
        // post.
        EXPECT_EQ(scalar("SELECT CAST(LIST(COALESCE(CAST(ITEMNUMERIC4 AS VARCHAR(24)), 'null'), ' ') AS VARCHAR(200)) "
                         "FROM (SELECT ITEMNUMERIC4 FROM "
                         "INVITEMS WHERE INVITEMSID <= 3 ORDER BY INVITEMSID)"),
                  "1.0000 null null");
        EXPECT_EQ(QString::fromStdString(fields.ITEMNUMERIC4->asDecimal().toString()), c.stored);
    }
    // Three original rows plus three posted new rows make 6.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), "6");

    // the calculator's button takes no focus; its box takes it for a while
    calcEdit.setCalculatorHook([&](widgets::CalculatorDialog& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.setValue(*numeric::Decimal::fromString("8.5"));
        return true;
    });
    grid.setFocus();
    goTo(0, Name);
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_EQ(query.state(), db::DataSetState::Insert);
    calcEdit.button()->click();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(query.state(), db::DataSetState::Insert);
    query.post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE ITEMNUMERIC4 = 8.5 AND INVITEMSID > 3"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), "7");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(GridTest, CtrlDeleteAsksBeforeDeleting)
{
    openAndBind();
    QStringList asked;
    bool answer = false;
    // The hook records the question and returns answer. The first Ctrl+Delete is refused and
    // deletes nothing. The second is accepted and deletes ID 2, the current row.
    grid.setConfirmHook([&](const QString& question) {
        asked << question;
        return answer;
    });
    goTo(1, Name);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(query.recordCount(), 3);
    answer = true;
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE INVITEMSID = 2"), "0");
}

TEST_F(GridTest, FindLooksAnywhereInTheCurrentColumnIgnoringCase)
{
    openAndBind();
    goTo(0, Name);
    QString answer;
    // The hook fills in the text to find. The search ignores case, matches anywhere in the current
    // column, starts after the current row and wraps to the first row. With no match, the current
    // row stays.
    grid.setFindHook([&](QString& text) {
        text = answer;
        return true;
    });
    answer = "bRaV";  // inside "xBRAVOx"
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(query.recNo(), 2);
    // From row 1 the search goes on past the last row and round to row 0, "alpha".
    answer = "ALPH";  // from the row after the current one round to the first
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    answer = "zulu";
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridTest, SortDialogSortsByTheExactValue)
{
    openAndBind();
    // Adds a fourth row with a NULL ITEMDECIMAL8, named "null".
    exec("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (4, 'null')");
    query.refresh();
    int column = Decimal8;
    Qt::SortOrder order = Qt::AscendingOrder;
    grid.setSortHook([&](int& c, Qt::SortOrder& o) {
        c = column;
        o = order;
        return true;
    });
    // values 100, 9.5, -1 and NULL: as texts "-1" < "100" < "9.5"
    QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"null", "charlie", "xBRAVOx", "alpha"}));
    EXPECT_EQ(grid.currentIndex().row(), 3);
    order = Qt::DescendingOrder;
    QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"alpha", "xBRAVOx", "charlie", "null"}));

    // the current row is still the query's, wherever it is shown
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    goTo(2, Name);
    EXPECT_EQ(QString::fromStdString(fields.ITEMSNAME->asString()), "charlie");

    // With column -1 the sort hook gives no column, and the order shown stays as it was.
    column = -1;
    QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"alpha", "xBRAVOx", "charlie", "null"}));
}

TEST_F(GridTest, FilterAndQuickFilterHideRows)
{
    openAndBind();
    // Decimal8 greater than 9.25 keeps 100 (alpha) and 9.5 (xBRAVOx).
    grid.setFilterHook([](QVector<FilterCondition>& conditions) {
        conditions = {{Decimal8, FilterCondition::Operator::Greater, "9.25"}};
        return true;
    });
    QTest::keyClick(&grid, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(names(), (QStringList{"alpha", "xBRAVOx"}));
    grid.setFilter({});

    QTest::keyClick(&grid, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(grid.quickFilterVisible());
    // "AR" matches "charlie" and not "xBRAVOx", which holds "RA". "(All values)" drops the name
    // condition, while "(Empty)" keeps only rows whose ITEMNUMERIC8 is NULL, which is still only
    // charlie.
    grid.setQuickFilterText(Name, "AR");
    EXPECT_EQ(names(), (QStringList{"charlie"}));
    grid.setQuickFilterText(Name, "(All values)");
    grid.setQuickFilterText(Numeric8, "(Empty)");
    EXPECT_EQ(names(), (QStringList{"charlie"}));
    // Ctrl+H hides the quick filter, and all three rows show again.
    QTest::keyClick(&grid, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(grid.quickFilterVisible());
    EXPECT_EQ(grid.model()->rowCount(), 3);
}

TEST_F(GridTest, KeystrokesForColumnsSelectionAndCopy)
{
    openAndBind();
    // The hook hides Test2, as if unticked in a columns dialog.
    grid.setColumnsHook([](QVector<bool>& visible) {
        visible[Test2] = false;
        return true;
    });
    QTest::keyClick(&grid, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(grid.isColumnHidden(Test2));
    EXPECT_FALSE(grid.isColumnHidden(Test1));

    // Ctrl+A selects every row, Ctrl+Minus clears the selection, and Ctrl+Shift+* inverts it: with
    // row 1 selected, the other two end up selected.
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(&grid, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 0);
    grid.selectRow(1);
    QTest::keyClick(&grid, Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier);
    const auto selected = grid.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_NE(selected[0].row(), 1);
    EXPECT_NE(selected[1].row(), 1);

    goTo(1, Decimal4);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the current cell's shown text, "3".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3");

    grid.setColumnWidth(Name, 5);
    // Ctrl+Plus widens the name column that was squeezed to 5 pixels.
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(grid.columnWidth(Name), 5);
}

TEST_F(GridTest, FocusColourIsRedAndSelectionKeepsItsColourWithoutFocus)
{
    EXPECT_EQ(grid.focusColor(), QColor(Qt::red));
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(grid.selectedColor(), highlight);
    // The inactive highlight equals the active one, so the selection keeps its colour when the
    // grid loses focus.
    EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight), highlight);
}

TEST_F(GridTest, RowsCountedAfterOpeningArriveBetweenEventsAndCtrlEndFollowsThemToTheTrueLastRow)
{
    // Opening counts only part of the 12000 keys, and the rest arrive between events. The model's
    // row count follows the query's recordCount all along.
    constexpr int Count = 12000;  // more than opening counts at once
    insertNamedRows(Count);
    openQuery();
    grid.setDataSource(&source);
    grid.setFocus();
    ASSERT_TRUE(query.keysPending());
    EXPECT_EQ(grid.model()->rowCount(), query.recordCount());
    EXPECT_LT(grid.model()->rowCount(), Count);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !query.keysPending(); }, 20000));
    EXPECT_EQ(grid.model()->rowCount(), Count);
    EXPECT_EQ(cell(Count - 1, Name), "r12000");

    // ctrl+End answers at once, on the last row counted so far, and follows
    // the count to the true last row; unless the user went elsewhere meanwhile
    query.close();
    query.open();
    ASSERT_TRUE(query.keysPending());
    // Ctrl+End first lands on the last row counted so far. It then follows the count to record
    // 12000, which is shown at the end and in view.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(query.recNo(), query.recordCount());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !query.keysPending() && query.recNo() == Count; }, 20000));
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(grid.currentIndex().row(), Count - 1);
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()).center())) << "and in view";
    EXPECT_EQ(grid.model()->rowCount(), Count);

    query.close();
    query.open();
    ASSERT_TRUE(query.keysPending());
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+Home after Ctrl+End stops the following. Waiting two announcement periods after the
    // count ends shows that no late move to the end comes.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !query.keysPending(); }, 20000));
    QTest::qWait(2 * db::Query::AnnounceEvery.count());
    EXPECT_EQ(query.recNo(), 1);
}

// A view holds a few bytes for every row of its model, so the grid shows a
// window of the query's rows; here a window of 100 on 1,000 rows.
class GridWindowTest : public GridTest {
protected:
    // The model holds Window rows of the Count the query has.
    static constexpr int Count = 1000;
    static constexpr int Window = 100;

    void SetUp() override
    {
        GridTest::SetUp();
        insertNamedRows(Count);
        openQuery();
        // The window size is set before binding, so the model is built with 100 rows.
        grid.setWindowRows(Window);
        grid.setDataSource(&source);
        grid.setFocus();
        // Lets the view lay out, so the page step and the scroll bar are set before the tests read
        // them.
        QCoreApplication::processEvents();
    }
    QScrollBar* bar() const { return grid.rowsScrollBar(); }
    // The name in the top row in view, and in the current cell's row.
    QString topName() const { return cell(grid.rowAt(0), Name); }
    QString currentName() const { return grid.model()->index(grid.currentIndex().row(), Name).data().toString(); }
    void scrollBarTo(int value)
    {
        bar()->setValue(value);
        QCoreApplication::processEvents();  // the window follows after the view's own scrolling
    }
};

TEST_F(GridWindowTest, TheScrollBarCoversEveryRowWhileTheViewHoldsAWindow)
{
    ASSERT_EQ(grid.model()->rowCount(), Window);
    ASSERT_GT(bar()->pageStep(), 1);
    // The bar spans every row of the query, 1000 minus a page, while the model holds only 100.
    EXPECT_EQ(bar()->maximum(), Count - bar()->pageStep());
    const QString last = QString("r%1").arg(Count);
    // The tops cross window edges, and 999 is clamped to the maximum. At the maximum, the last row
    // is checked at the bottom instead of the top row.
    for (const int top : {500, bar()->maximum(), 0, 250, 251, 180, 999}) {
        scrollBarTo(top);
        const int shown = std::min(top, bar()->maximum());
        EXPECT_EQ(bar()->value(), shown);
        // at the end the view shows the last row whole, at the bottom
        if (shown < bar()->maximum()) {
            EXPECT_EQ(topName(), QString("r%1").arg(shown + 1)) << top;
        } else {
            EXPECT_EQ(cell(grid.rowAt(grid.viewport()->height() - 1), Name), last) << top;
        }
        EXPECT_EQ(grid.model()->rowCount(), Window);
    }
    EXPECT_EQ(query.recNo(), 1) << "scrolling does not move the query";

    // the wheel scrolls the window's rows, and the window follows over its edges
    scrollBarTo(0);
    // Three rows a notch, so 343 notches cover more than the 1000 rows. The -120 angle is one
    // notch down.
    for (int notch = 0; notch < Count / 3 + 10; ++notch) {  // three rows a notch
        const QPoint at = grid.viewport()->rect().center();
        QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &wheel);
        QCoreApplication::processEvents();
        if (bar()->value() < bar()->maximum()) {
            ASSERT_EQ(topName(), QString("r%1").arg(bar()->value() + 1)) << notch;
        }
    }
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(cell(grid.rowAt(grid.viewport()->height() - 1), Name), last);

    // scrolled away and back, the current cell is there again
    scrollBarTo(600);
    // At 600 the current row, r1, is outside the window, so the view has no current index. The
    // grid still reports the current column and its field.
    EXPECT_FALSE(grid.currentIndex().isValid());
    EXPECT_EQ(grid.currentColumn(), Test1);
    EXPECT_EQ(grid.selectedField(), fields.ITEMTEST1) << "the window's handlers still see the current column";
    scrollBarTo(0);
    EXPECT_EQ(currentName(), "r1");
    // Scrolling back restores the current cell without the bar jumping to it.
    EXPECT_EQ(bar()->value(), 0) << "and the view did not jump to it";
}

TEST_F(GridWindowTest, KeysTheQueryAndFindTakeTheWindowToTheCurrentRow)
{
    const auto currentShows = [&](const QString& name) {
        EXPECT_EQ(currentName(), name);
        EXPECT_EQ(QString::fromStdString(fields.ITEMSNAME->asString()), name);
        EXPECT_EQ(grid.model()->headerData(grid.currentIndex().row(), Qt::Vertical).toString(), "\u25B6");
        const QRect shown = grid.visualRect(grid.currentIndex());
        EXPECT_TRUE(grid.viewport()->rect().contains(shown.center())) << name.toStdString();
    };
    // page by page over every window's edge, then back
    int pages = 0;
    // Page Down steps past each window edge until the last record. The pages cap stops the loop if
    // the query never gets there.
    while (query.recNo() < Count && pages++ < Count) {
        QTest::keyClick(&grid, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        ASSERT_EQ(currentName(), QString("r%1").arg(query.recNo()));
    }
    EXPECT_EQ(query.recNo(), Count);
    for (int steps = 0; query.recNo() > 1 && steps < Count; ++steps) {
        QTest::keyClick(&grid, Qt::Key_Up);
        QCoreApplication::processEvents();
        ASSERT_EQ(currentName(), QString("r%1").arg(query.recNo()));
    }

    EXPECT_EQ(query.recNo(), 1);

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    currentShows("r1000");
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    currentShows("r1");
    // a key moves from the current row, even when the rows in view are far from it
    scrollBarTo(700);
    QTest::keyClick(&grid, Qt::Key_Down);
    currentShows("r2");
    scrollBarTo(700);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    currentShows("r1");
    query.setRecNo(700);  // the navigator's way
    currentShows("r700");
    query.first();
    currentShows("r1");
    EXPECT_TRUE(grid.findNext("R950", Name));
    currentShows("r950");
    // The search wraps from r950 to the start, and the first row whose name holds "r3" is r3.
    EXPECT_TRUE(grid.findNext("r3", Name)) << "round to the start";
    currentShows("r3");
}

TEST_F(GridWindowTest, RowsInsertedAndDeletedFarDownShowWhereTheyAre)
{
    const auto currentIsTheQuerys
        = [&] { EXPECT_EQ(currentName(), QString::fromStdString(fields.ITEMSNAME->displayText())); };
    // Insert at record 600 puts the new row before r600, so the next view row shows r600. Escape
    // returns to r600.
    query.setRecNo(600);
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.model()->headerData(grid.currentIndex().row(), Qt::Vertical).toString(), "*");
    EXPECT_EQ(query.recordCount(), Count + 1);
    EXPECT_EQ(cell(grid.currentIndex().row() + 1, Name), "r600");
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(query.recordCount(), Count);
    currentIsTheQuerys();
    EXPECT_EQ(currentName(), "r600") << "the row current before the new one";

    grid.setConfirmHook([](const QString&) { return true; });
    const int row = grid.currentIndex().row();
    const QString next = cell(row + 1, Name);
    // After the delete, the next row takes the deleted row's place, and the bar's maximum shrinks
    // by one row.
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(query.recordCount(), Count - 1);
    EXPECT_EQ(cell(row, Name), next);
    currentIsTheQuerys();
    EXPECT_EQ(bar()->maximum(), Count - 1 - bar()->pageStep());
}

TEST_F(GridWindowTest, AnEditorWhoseRowLeavesTheWindowWritesItsTypingFirst)
{
    // refused: the typing and the editor stay, and so do the rows in view
    QLineEdit* editor = typeOver(0, Decimal8, "abc");
    ASSERT_NE(editor, nullptr);
    scrollBarTo(800);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_EQ(topName(), "r1");
    EXPECT_EQ(grid.inplaceEditor(), editor);
    EXPECT_EQ(editor->text(), "abc");
    EXPECT_EQ(errors.size(), 1);

    // taken: the row keeps it in edit, and shows it on the way back
    editor->selectAll();
    // "7.5" is accepted. Scrolling writes it, closes the editor and leaves the row in Edit, and
    // the row shows the value when scrolled back.
    QTest::keyClicks(editor, "7.5");
    scrollBarTo(800);
    EXPECT_EQ(topName(), "r801");
    EXPECT_EQ(grid.inplaceEditor(), nullptr);
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(fields.ITEMDECIMAL8->editText(), "7.5");
    scrollBarTo(0);
    EXPECT_EQ(cell(0, Decimal8), QString::fromStdString(fields.ITEMDECIMAL8->displayText()));
}

TEST_F(GridWindowTest, RowsCountedAfterOpeningFillTheWindowAndThenOnlyTheScrollBar)
{
    query.close();
    exec("DELETE FROM INVITEMS");
    // With 7000 rows, the keys counted after opening fill the window to 100 and then only extend
    // the scroll bar's range.
    insertNamedRows(7000);  // more than opening counts at once
    openQuery();
    ASSERT_TRUE(query.keysPending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !query.keysPending(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), Window);
    EXPECT_EQ(bar()->maximum(), 7000 - bar()->pageStep());
    scrollBarTo(bar()->maximum());
    EXPECT_EQ(cell(grid.model()->rowCount() - 1, Name), "r7000");

    // the window grows with the last of the count and moves to the last row
    // in one go, as when ctrl+End followed the count: the row is in view
    query.close();
    // A window of 6000 is larger than what opening counts. Reading all keys and then moving to the
    // last row makes the window move in one go, and the last row is in view with the bar at its
    // maximum.
    grid.setWindowRows(6000);
    openQuery();
    ASSERT_TRUE(query.keysPending());
    query.readAllKeys();
    query.last();
    EXPECT_EQ(currentName(), "r7000");
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()).center()));
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

}  // namespace
