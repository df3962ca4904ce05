#include "window_fixture.h"

#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"
#include "widgets/db_navigator.h"

#include <QApplication>
#include <QLineEdit>

#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

// A number typed into a control of the window on an empty table starts a
// new row with its first key; posted, the engine stores the whole number.
class TypingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(window->ZQueryInvItems.isEmpty());
        // a refusal is recorded rather than waiting in a message box
        const widgets::ErrorHook record = [this](const QString& message) { errors << message; };
        for (auto* edit : window->findChildren<widgets::DBCurrEdit*>())
            edit->setErrorHook(record);
        for (auto* edit : window->findChildren<widgets::DBCalcEdit*>())
            edit->setErrorHook(record);
        window->RxDBGrid1->setErrorHook(record);
        window->DBNavigator1->setErrorHook(record);
    }

    // Focuses the named control and types each key into whatever has the
    // focus, as a keyboard does. The grid has no cell while the table is
    // empty: Insert gives it one, in the column of the field.
    void typeInto(const QString& control, const QString& field, const QString& keys)
    {
        if (control == "RxDBGrid1") {
            widgets::DBGrid* grid = window->RxDBGrid1;
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Insert);
            for (int column = 0; column < grid->columns().size(); ++column)
                if (grid->columns()[column].fieldName == field)
                    grid->setCurrentIndex(grid->model()->index(window->ZQueryInvItems.currentRow(), column));
        } else {
            auto* widget = window->findChild<QWidget*>(control);
            ASSERT_NE(widget, nullptr) << control.toStdString();
            widget->setFocus();
        }
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    }

    // Types into every control in turn on an empty table and posts.
    void typeEachAndPost(bool enterFirst);

    QStringList errors;
};

// Each window starts afresh: the all-purpose calculator edit follows the
// grid's last column, the first one only in a new window.
void TypingTest::typeEachAndPost(bool enterFirst)
{
    struct Case {
        const char* control;
        const char* field;
        const char* typed;
        const char* stored;  // the engine's text
    };
    const Case cases[] = {
        {"RxDBCurrEditItemTest1", "ITEMTEST1", "7.25", "7.25"},
        {"RxDBCalcEditItemTest11", "ITEMTEST1", "-3.5", "-3.5"},
        {"RxDBCurrEditItemTest2", "ITEMTEST2", ".5", "0.5"},
        {"RxDBCalcEditItemTest2", "ITEMTEST2", "-0.75", "-0.75"},
        {"RxDBCurrEditItemDecimal8", "ITEMDECIMAL8", "-12.125", "-12.125000000000"},
        {"RxDBCalcEditItemDecimal8", "ITEMDECIMAL8", "7.25", "7.250000000000"},
        {"RxDBCurrEditItemDecimal4", "ITEMDECIMAL4", "7.25", "7.2500"},
        {"RxDBCalcEditDecimal4", "ITEMDECIMAL4", ".5", "0.5000"},
        {"RxDBCurrEditNumeric8", "ITEMNUMERIC8", "7.25", "7.250000000000000"},
        {"RxDBCalcEditNumeric8", "ITEMNUMERIC8", "-.5", "-0.500000000000000"},
        {"RxDBCurrEditNumeric4", "ITEMNUMERIC4", "7.25", "7.2500"},
        {"RxDBCalcEditItemNumeric4", "ITEMNUMERIC4", "-7.25", "-7.2500"},
        // bound to the grid's current column, the first one while the table is empty
        {"RxDBCalcEditAll", "ITEMTEST1", "7.25", "7.25"},
        {"RxDBGrid1", "ITEMNUMERIC4", "7.25", "7.2500"},
        {"RxDBGrid1", "ITEMDECIMAL8", "-.5", "-0.500000000000"},
    };
    db::Query& query = window->ZQueryInvItems;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed + (enterFirst ? ", Enter, Post" : ", Post at once"));
        errors.clear();
        typeInto(c.control, c.field, c.typed);
        // Enter writes the field; the navigator posts, and writes what is
        // still typed first (its buttons take no focus from the control)
        if (enterFirst)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        window->DBNavigator1->button(widgets::DBNavigator::Button::Post)->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(query.state(), db::DataSetState::Browse);
        EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), "1");
        EXPECT_EQ(scalarOnDatabase(std::string("SELECT ") + c.field + " FROM INVITEMS"), c.stored);
        if (!query.isEmpty())
            query.deleteRecord();
        ASSERT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), "0");
    }
}

