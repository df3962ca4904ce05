/*
 * Checks DBCalcEdit, an edit with a calculator button, bound to a field of the fixture's query.
 * The fixture puts the edit and a plain QLineEdit in one active window so the focus can really
 * move between them. Tests type into the edit's inner line edit, then compare the edit's text, the
 * field, the query's state and what scalar reads from the table. The calculator is not worked by
 * hand: setCalculatorHook is given the dialog, presses its buttons and returns whether it ended
 * with OK. The last test drives a fresh, unparented edit with raw focus events.
 */
#include "widget_fixture.h"
#include "widgets/db_calc_edit.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using widgets::CalculatorDialog;
using widgets::CalculatorLayout;
using widgets::DBCalcEdit;

class CalcEditTest : public widgets_testing::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Reports go to recordError here; the error test swaps in a hook that also takes the focus
        // away, as a message box would.
        edit.setErrorHook(recordError);
        edit.setParent(&window);
        other.setParent(&window);
        // Below the edit, inside the 300x80 window, so the two never overlap and the second edit
        // can take the focus away from the first.
        other.move(0, 40);
        window.resize(300, 80);
        window.show();
        // Without an active window, setFocus gives no real focus, and the typing and leaving tests
        // would see no focus events.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        edit.setParent(nullptr);
        other.setParent(nullptr);
        WidgetTest::TearDown();
    }

    QWidget window;
    DBCalcEdit edit;
    QLineEdit other;
};

TEST_F(CalcEditTest, StartsWithZeroAndShowsTheBoundField)
{
    EXPECT_EQ(edit.text(), "0");
    // Never taking the focus, the button can be clicked without the edit losing focus and writing
    // its field first.
    EXPECT_EQ(edit.button()->width(), 34);
    EXPECT_EQ(edit.button()->focusPolicy(), Qt::NoFocus);
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMDECIMAL8");
    EXPECT_EQ(edit.text(), "100");
    edit.setDataField("ITEMDECIMAL4");  // writing the field re-binds
    EXPECT_EQ(edit.text(), "10.25");
    // The edit follows the cursor: the second row's ITEMDECIMAL4 is 3.
    query.next();
    EXPECT_EQ(edit.text(), "3");
}

