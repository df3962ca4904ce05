// The inspector in the window: it follows the grid's current cell and says
// what the engine stores, what the field holds and what the masks show.

#include "window_fixture.h"

#include "numeric/format_settings.h"
#include "roundtrip/verdict.h"
#include "widgets/db_grid.h"
#include "widgets/round_trip_panel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using Kind = roundtrip::Verdict::Kind;

// Fixture that starts the window for each test and exposes its round-trip panel. It moves the
// grid's current cell and returns the panel's analysis, or fails with the panel's own summary.
class InspectorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
    }
    widgets::RoundTripPanel& panel() { return *window->RoundTripPanel1; }
    void enterCell(int row, int column)
    {
        auto* grid = window->RxDBGrid1;
        // The panel follows the grid's current index; row and column are zero-based grid
        // positions.
        grid->setCurrentIndex(grid->model()->index(row, column));
    }
    const roundtrip::CellAnalysis& analysis()
    {
        // Throwing with the summary turns a missing analysis into a failure that says why, instead
        // of dereferencing an empty result.
        if (!panel().analysis())
            throw std::runtime_error("no analysis: " + panel().summary().toStdString());
        return *panel().analysis();
    }
};

// 34 digits are stored in DECFLOAT(34). The field's double prints as 0.12345678901234568, whose
// 17th decimal, 8, differs from the stored 7. So the verdict is digits lost from decimal 17, and
// the details bracket that digit. binaryValue is the double's exact decimal expansion.
TEST_F(InspectorTest, ShowsAllThirtyFourStoredDigitsAndMarksTheFirstTheDoubleLoses)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1) VALUES (1, 0.1234567890123456789012345678901234)");
    window->ZQueryInvItems.refresh();
    enterCell(0, 0);

    const roundtrip::CellAnalysis& cell = analysis();
    EXPECT_EQ(cell.column, "ITEMTEST1");
    EXPECT_EQ(cell.typeName, "DECFLOAT(34)");
    EXPECT_EQ(cell.stored, "0.1234567890123456789012345678901234");
    EXPECT_EQ(cell.fieldValue, "0.12345678901234568");
    EXPECT_EQ(cell.binaryValue, "0.12345678901234567736988623209981597028672695159912109375");
    EXPECT_EQ(cell.field.kind, Kind::DigitsLost);
    EXPECT_EQ(roundtrip::describe(cell.field), "digits lost from decimal 17");
    // the window's starting masks: display #,##0.00, edit 0.00
    EXPECT_EQ(cell.displayText, "0.12");
    EXPECT_EQ(cell.editText, "0.12");
    // Display rounding is measured from the field's double, not from the stored text: 0.12 -
    // 0.12345678901234568 = -0.00345678901234568.
    EXPECT_EQ(roundtrip::describe(cell.display), "rounded by -0.00345678901234568");

    EXPECT_TRUE(panel().summary().startsWith("ITEMTEST1 DECFLOAT(34): field digits lost from decimal 17"))
        << panel().summary().toStdString();
    EXPECT_TRUE(panel().details().contains("0.1234567890123456[7]89012345678901234"))
        << panel().details().toStdString();
    // The panel starts collapsed, and setExpanded changes that state.
    EXPECT_FALSE(panel().expanded());
    panel().setExpanded(true);
    EXPECT_TRUE(panel().expanded());
}