TEST_F(TypingTest, EveryControlStoresTheWholeNumberTypedIntoAnEmptyTable) { typeEachAndPost(true); }

TEST_F(TypingTest, PostWritesWhatIsStillTypedInTheControl) { typeEachAndPost(false); }

// With no mouse: a row started by typing into a control of an empty table
// is posted, or dropped, by a key of the window's, whichever control holds
// the focus; what is still typed there goes in first.
TEST_F(TypingTest, KeysPostAndCancelTheNewRowFromTheControlTypedInto)
{
    struct Case {
        const char* control;
        const char* field;
        QKeyCombination key;
        const char* stored;  // the engine's text; nullptr: the row is dropped
    };
    const QKeyCombination post = Qt::ControlModifier | Qt::Key_Return;
    const QKeyCombination postOnKeypad = Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter;
    const QKeyCombination cancel = Qt::ShiftModifier | Qt::Key_Escape;
    const Case cases[] = {
        {"RxDBCurrEditNumeric4", "ITEMNUMERIC4", post, "7.2500"},
        {"RxDBCurrEditNumeric4", "ITEMNUMERIC4", postOnKeypad, "7.2500"},
        {"RxDBCalcEditItemDecimal8", "ITEMDECIMAL8", post, "7.250000000000"},
        {"RxDBGrid1", "ITEMNUMERIC4", post, "7.2500"},
        {"RxDBCurrEditNumeric4", "ITEMNUMERIC4", cancel, nullptr},
        {"RxDBCalcEditItemDecimal8", "ITEMDECIMAL8", cancel, nullptr},
        {"RxDBGrid1", "ITEMNUMERIC4", cancel, nullptr},
    };
    db::Query& query = window->ZQueryInvItems;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + ", " + QKeySequence(c.key).toString().toStdString());
        errors.clear();
        typeInto(c.control, c.field, "7.25");
        ASSERT_EQ(query.state(), db::DataSetState::Insert);
        QWidget* typedInto = QApplication::focusWidget();
        QTest::keyClick(typedInto, c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(query.state(), db::DataSetState::Browse);
        EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), c.stored ? "1" : "0");
        if (c.stored)
            EXPECT_EQ(scalarOnDatabase(std::string("SELECT ") + c.field + " FROM INVITEMS"), c.stored);
        else
            EXPECT_TRUE(query.isEmpty());
        // the keyboard stays where it was: in the control, or in the grid
        QWidget* control = window->findChild<QWidget*>(c.control);
        EXPECT_TRUE(QApplication::focusWidget() == typedInto || control->isAncestorOf(QApplication::focusWidget()));
        // a dropped row stays dropped: nothing typed comes back to be posted
        QTest::keyClick(QApplication::focusWidget(), post.key(), post.keyboardModifiers());
        EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), c.stored ? "1" : "0");
        if (!query.isEmpty())
            query.deleteRecord();
        ASSERT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), "0");
    }
}