TEST_F(CalcEditTest, KeyPressSeesEveryCharacterBeforeItIsApplied)
{
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMDECIMAL4");
    QStringList seen;
    QObject scope;  // the connections end with the locals they write to
    QObject::connect(&edit, &DBCalcEdit::entered, &scope, [&] { seen << "entered"; });
    // Each key is logged as its code, the text and the caret before it is applied. Clearing the
    // key discards it.
    QObject::connect(&edit, &DBCalcEdit::keyPress, &scope, [&](QChar& key) {
        seen << QString("%1 %2@%3").arg(key.unicode()).arg(edit.text()).arg(edit.selStart());
        if (key == '9' || key == QChar(13))
            key = QChar();  // discarded
    });
    edit.setFocus();
    edit.lineEdit()->setCursorPosition(2);
    QTest::keyClicks(edit.lineEdit(), "59");
    QTest::keyClick(edit.lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(edit.lineEdit(), Qt::Key_Return);
    // Trace: the caret at 2 in 10.25; '5' (53) passes, giving 105.25 with the caret at 3; '9' (57)
    // is discarded; Backspace comes as 8 and removes the 5; Enter comes as 13 and is discarded.
    // "entered" comes first, from setFocus.
    EXPECT_EQ(seen, (QStringList{"entered", "53 10.25@2", "57 105.25@3", "8 105.25@3", "13 10.25@2"}));
    EXPECT_EQ(edit.text(), "10.25");
    // The text ended as it began, but keys were applied, so the edit stays modified.
    EXPECT_TRUE(edit.isModified());  // the discarded Enter did not post
}

TEST_F(CalcEditTest, TagIsTheHandlersToKeep)
{
    edit.setTag(3);
    EXPECT_EQ(edit.tag(), 3);
    // The tag is also kept as the Qt property "tag".
    EXPECT_EQ(edit.property("tag").toInt(), 3);
}

TEST_F(CalcEditTest, CalculatorResultGoesToTheFieldInBothLayouts)
{
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMNUMERIC8");  // 1.5
    struct Case {
        CalculatorLayout layout;
        QStringList keys;
        bool ok;
        const char* stored;
    };
    // The cases share row 1 and run in order: the second starts from the 4.5 the first posted, and
    // the third from the square root the second posted. The third returns false, so the field and
    // the stored value stay as they were.
    const Case cases[] = {
        {CalculatorLayout::Simple, {"*", "3", "="}, true, "4.500000000000000"},
        {CalculatorLayout::Normal, {"sqrt"}, true, "2.121320343559643"},  // rounded to the column's scale
        {CalculatorLayout::Normal, {"+", "1"}, false, "2.121320343559643"},
    };
    for (const Case& c : cases) {
        edit.setCalculatorLayout(c.layout);
        QString started;
        edit.setCalculatorHook([&](CalculatorDialog& dialog) {
            EXPECT_EQ(dialog.calculatorLayout(), c.layout);
            started = dialog.displayText();
            for (const QString& key : c.keys)
                dialog.button(key)->click();
            return c.ok;
        });
        const QString before = edit.text();
        edit.button()->click();
        // The dialog opens showing what the edit showed.
        EXPECT_EQ(started, before);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // OK writes the field as typing would; the navigator posts
        EXPECT_EQ(query.state(), c.ok ? db::DataSetState::Edit : db::DataSetState::Browse);
        // Accepting only puts the query in Edit; the post is what sends the value to the table
        // that scalar reads.
        if (c.ok)
            query.post();
        EXPECT_EQ(scalar("SELECT ITEMNUMERIC8 FROM INVITEMS WHERE INVITEMSID = 1"), c.stored);
    }
}

TEST_F(CalcEditTest, TheCalculatorsDisplayKeepsItsOwnColoursWhateverTheEditWears)
{
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMNUMERIC8");
    // as the window dresses its current grid column calculator
    edit.setStyleSheet("QLineEdit { background-color: navy; color: yellow; }");
    QColor shown;
    edit.setCalculatorHook([&](CalculatorDialog& dialog) {
        dialog.show();
        auto* display = dialog.findChild<QLineEdit*>("display");
        EXPECT_NE(display, nullptr);
        if (display) {
            const QImage picture = display->grab().toImage();
            // One pixel a quarter of the way across and halfway down is expected to be the
            // application palette's Base colour, not navy.
            shown = picture.pixelColor(picture.width() / 4, picture.height() / 2);  // left of the number
        }
        // Cancelling, so the field is left alone.
        return false;
    });
    edit.button()->click();
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(shown.name().toStdString(), QApplication::palette().color(QPalette::Base).name().toStdString());
}

TEST_F(CalcEditTest, UnparsableTextNamesTheFieldOnceAndStays)
{
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMTEST1");
    edit.setErrorHook(errorBoxTakingFocus(window));
    edit.setFocus();
    edit.lineEdit()->selectAll();
    QTest::keyClicks(edit.lineEdit(), "12x");
    QTest::keyClick(edit.lineEdit(), Qt::Key_Return);
    // A single report shows that the focus coming back from the box did not make the edit check
    // its text again.
    ASSERT_EQ(errors.size(), 1) << "the box takes the focus and gives it back";
    EXPECT_TRUE(errors[0].contains("ITEMTEST1")) << errors[0].toStdString();
    EXPECT_EQ(edit.text(), "12x");
    // The refused text stays in the edit while the field keeps its 1.5.
    EXPECT_DOUBLE_EQ(fields.ITEMTEST1->asDouble(), 1.5);

    QTest::keyClick(edit.lineEdit(), Qt::Key_Escape);
    // Escape puts the field's value back into the edit.
    EXPECT_EQ(edit.text(), "1.5");
}

TEST_F(CalcEditTest, LeavingWritesTheFieldAndCancelGivesItBack)
{
    openWithRows();
    edit.setDataSource(&source);
    edit.setDataField("ITEMDECIMAL4");  // 10.25
    edit.setFocus();
    edit.lineEdit()->selectAll();
    QTest::keyClicks(edit.lineEdit(), "3.5");
    // Leaving the edit writes the field; the table keeps 10.2500, the column's four decimals,
    // until a post.
    other.setFocus();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(fields.ITEMDECIMAL4->asDecimal(), *numeric::Decimal::fromString("3.5"));
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500");
    // Cancelling returns the field and the edit to 10.25 with nothing posted.
    query.cancel();
    EXPECT_EQ(edit.text(), "10.25");
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500");
}

}  // namespace

// The window's handler sets the edit's decimal limit when the edit is
// entered: the click that first activates the window enters it too (it
// came with the window's activation as its reason, and typed decimals were
// refused), while the focus coming back from an error box does not.
TEST(CalcEditFocus, EnteredOnceAVisitWhateverBroughtTheFocus)
{
    // Each case sends its focus events straight to the inner line edit of a new edit and counts
    // "entered". Losing the focus for ActiveWindowFocusReason and getting it back counts as the
    // same visit; leaving by Tab and coming back is a new one.
    const struct {
        const char* why;
        std::vector<std::pair<QEvent::Type, Qt::FocusReason>> focus;
        int entered;
    } cases[] = {
        {"the click that activates the window", {{QEvent::FocusIn, Qt::ActiveWindowFocusReason}}, 1},
        {"Tab", {{QEvent::FocusIn, Qt::TabFocusReason}}, 1},
        {"back from an error box",
         {{QEvent::FocusIn, Qt::MouseFocusReason},
          {QEvent::FocusOut, Qt::ActiveWindowFocusReason},
          {QEvent::FocusIn, Qt::ActiveWindowFocusReason}},
         1},
        {"left and entered again",
         {{QEvent::FocusIn, Qt::MouseFocusReason},
          {QEvent::FocusOut, Qt::TabFocusReason},
          {QEvent::FocusIn, Qt::TabFocusReason}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        DBCalcEdit edit;
        int entered = 0;
        QObject::connect(&edit, &DBCalcEdit::entered, [&] { ++entered; });
        for (const auto& [type, reason] : c.focus) {
            QFocusEvent event(type, reason);
            QApplication::sendEvent(edit.lineEdit(), &event);
        }
        EXPECT_EQ(entered, c.entered);
    }
}