TEST_F(InspectorTest, FollowsTheCurrentCellAndUpdatesAfterPostAndRefresh)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMNUMERIC4, ITEMSNAME) VALUES (1, 2.25, 'one')");
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (2, 'two')");
    window->ZQueryInvItems.refresh();

    // Grid column 5 is ITEMNUMERIC4. Its scale pads 2.25 to 2.2500 in storage, while the display
    // mask shows 2.25.
    enterCell(0, 5);
    EXPECT_EQ(analysis().column, "ITEMNUMERIC4");
    EXPECT_EQ(analysis().typeName, "NUMERIC(16,4)");
    EXPECT_EQ(analysis().stored, "2.2500");
    EXPECT_EQ(analysis().field.kind, Kind::Exact);
    EXPECT_EQ(analysis().displayText, "2.25");

    // The second row was inserted without ITEMNUMERIC4, so its cell is NULL: the stored text is
    // empty and the verdict is Null.
    enterCell(1, 5);
    EXPECT_EQ(analysis().stored, "");
    EXPECT_EQ(analysis().field.kind, Kind::Null);

    // Column 8 is the text column ITEMSNAME, so the panel drops its analysis and says why in the
    // summary.
    enterCell(1, 8);
    EXPECT_FALSE(panel().analysis());
    EXPECT_EQ(panel().summary(), "Round trip: ITEMSNAME is not a numeric column");

    enterCell(0, 5);
    window->ZQueryInvItems.edit();
    window->ZQueryInvItemsITEMNUMERIC4->setText("3.14159");
    // Posting 3.14159 makes the engine round at scale 4 to 3.1416, and the panel reads the posted
    // value.
    window->ZQueryInvItems.post();
    EXPECT_EQ(analysis().stored, "3.1416");

    // A change made behind the query stays unseen, because the panel reads only on cell changes,
    // posts and refreshes.
    execOnDatabase("UPDATE INVITEMS SET ITEMNUMERIC4 = 7 WHERE INVITEMSID = 1");
    EXPECT_EQ(analysis().stored, "3.1416") << "nothing read before the refresh";
    window->ZQueryInvItems.refresh();
    EXPECT_EQ(analysis().stored, "7.0000");

    // Editing the window's display mask recomputes the display text without moving the cell.
    window->EditItemnumeric4DisplayFormat->setText("0.000");
    EXPECT_EQ(analysis().displayText, "7.000");

    // An appended row has nothing stored yet, so there is no analysis until it is posted.
    window->ZQueryInvItems.append();
    EXPECT_FALSE(panel().analysis());
    EXPECT_EQ(panel().summary(), "Round trip: ITEMNUMERIC4, a new row, not stored until it is posted");
}

// Grid column 3 is ITEMDECIMAL4. The panel keeps the text typed into a cell and judges the step
// from that text to what was stored.
TEST_F(InspectorTest, StartsWithTheTextTypedIntoTheCellAndSaysWhenTheScaleRoundedIt)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMDECIMAL4, ITEMSNAME) VALUES (1, 1, 'one')");
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMDECIMAL4, ITEMSNAME) VALUES (2, 1500, 'two')");
    window->ZQueryInvItems.refresh();
    enterCell(0, 3);
    EXPECT_FALSE(analysis().typed) << "nothing typed yet";

    window->ZQueryInvItems.edit();
    window->ZQueryInvItemsITEMDECIMAL4->setText("1.602176634E-19");
    window->ZQueryInvItems.post();
    // 1.602176634E-19 lies far below the fourth decimal, so the engine stores 0.0000. The typed
    // step is therefore a rounding by the whole typed value, written out in plain digits.
    EXPECT_EQ(analysis().stored, "0.0000");
    ASSERT_TRUE(analysis().typed);
    EXPECT_EQ(*analysis().typed, "1.602176634E-19");
    EXPECT_EQ(analysis().typedStep.kind, Kind::Rounded);
    // Summary parts are joined by a middle dot. The details line is tab separated: label, typed
    // text, verdict, then the typed text with its first lost digit in brackets.
    EXPECT_TRUE(panel().summary().startsWith("ITEMDECIMAL4 DECIMAL(16,4): typed 1.602176634E-19 rounded by "
                                             "-0.0000000000000000001602176634 \u00B7 field exact"))
        << panel().summary().toStdString();
    EXPECT_TRUE(panel().details().startsWith(
        "typed\t1.602176634E-19\trounded by -0.0000000000000000001602176634\t[1].602176634E-19\n"))
        << panel().details().toStdString();

    window->ZQueryInvItems.edit();
    window->ZQueryInvItemsITEMDECIMAL4->setText("1.5E3");
    window->ZQueryInvItems.post();
    ASSERT_TRUE(analysis().typed);
    // 1.5E3 is stored exactly as 1500.0000, so the typed step is exact even though the notation
    // differs.
    EXPECT_EQ(analysis().typedStep.kind, Kind::Exact);

    // the same value in another row was not typed there
    enterCell(1, 3);
    EXPECT_EQ(analysis().stored, "1500.0000");
    // Typed text belongs to the row it was typed in: the second row holds the same value but has
    // no typed text.
    EXPECT_FALSE(analysis().typed);
    enterCell(0, 3);
    EXPECT_TRUE(analysis().typed);
    // a value from elsewhere is not what was typed
    execOnDatabase("UPDATE INVITEMS SET ITEMDECIMAL4 = 7 WHERE INVITEMSID = 1");
    window->ZQueryInvItems.refresh();
    EXPECT_EQ(analysis().stored, "7.0000");
    // Once the refresh brings in 7 from the database, the earlier typed text no longer describes
    // the stored value, and it is dropped.
    EXPECT_FALSE(analysis().typed);
}