// With the mouse, as a user goes about it: a click on a row, the navigator's
// +, then a click on a field's edit types into the new row, and ✓ writes it
// as a row of its own. Given up instead, the new row hands the row clicked
// before back to the grid and to the edits; what is typed then goes there.
TEST_F(TypingTest, TheNewRowIsTheRowTypedIntoAndGivingItUpGoesBackToTheRowBefore)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (1, 1.5)");
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (2, 2)");
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (3, 3)");
    TForm1& w = *window;
    w.DBNavigator1->press(widgets::DBNavigator::Button::Refresh);
    widgets::DBGrid* grid = w.RxDBGrid1;
    int numeric4 = 0;
    while (grid->columns()[numeric4].fieldName != "ITEMNUMERIC4")
        ++numeric4;
    const auto clickRow = [&](int row) {
        const QModelIndex cell = grid->model()->index(row, numeric4);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    };
    const auto press = [&](widgets::DBNavigator::Button button) {
        QTest::mouseClick(w.DBNavigator1->button(button), Qt::LeftButton);
    };
    const auto typeInto = [&](QLineEdit* edit, const char* text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        // Ctrl+A as X11 sends it: its text is the control character, never a letter
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        press(widgets::DBNavigator::Button::Post);
    };
    // the engine's text of ITEMNUMERIC4 in the rows 1 to 3
    const auto stored = [&] {
        std::string values;
        for (const char* id : {"1", "2", "3"})
            values += std::string(values.empty() ? "" : " ") + id + "="
                + scalarOnDatabase(std::string("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = ") + id);
        return values;
    };
    db::Query& query = w.ZQueryInvItems;
    const auto currentId = [&] { return std::to_string(w.ZQueryInvItemsINVITEMSID->asInt64()); };
    const auto gridCurrentId = [&] {
        const int idColumn = [&] {
            for (int c = 0; c < grid->columns().size(); ++c)
                if (grid->columns()[c].fieldName == "INVITEMSID")
                    return c;
            return -1;
        }();
        return grid->model()->index(grid->currentIndex().row(), idColumn).data().toString().toStdString();
    };

    clickRow(0);
    press(widgets::DBNavigator::Button::Insert);
    ASSERT_EQ(query.state(), db::DataSetState::Insert);
    typeInto(w.RxDBCurrEditNumeric4, "5.5");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS"), "4");
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE INVITEMSID > 3 AND ITEMNUMERIC4 = 5.5"), "1");
    EXPECT_EQ(stored(), "1=1.5000 2=2.0000 3=3.0000") << "the rows beside the new one keep their values";
    execOnDatabase("DELETE FROM INVITEMS WHERE INVITEMSID > 3");
    press(widgets::DBNavigator::Button::Refresh);

    struct Way {
        const char* what;
        std::function<void()> giveUp;
    };
    const Way ways[] = {
        {"the navigator's cancel", [&] { press(widgets::DBNavigator::Button::Cancel); }},
        {"Escape in the grid", [&] { QTest::keyClick(grid, Qt::Key_Escape); }},
        {"Tab out of the grid", [&] { QTest::keyClick(grid, Qt::Key_Tab); }},
        {"a click on a format box", [&] { QTest::mouseClick(w.EditItemnumeric4EditFormat, Qt::LeftButton); }},
    };
    for (const Way& way : ways)
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(std::string(way.what) + " on row " + std::to_string(row + 1));
            clickRow(row);
            const std::string chosen = currentId();
            ASSERT_EQ(chosen, std::to_string(row + 1));
            press(widgets::DBNavigator::Button::Insert);
            ASSERT_EQ(query.state(), db::DataSetState::Insert);
            way.giveUp();
            EXPECT_EQ(query.state(), db::DataSetState::Browse);
            EXPECT_EQ(query.recordCount(), 3);
            EXPECT_EQ(currentId(), chosen);
            EXPECT_EQ(gridCurrentId(), chosen);
        }
    // what is typed after a row was given up goes into the row it gave back
    clickRow(0);
    press(widgets::DBNavigator::Button::Insert);
    press(widgets::DBNavigator::Button::Cancel);
    typeInto(w.RxDBCurrEditNumeric4, "5.5");
    EXPECT_EQ(stored(), "1=5.5000 2=2.0000 3=3.0000");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Tab and Shift+Tab leave the grid for the controls beside it in the tab
