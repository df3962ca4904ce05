/*
 * Drives a DBNavigator bound to the fixture's data source and checks which of its ten buttons are
 * enabled as the query opens, moves, edits, inserts and closes. Presses go through press(), or a
 * real mouse click in the focus test, and results are read back from the query, the fields and the
 * table by SQL. Other tests cover the delete confirmation hook, the tooltips, the focus policy and
 * a refused post reaching the error hook.
 */
#include "widget_fixture.h"
#include "widgets/db_navigator.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using widgets::DBNavigator;
using Button = DBNavigator::Button;

class NavigatorTest : public widgets_testing::WidgetTest {
protected:
    // The base setup runs first, so the error list and query exist before the error hook and the
    // data source tie the navigator to them.
    void SetUp() override
    {
        WidgetTest::SetUp();
        navigator.setErrorHook(recordError);
        navigator.setDataSource(&source);
    }

    // The enabled buttons as a string of ten marks, first to refresh.
    std::string enabled() const
    {
        std::string marks;
        for (int i = 0; i < DBNavigator::ButtonCount; ++i)
            marks += navigator.button(Button(i))->isEnabled() ? 'x' : '.';
        return marks;
    }

    DBNavigator navigator;
};

TEST_F(NavigatorTest, ButtonsFollowTheDataSetsStateAndPosition)
{
    //                         first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(enabled(), "..........");  // closed
    openWithRows();
    // Opened on the first of three rows, first and prior are off, and post and cancel wait for an
    // edit.
    EXPECT_EQ(enabled(), "..xxxxx..x");
    navigator.press(Button::Next);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_EQ(enabled(), "xxxxxxx..x");
    navigator.press(Button::Last);
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_EQ(enabled(), "xx..xxx..x");
    navigator.press(Button::Edit);
    // Editing turns edit off and post and cancel on, while moving stays allowed.
    EXPECT_EQ(enabled(), "xx..xx.xxx");
    navigator.press(Button::Cancel);
    navigator.press(Button::First);
    EXPECT_EQ(query.recNo(), 1);
    navigator.press(Button::Insert);
    EXPECT_EQ(query.state(), db::DataSetState::Insert);
    fields.ITEMSNAME->setText("new");
    navigator.press(Button::Post);
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    // The count by SQL shows the post reached the table.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'new'"), "1");
    query.close();
    EXPECT_EQ(enabled(), "..........");
}

TEST_F(NavigatorTest, AnEmptyDataSetCanOnlyInsertAndRefresh)
{
    openQuery();
    EXPECT_EQ(enabled(), "....x.x..x");
    // Once the query is read-only, Refresh makes the navigator take up the new state, leaving
    // refresh alone enabled.
    query.setReadOnly(true);
    navigator.press(Button::Refresh);
    EXPECT_EQ(enabled(), ".........x");
}

// The keys that post and cancel work from the window (see the window's
// typing tests); the buttons' tooltips are where a user finds them.
TEST_F(NavigatorTest, TooltipsNameTheKeysThatPostAndCancel)
{
    const std::pair<Button, const char*> tips[] = {
        {Button::Post, "Post edit (Ctrl+Return)"},
        {Button::Cancel, "Cancel edit (Shift+Esc)"},
        {Button::Refresh, "Refresh data"},
    };
    for (const auto& [button, tip] : tips)
        EXPECT_EQ(navigator.button(button)->toolTip(), tip);
}

TEST_F(NavigatorTest, DeleteAsksFirst)
{
    openWithRows();
    QStringList asked;
    bool answer = false;
    navigator.setConfirmHook([&](const QString& question) {
        asked << question;
        return answer;
    });
    // Both presses ask. With the hook answering false, nothing is deleted; with true, one of three
    // rows goes, so two questions are recorded.
    navigator.press(Button::Delete);
    EXPECT_EQ(query.recordCount(), 3);
    answer = true;
    navigator.press(Button::Delete);
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVITEMS"), "2");
}

TEST_F(NavigatorTest, ButtonsNeverTakeTheFocus)
{
    openWithRows();
    QWidget window;
    QLineEdit edit(&window);
    navigator.setParent(&window);
    navigator.move(0, 40);
    window.resize(400, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit.setFocus();
    QTest::mouseClick(navigator.button(Button::Next), Qt::LeftButton);
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_TRUE(edit.hasFocus());
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        EXPECT_EQ(navigator.button(Button(i))->focusPolicy(), Qt::NoFocus);
    // The window is a local that deletes its children when it goes, and the navigator is a fixture
    // member, so it is taken back out first.
    navigator.setParent(nullptr);
}

TEST_F(NavigatorTest, ARefusedPostIsReportedAndTheRowStaysInEdit)
{
    // The constraint is added before the query opens. 5000 breaks it, so the post fails, one error
    // naming the constraint is recorded, and the row stays in Edit.
    exec("ALTER TABLE INVITEMS ADD CONSTRAINT SMALL_TEST CHECK (ITEMDECIMAL4 < 1000)");
    openWithRows();
    navigator.press(Button::Edit);
    fields.ITEMDECIMAL4->setText("5000");
    navigator.press(Button::Post);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("SMALL_TEST")) << errors[0].toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
}

}  // namespace
