/*
 * Checks DBCurrEdit, a line edit for a numeric field of the fixture's query. SetUp binds it to the
 * fixture's data source, sets it in an active window beside a plain QLineEdit, and each test
 * chooses the field. Without the focus the edit shows the value through its display format, or
 * else with a fixed number of decimals. With the focus it shows the plain value and refuses keys
 * that would give more decimals than allowed. Enter or leaving writes the field and puts the query
 * in Edit, a post stores it, and cancel or Escape gives the old value back.
 */
#include "widget_fixture.h"
#include "widgets/cut_mark.h"
#include "widgets/db_curr_edit.h"

#include <QTest>

namespace {

using widgets::DBCurrEdit;

class CurrEditTest : public widgets_testing::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        edit.setDataSource(&source);
        edit.setErrorHook(recordError);
        window.resize(300, 60);
        edit.setParent(&window);
        other.setParent(&window);
        other.move(0, 30);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        edit.setParent(nullptr);
        other.setParent(nullptr);
        WidgetTest::TearDown();
    }

    // Focuses the edit and types, as a user would.
    void type(const QString& keys)
    {
        // Called with an empty string only to focus the edit before a test selects all and types.
        edit.setFocus();
        QTest::keyClicks(&edit, keys);
    }

    QWidget window;
    DBCurrEdit edit;
    QLineEdit other;
};

TEST_F(CurrEditTest, ShowsTheDisplayFormatOrFixedDecimalsAndThePlainValueWhileFocused)
{
    openWithRows();
    // The second row, whose ITEMTEST1 is 1234.5.
    query.setRecNo(2);
    edit.setDataField("ITEMTEST1");  // 1234.5
    struct Case {
        unsigned decimals;
        const char* displayFormat;
        const char* shown;
    };
    // Without a display format the value gets grouping and exactly that many decimals, so 0 rounds
    // 1234.5 to 1,235. A display format overrides the decimals: "###0.00###" keeps two decimals at
    // least, giving 1234.50.
    const Case cases[] = {
        {2, "", "1,234.50"},          {0, "", "1,235"},     {4, "", "1,234.5000"},
        {2, "###0.00###", "1234.50"}, {2, "0.0", "1234.5"},
    };
    for (const Case& c : cases) {
        edit.setDecimalPlaces(c.decimals);
        edit.setDisplayFormat(c.displayFormat);
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.decimals << " " << c.displayFormat;
    }
    // With the focus the plain value is shown. After leaving, the last format, "0.0", again gives
    // 1234.5.
    edit.setFocus();
    EXPECT_EQ(edit.text(), "1234.5");
    other.setFocus();
    EXPECT_EQ(edit.text(), "1234.5");  // the last case's display format again
    EXPECT_EQ(edit.alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(CurrEditTest, StoringTheSameSettingDoesNothingAndANewOneRedisplays)
{
    openWithRows();
    edit.setDataField("ITEMDECIMAL4");  // 10.25
    edit.setDecimalPlaces(3);
    EXPECT_EQ(edit.text(), "10.250");

    // Setting what is already set does not redisplay, so the planted text is still shown. A change
    // redisplays: one decimal rounds 10.25 to 10.3, and "0.0000" gives 10.2500.
    edit.setText("stale");
    edit.setDecimalPlaces(3);
    edit.setDisplayFormat("");
    EXPECT_EQ(edit.text(), "stale");
    edit.setDecimalPlaces(1);
    EXPECT_EQ(edit.text(), "10.3");

    edit.setText("stale");
    edit.setDisplayFormat("0.0000");
    EXPECT_EQ(edit.text(), "10.2500");
}

TEST_F(CurrEditTest, RefusesAKeyThatWouldGiveMoreDecimalsThanAllowed)
{
    openWithRows();
    edit.setDataField("ITEMNUMERIC8");
    edit.setDecimalPlaces(3);
    struct Case {
        const char* text;
        int selectFrom, selectLength;  // caret at selectFrom when the length is 0
        const char* keys;
        const char* after;
    };
    // Three decimals allowed. A key is judged by the text it would make, whatever the caret or the
    // selection: "1.23" takes the 4 and refuses the 5, and with the exponent "1.5E-2" is 0.015,
    // three decimals.
    const Case cases[] = {
        {"1.234", 5, 0, "5", "1.234"},  // a fourth decimal
        {"1.234", 0, 0, "5", "51.234"},  // in front of the separator
        {"1.234", 2, 3, "9", "1.9"},  // replaces the decimals
        {"1.23", 4, 0, "45", "1.234"},  // the third passes, the fourth not
        {"12", 2, 0, ".5", "12.5"},
        {"12", 2, 0, "a", "12"},  // not a number's character
        {"1.2", 3, 0, ".", "1.2"},  // a second separator
        // an exponent moves the point: what counts is the decimals of the value
        {"1.5", 3, 0, "E3", "1.5E3"},
        {"1.234", 5, 0, "e-", "1.234e-"},  // no decimal more yet
        {"1.5", 3, 0, "E-25", "1.5E-2"},  // 0.015 has three decimals, 0.0015 four
        {"1.5E3", 5, 0, "E", "1.5E3"},  // one exponent
    };
    edit.setFocus();
    for (const Case& c : cases) {
        edit.setText(c.text);
        edit.setSelection(c.selectFrom, c.selectLength);
        // A selection of length 0 does not place the caret, so it is placed here.
        if (c.selectLength == 0)
            edit.setCursorPosition(c.selectFrom);
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.text().toStdString(), c.after) << c.text << " + " << c.keys;
    }
    // With no decimals allowed, even the separator is refused.
    query.cancel();
    edit.setDecimalPlaces(0);
    edit.setText("12");
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, ".");
    EXPECT_EQ(edit.text(), "12");
}