// order, from a cell and from its editor, whose typing is written first
// as leaving the cell writes it; Ctrl leaves the same way.
TEST_F(TypingTest, TabLeavesTheGridForTheControlsBesideIt)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (1, 1)");
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4) VALUES (2, 2)");
    window->DBNavigator1->press(widgets::DBNavigator::Button::Refresh);
    widgets::DBGrid* grid = window->RxDBGrid1;
    int numeric4 = 0;
    while (grid->columns()[numeric4].fieldName != "ITEMNUMERIC4")
        ++numeric4;
    QWidget* const next = window->BitBtnCreateDB;
    QWidget* const previous = window->RxDBCalcEditAll->lineEdit();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;  // into the editor first; nullptr: the cell alone
        bool forward;
    };
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, nullptr, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, nullptr, false},
        {Qt::Key_Tab, Qt::ControlModifier, nullptr, true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, nullptr, false},
        {Qt::Key_Tab, Qt::NoModifier, "31", true},
        {Qt::Key_Backtab, Qt::ShiftModifier, "32", false},
        {Qt::Key_Tab, Qt::ControlModifier, "33", true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "34", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString() + (c.typed ? " from the editor" : ""));
        errors.clear();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, numeric4));
        if (c.typed) {
            for (const char* key = c.typed; *key; ++key)
                QTest::keyClick(QApplication::focusWidget(), *key);
            ASSERT_NE(grid->inplaceEditor(), nullptr);
        }
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.forward ? next : previous);
        EXPECT_EQ(grid->inplaceEditor(), nullptr);
        if (c.typed) {
            window->DBNavigator1->button(widgets::DBNavigator::Button::Post)->click();
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            EXPECT_EQ(scalarOnDatabase("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = 2"),
                      std::string(c.typed) + ".0000");
        }
    }
}

// Past the grid the tab order runs along the button bar as it reads and
// into the SQL panes, where Tab types a tab, as an editor's Tab does;
// Ctrl+Tab and Ctrl+Shift+Tab leave them, so the keyboard is never caught.
TEST_F(TypingTest, TabWalksTheButtonBarAndCtrlTabLeavesTheSqlPanes)
{
    TForm1& w = *window;
    struct Case {
        QWidget* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
    };
    const Case cases[] = {
        {w.BitBtnCreateDB, Qt::Key_Tab, Qt::NoModifier, w.RoundTripPanel1->focusProxy()},
        {w.RoundTripPanel1->focusProxy(), Qt::Key_Tab, Qt::NoModifier, w.BitBtnPrecisionMap},
        {w.BitBtnPrecisionMap, Qt::Key_Tab, Qt::NoModifier, w.BitBtnClose},
        {w.SpinEdit1, Qt::Key_Tab, Qt::NoModifier, w.BitBtnDrivers},
        {w.BitBtnClose, Qt::Key_Tab, Qt::NoModifier, w.SynEditCreate},
        {w.SynEditCreate, Qt::Key_Tab, Qt::NoModifier, w.SynEditCreate},
        {w.SynEditCreate, Qt::Key_Tab, Qt::ControlModifier, w.SynEditCreateTerm},
        {w.SynEditCreateTerm, Qt::Key_Tab, Qt::ControlModifier, w.RxDBCalcEditItemTest11->lineEdit()},
        {w.SynEditCreateTerm, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, w.SynEditCreate},
        {w.SynEditCreate, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, w.BitBtnClose},
        {w.BitBtnClose, Qt::Key_Backtab, Qt::ShiftModifier, w.BitBtnPrecisionMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->objectName().toStdString() + ", "
                     + QKeySequence(c.key | c.modifiers).toString().toStdString());
        c.from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.from);
        QTest::keyClick(c.from, c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.to);
    }
    EXPECT_TRUE(w.SynEditCreate->text().contains('\t')) << "Tab types a tab in a pane";
}

}  // namespace