// 1.8E+308 is above the largest double, about 1.797E+308, so the field holds Infinity. -1E-400 is
// below the smallest subnormal and becomes -0.
TEST_F(InspectorTest, SaysWhenAStoredValueIsBeyondOrBelowTheDoublesRangeAndAnEditLeavesItAlone)
{
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMTEST2) VALUES (1, 1.8E+308, -1E-400)");
    window->ZQueryInvItems.refresh();

    enterCell(0, 0);
    EXPECT_EQ(analysis().stored, "1.8E+308");
    EXPECT_EQ(analysis().fieldValue, "Infinity");
    EXPECT_EQ(analysis().field.kind, Kind::BeyondDoubleRange);
    EXPECT_TRUE(panel().summary().contains("field beyond the double's range")) << panel().summary().toStdString();
    enterCell(0, 1);
    EXPECT_EQ(analysis().fieldValue, "-0");
    EXPECT_TRUE(panel().summary().contains("field below the double's range")) << panel().summary().toStdString();

    // Editing another column and posting must not write the field's Infinity or -0 back over the
    // stored DECFLOAT values.
    window->ZQueryInvItems.edit();
    window->ZQueryInvItemsITEMSNAME->setText("edited");
    window->ZQueryInvItems.post();
    EXPECT_EQ(scalarOnDatabase("SELECT ITEMTEST1 FROM INVITEMS"), "1.8E+308");
    EXPECT_EQ(scalarOnDatabase("SELECT ITEMTEST2 FROM INVITEMS"), "-1E-400");
}

TEST_F(InspectorTest, WritesEveryNumberWithTheLocalesSeparators)
{
    // The default settings are global. They are restored as soon as the panel's texts are
    // captured, so later tests see the '.' defaults again.
    const numeric::FormatSettings saved = numeric::defaultFormatSettings();
    numeric::defaultFormatSettings().decimalSeparator = ",";
    numeric::defaultFormatSettings().thousandSeparator = ".";
    execOnDatabase("INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1) VALUES (1, 1234.5678)");
    window->ZQueryInvItems.refresh();
    enterCell(0, 0);
    const std::string summary = panel().summary().toStdString(), details = panel().details().toStdString();
    numeric::defaultFormatSettings() = saved;

    // With the #,##0.00 mask, 1234.5678 is shown as 1.234,57, which is a rounding of +0,0022. No
    // number may keep the '.' decimal notation.
    EXPECT_NE(summary.find("display rounded by +0,0022"), std::string::npos) << summary;
    EXPECT_NE(summary.find("stored 1234,5678"), std::string::npos) << summary;
    EXPECT_NE(details.find("1.234,57"), std::string::npos) << details;
    EXPECT_EQ(details.find("1234.5678"), std::string::npos) << details;
    EXPECT_EQ(details.find("0.0022"), std::string::npos) << details;
}

TEST_F(InspectorTest, ReadsOnceWhenTheCellChangesAndNeverForScrolling)
{
    // Inserts 300 rows with ITEMTEST1 = I/7.0 and ITEMDECIMAL4 = I/3.0, enough rows for the grid
    // to scroll.
    execOnDatabase("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN"
                   " INSERT INTO INVITEMS (INVITEMSID, ITEMTEST1, ITEMDECIMAL4) VALUES (:I, :I / 7.0, :I / 3.0);"
                   " I = I + 1; END END");
    window->ZQueryInvItems.refresh();
    enterCell(0, 0);
    // reads() counts the panel's reads. The baseline is taken after the first cell is entered.
    const int reads = panel().reads();

    auto* grid = window->RxDBGrid1;
    // Scrolling to both ends and back, then processing events, must cause no read, because the
    // current cell stays the same.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    grid->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel().reads(), reads);

    enterCell(149, 0);  // another row: the grid moves the query, and both say so
    EXPECT_EQ(panel().reads(), reads + 1);
    EXPECT_EQ(window->ZQueryInvItems.recNo(), 150);
    // Another column in the same row is a new cell, so it costs one read. Row 150 holds 150/3.0,
    // which is 50 at scale 4.
    enterCell(149, 3);
    EXPECT_EQ(panel().reads(), reads + 2);
    EXPECT_EQ(analysis().stored, "50.0000");
    // Re-entering the cell that is already current reads nothing.
    enterCell(149, 3);
    EXPECT_EQ(panel().reads(), reads + 2);
}

}  // namespace
