/*
 * Checks the window's event handlers on a query holding one posted row. Entering a grid column
 * captions RxDBCalcEditAll and binds it to numeric fields. The entered field's tag stores the
 * decimals its edit format allows, with -1 for no limit. The grid's and the calculator edits' key
 * filters then refuse a digit past that limit. Mouse presses on a currency edit start an edit, or
 * an append on an empty table.
 */
#include "window_fixture.h"

#include "db/database_error.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"

#include <QLineEdit>

namespace {

class HandlerTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        // One posted row gives the grid a row 0 to enter and the mouse handlers a record to edit.
        window->ZQueryInvItems.append();
        window->ZQueryInvItemsITEMTEST1->setText("12.34");
        window->ZQueryInvItemsITEMSNAME->setText("first");
        window->ZQueryInvItems.post();
    }
    void enterColumn(int column)
    {
        auto* grid = window->RxDBGrid1;
        grid->setCurrentIndex(grid->model()->index(0, column));
    }
};

TEST_F(HandlerTest, ColumnEntryCaptionsBindsAndStoresTheLimit)
{
    // A text column hides the calculator edit and its label and leaves its own tag at -1.
    enterColumn(8);  // NAME
    EXPECT_EQ(window->LabelRxDBCalcEditAll->text(), "ITEMSNAME  ");
    EXPECT_TRUE(window->RxDBCalcEditAll->isHidden());
    EXPECT_TRUE(window->LabelRxDBCalcEditAll->isHidden());
    EXPECT_EQ(window->ZQueryInvItemsITEMSNAME->tag(), -1);

    enterColumn(2);  // ITEMDECIMAL8
    EXPECT_EQ(window->LabelRxDBCalcEditAll->text(), "ITEMDECIMAL8  ");
    EXPECT_FALSE(window->RxDBCalcEditAll->isHidden());
    EXPECT_EQ(window->RxDBCalcEditAll->dataField(), "ITEMDECIMAL8");
    // The tag holds the number of decimals the column's edit format allows.
    EXPECT_EQ(window->ZQueryInvItemsITEMDECIMAL8->tag(), 3);

    enterColumn(9);  // ID keeps the edit on the last numeric field
    EXPECT_EQ(window->RxDBCalcEditAll->dataField(), "ITEMDECIMAL8");
    enterColumn(6);  // ITEMTEST3 has no edit format: no limit
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST3->tag(), -1);
}

TEST_F(HandlerTest, CurrentColumnHasItsLimitFromTheStartAndFollowsFormatChanges)
{
    // ITEMTEST1 is the current column at start, so its limit is set without any column entry.
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST1->tag(), 2) << "ITEMTEST1 is current without ever being entered";
    window->EditItemtest1EditFormat->setText("0.0000");
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST1->tag(), 4);
    // Spin value 1 rewrites the edit format to one decimal, and the tag follows.
    window->SpinEdit1->setValue(1);
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST1->tag(), 1);
}

TEST_F(HandlerTest, GridKeyFilterRefusesSurplusDecimals)
{
    enterColumn(0);
    auto* grid = window->RxDBGrid1;
    // Calls QAbstractItemView's edit(index) to open the cell editor that the key filter reads.
    static_cast<QAbstractItemView*>(grid)->edit(grid->currentIndex());
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("12.34");
    editor->setCursorPosition(5);
    // The key is passed by reference; the filter refuses it by setting it to a null QChar. Traced:
    // "12.34" with the cursor at 5 would get a third decimal, past the limit of 2.
    QChar key('5');
    emit grid->keyPress(key);
    EXPECT_TRUE(key.isNull()) << "a third decimal";
    // A digit before the point adds no decimal, so it passes.
    editor->setCursorPosition(0);
    key = QChar('5');
    emit grid->keyPress(key);
    EXPECT_EQ(key, QChar('5'));
    // The selection covers "34"; typing 9 over it leaves one decimal.
    editor->setSelection(3, 2);
    key = QChar('9');
    emit grid->keyPress(key);
    EXPECT_EQ(key, QChar('9')) << "replacing 34 with 9";
    editor->setCursorPosition(5);
    key = QChar(8);
    emit grid->keyPress(key);
    EXPECT_EQ(key, QChar(8)) << "control characters pass";
}

TEST_F(HandlerTest, CalculatorEditEntryStoresTheLimitAndTheKeyFilterUsesTheGridsTest)
{
    auto* edit = window->RxDBCalcEditItemDecimal8;
    // Entering the edit stores the limit, 3 for ITEMDECIMAL8, in the edit's own tag.
    emit edit->entered();
    EXPECT_EQ(edit->tag(), 3);
    // Traced: "1.234" already has 3 decimals, so a '5' at the end is refused.
    edit->lineEdit()->setText("1.234");
    edit->lineEdit()->setCursorPosition(5);
    QChar key('5');
    emit edit->keyPress(key);
    EXPECT_TRUE(key.isNull());
    key = QChar(13);
    emit edit->keyPress(key);
    EXPECT_EQ(key, QChar(13)) << "Enter passes even when the decimals are full";
    // The selection covers "234"; one digit in its place leaves a single decimal.
    edit->lineEdit()->setSelection(2, 3);
    key = QChar('9');
    emit edit->keyPress(key);
    EXPECT_EQ(key, QChar('9')) << "replacing selected decimals keeps within the limit";

    window->RxDBCalcEditAll->setDataField("ITEMTEST3");
    emit window->RxDBCalcEditAll->entered();
    EXPECT_EQ(window->RxDBCalcEditAll->tag(), -1) << "an empty edit format limits nothing";
}

TEST_F(HandlerTest, MousePressOnACurrencyEditStartsAnEdit)
{
    // A left press takes the browsing query into Edit. A right press while editing leaves it in
    // Edit.
    emit window->RxDBCurrEditNumeric4->mouseDown(Qt::LeftButton);
    EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Edit);
    emit window->RxDBCurrEditNumeric4->mouseDown(Qt::RightButton);
    EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Edit);
    // Back to Browse, so the read-only case starts from a browsing query.
    window->ZQueryInvItems.cancel();

    window->ZQueryInvItems.setReadOnly(true);
    try {
        // The database error reaches the caller and the query stays in Browse.
        emit window->RxDBCurrEditItemTest1->mouseDown(Qt::LeftButton);
        FAIL() << "a read-only query cannot be edited";
    } catch (const db::DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Dataset is read-only.");
    }
    EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Browse);
}

TEST_F(HandlerTest, MousePressOnAnEmptyTableAppends)
{
    // Deleting the only row empties the table, so a press has nothing to edit and appends instead.
    window->ZQueryInvItems.deleteRecord();
    ASSERT_TRUE(window->ZQueryInvItems.isEmpty());
    emit window->RxDBCurrEditItemTest2->mouseDown(Qt::LeftButton);
    EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Insert);
}

}  // namespace