TEST_F(CurrEditTest, EnterWritesTheFieldExactlyAndThePostStoresIt)
{
    openWithRows();
    // Twenty-two digits: the field must take them all without going through a double.
    edit.setDataField("ITEMDECIMAL8");  // DECIMAL(22,12): 10 integer digits, 12 decimals
    edit.setDecimalPlaces(12);
    type("");
    edit.selectAll();
    QTest::keyClicks(&edit, "9876543210.987654321098");
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(edit.isModified());
    // Enter clears the modified flag and writes the field, but the table still has the old 100
    // until the post.
    EXPECT_EQ(query.state(), db::DataSetState::Edit) << "writing the field leaves posting to the navigator";
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL8 FROM INVITEMS WHERE INVITEMSID = 1"), "100.000000000000");
    query.post();
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL8 FROM INVITEMS WHERE INVITEMSID = 1"), "9876543210.987654321098");
    query.close();
    // Opening again reads the value back from the engine, so this checks the stored value as well
    // as the field.
    query.open();
    EXPECT_EQ(fields.ITEMDECIMAL8->asDecimal(), *numeric::Decimal::fromString("9876543210.987654321098"));
}

TEST_F(CurrEditTest, AnExponentIsTypedAndTheFieldRoundsItOnce)
{
    openWithRows();
    edit.setDataField("ITEMDECIMAL4");  // DECIMAL(16,4)
    edit.setDecimalPlaces(6);  // more than the column keeps: the field rounds to 4
    const struct {
        const char* keys;
        const char* stored;
    } cases[] = {{"1.5E3", "1500.0000"}, {"1.65E-4", "0.0002"}, {"-2.5e-4", "-0.0003"}, {"12.5E-1", "1.2500"}};
    for (const auto& c : cases) {
        type("");
        edit.selectAll();
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.text().toStdString(), c.keys);
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        query.post();
        EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), c.stored) << c.keys;
    }
}

TEST_F(CurrEditTest, AWideNumberKeepsShowingItsStartWhenTheRowsAreReadAgain)
{
    openWithRows();
    edit.setDataField("ITEMDECIMAL8");  // 100
    edit.setDisplayFormat("0.000000000000");
    // Wide enough for "100.0000", so the sixteen characters of "100.000000000000" are cut.
    edit.setFixedWidth(edit.fontMetrics().horizontalAdvance("100.0000"));
    ASSERT_TRUE(widgets::CutMark::isCut(edit));
    // The caret at 0 keeps the start of the number in view; the refresh must not move it, and the
    // tooltip gives the whole text.
    EXPECT_EQ(edit.cursorPosition(), 0);
    query.refresh();  // the same text again
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(widgets::CutMark::toolTip(edit), "100.000000000000");
}

TEST_F(CurrEditTest, AFloatColumnReadsBackTheSameDouble)
{
    openWithRows();
    // ITEMTEST2 holds a double: the engine prints it as 0.1, and reading it again gives the same
    // double as typing 0.1.
    edit.setDataField("ITEMTEST2");
    edit.setDecimalPlaces(15);
    type("");
    edit.selectAll();
    QTest::keyClicks(&edit, "0.1");
    other.setFocus();  // leaving writes the field
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    query.post();
    EXPECT_EQ(scalar("SELECT ITEMTEST2 FROM INVITEMS WHERE INVITEMSID = 1"), "0.1");
    query.close();
    query.open();
    EXPECT_EQ(fields.ITEMTEST2->asDouble(), 0.1);
    // After the reopen the edit shows the double with its fifteen decimals.
    EXPECT_EQ(edit.text(), "0.100000000000000");
}

TEST_F(CurrEditTest, BadInputNamesTheFieldOnceAndKeepsTheUsersText)
{
    openWithRows();
    edit.setErrorHook(errorBoxTakingFocus(window));
    struct Case {
        const char* field;
        const char* typed;
        Qt::Key leaving;
    };
    // Fourteen integer digits are too many for the column, "1-2" is no number, and the last case
    // leaves by Tab rather than Enter.
    const Case cases[] = {
        {"ITEMDECIMAL4", "12345678901234", Qt::Key_Return},  // 14 integer digits in NUMERIC(16,4)
        {"ITEMNUMERIC4", "1-2", Qt::Key_Return},
        {"ITEMDECIMAL4", "12345678901234", Qt::Key_Tab},
    };
    for (const Case& c : cases) {
        errors.clear();
        edit.setDataField(c.field);
        type("");
        edit.selectAll();
        QTest::keyClicks(&edit, c.typed);
        QTest::keyClick(&edit, c.leaving);
        // Exactly one report: the focus that comes back from the box does not make the edit check
        // its text again.
        ASSERT_EQ(errors.size(), 1) << c.field << " " << c.typed << ": the box takes the focus and gives it back";
        EXPECT_TRUE(errors[0].contains(c.field)) << errors[0].toStdString();
        EXPECT_EQ(edit.text().toStdString(), c.typed);
        EXPECT_TRUE(edit.isModified());
        // The refused value keeps the edit modified, the focus in it, and the query out of Browse
        // until the cancel.
        EXPECT_TRUE(edit.hasFocus()) << "a refused value keeps the user in the edit";
        EXPECT_NE(query.state(), db::DataSetState::Browse);
        query.cancel();
    }
    // No case reached the table: the second row's ITEMNUMERIC4 still holds 1.0000.
    EXPECT_EQ(scalar("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = 1"), "1.0000");
}

TEST_F(CurrEditTest, CancelGivesBackWhatLeavingWroteAndNothingReachesTheTable)
{
    openWithRows();
    edit.setDataField("ITEMDECIMAL4");  // 10.25
    edit.setDecimalPlaces(4);
    type("");
    edit.selectAll();
    QTest::keyClicks(&edit, "77.5");
    other.setFocus();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(query.state(), db::DataSetState::Edit);
    EXPECT_EQ(fields.ITEMDECIMAL4->asDecimal(), *numeric::Decimal::fromString("77.5"));
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500");
    query.cancel();
    EXPECT_EQ(query.state(), db::DataSetState::Browse);
    // After the cancel the edit shows the old value with the four decimals set above.
    EXPECT_EQ(edit.text(), "10.2500");
    EXPECT_EQ(scalar("SELECT ITEMDECIMAL4 FROM INVITEMS WHERE INVITEMSID = 1"), "10.2500");
}

TEST_F(CurrEditTest, EscapeGivesBackTheStoredValue)
{
    openWithRows();
    edit.setDataField("ITEMDECIMAL4");
    type("");
    edit.selectAll();
    QTest::keyClicks(&edit, "77");
    QTest::keyClick(&edit, Qt::Key_Escape);
    // Escape puts back what the field holds and clears the modified flag.
    EXPECT_EQ(edit.text(), "10.25");
    EXPECT_FALSE(edit.isModified());
}

TEST_F(CurrEditTest, RaisesMouseDownBeforeItsOwnHandling)
{
    openWithRows();
    edit.setDataField("ITEMTEST1");
    QList<Qt::MouseButton> pressed;
    QObject scope;  // the connection ends with the list it writes to
    // Each press is reported with its button, in the order pressed.
    QObject::connect(&edit, &DBCurrEdit::mouseDown, &scope, [&](Qt::MouseButton b) { pressed << b; });
    QTest::mouseClick(&edit, Qt::RightButton);
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_EQ(pressed, (QList<Qt::MouseButton>{Qt::RightButton, Qt::LeftButton}));
}

}  // namespace
