/*
 * Checks that each text typed into a format box on the window is applied to its query field and
 * its currency edit, and that each change re-reads ZQueryInvItems. The fixture starts the window
 * and only then hangs a RefreshCounter on the query, so the opening read is not counted. Tests
 * compare that counter with the number of text changes they make. Later tests drive SpinEdit1,
 * which rewrites the first column's edit format, and check that the boxes start with the columns
 * and masks that roundtrip::windowMasks() lists.
 */
#include "window_fixture.h"

#include "../support/readable_names.h"
#include "db/database_error.h"
#include "roundtrip/report.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include <QRegularExpression>

#include <ostream>

namespace {

// Counts the query's re-reads (a refresh, or a post and a refresh).
struct RefreshCounter : db::DataSetObserver {
    int dataSetChanges = 0;
    void dataSetEvent(db::DataEvent event, const db::Field*, const db::RowChange&) override
    {
        // A bool adds 0 or 1, so only DataSetChanged events are counted; field and row events
        // leave the count alone.
        dataSetChanges += event == db::DataEvent::DataSetChanged;
    }
};

class FormatEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        window->ZQueryInvItems.addObserver(&counter);
    }
    void TearDown() override
    {
        // Tests may reset the window, so the observer is only removed from a query that still
        // exists.
        if (window)
            window->ZQueryInvItems.removeObserver(&counter);
        WindowTest::TearDown();
    }
    RefreshCounter counter;
};

TEST_F(FormatEditorTest, ThirdZeroSetsFieldFormatAndCurrencyDecimalsAndRefreshesOnce)
{
    window->EditItemtest1EditFormat->setText("0.000");
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST1->editFormat(), "0.000");
    EXPECT_EQ(window->RxDBCurrEditItemTest1->decimalPlaces(), 3u);
    EXPECT_EQ(window->RxDBCurrEditItemTest1->displayFormat(), "#,##0.00") << "display format untouched";
    // One setText, one re-read: the new format is not applied by several refreshes.
    EXPECT_EQ(counter.dataSetChanges, 1);
}

TEST_F(FormatEditorTest, EveryIntermediateTextIsApplied)
{
    std::vector<unsigned> decimals;
    // clear() is a text change of its own, so with the five typed texts the count below is six,
    // not five.
    window->EditItemtest2EditFormat->clear();
    for (const char* typed : {"0", "0.", "0.0", "0.00", "0.000"}) {
        window->EditItemtest2EditFormat->setText(typed);
        decimals.push_back(window->RxDBCurrEditItemTest2->decimalPlaces());
    }
    // Decimals count the zeros after the point: "0" and "0." both give 0, "0.000" gives 3.
    EXPECT_EQ(decimals, (std::vector<unsigned>{0, 0, 1, 2, 3}));
    EXPECT_EQ(counter.dataSetChanges, 6);
}

TEST_F(FormatEditorTest, EmptiedBoxesEmptyTheFormats)
{
    window->EditItemnumeric8EditFormat->clear();
    window->EditItemnumeric8DisplayFormat->clear();
    EXPECT_EQ(window->ZQueryInvItemsITEMNUMERIC8->editFormat(), "");
    // An empty edit format leaves the currency edit with no decimals.
    EXPECT_EQ(window->RxDBCurrEditNumeric8->decimalPlaces(), 0u);
    EXPECT_EQ(window->ZQueryInvItemsITEMNUMERIC8->displayFormat(), "");
    EXPECT_EQ(window->RxDBCurrEditNumeric8->displayFormat(), "");
}

TEST_F(FormatEditorTest, FormatChangePostsAModifiedRowBeforeReReading)
{
    window->ZQueryInvItems.append();
    window->ZQueryInvItemsITEMNUMERIC4->setText("3.14159");
    window->EditItemnumeric4DisplayFormat->setText("0.0000");
    // Browse state shows that the appended, modified row was posted before the re-read, not
    // cancelled.
    EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Browse);
    // Traced: 3.14159 is stored as 3.1416, and the field shows it the same way under the new mask
    // "0.0000".
    EXPECT_EQ(scalarOnDatabase("SELECT ITEMNUMERIC4 FROM INVITEMS"), "3.1416");
    EXPECT_EQ(window->ZQueryInvItemsITEMNUMERIC4->displayText(), "3.1416");
}

TEST_F(FormatEditorTest, InactiveQueryReportsItsErrorAndKeepsTheNewFormat)
{
    // With the connection gone, the re-read throws. The format must already be set by then, as the
    // last two checks show.
    window->ZConnectionMain.disconnect();
    try {
        window->EditItemdecimal4DisplayFormat->setText("0.0");
        FAIL() << "refresh of a closed query";
    } catch (const db::DatabaseError& error) {
        EXPECT_STREQ(error.what(), "ZQueryInvItems : Operation cannot be performed on an inactive dataset");
    }
    EXPECT_EQ(window->ZQueryInvItemsITEMDECIMAL4->displayFormat(), "0.0");
    EXPECT_EQ(window->RxDBCurrEditItemDecimal4->displayFormat(), "0.0");
}

// One spinner case: the edit format text before, the spin value, the text expected after, and
// whether the handler changes that text.
struct SpinCase {
    const char* before;
    int zeros;
    const char* after;
    bool handlerRuns;
};

// gtest prints a parameter with this in failure messages, instead of its raw bytes.
void PrintTo(const SpinCase& c, std::ostream* os) { *os << "[" << c.before << "] with " << c.zeros << " zeros"; }

class SpinnerTest : public FormatEditorTest, public ::testing::WithParamInterface<SpinCase> { };

TEST_P(SpinnerTest, RewritesTheFirstColumnsEditFormat)
{
    const SpinCase& c = GetParam();
    {
        // Keeps SpinEdit1 silent while the starting text is set, so only the handler call below is
        // measured.
        const QSignalBlocker quiet(window->SpinEdit1);
        window->EditItemtest1EditFormat->setText(c.before);
    }
    // Drops the re-read caused by setting the starting text.
    counter.dataSetChanges = 0;
    const QSignalBlocker quiet(window->SpinEdit1);  // set the value without the signal...
    window->SpinEdit1->setValue(c.zeros);
    window->SpinEdit1Change();  // ...and run the handler once, as a change would
    EXPECT_EQ(window->EditItemtest1EditFormat->text(), c.after);
    EXPECT_EQ(window->ZQueryInvItemsITEMTEST1->editFormat(), c.after);
    EXPECT_EQ(window->RxDBCurrEditItemTest1->decimalPlaces(), static_cast<unsigned>(c.zeros));
    EXPECT_EQ(window->RxDBCalcEditItemTest11->tag(), c.zeros);
    EXPECT_EQ(window->LabelSpin->text(), " CurrEd.: " + QString::number(c.zeros));
    // Calling the handler re-reads once even when the text stays the same, as in the first case. A
    // rewritten text adds a second re-read through the format box.
    EXPECT_EQ(counter.dataSetChanges, c.handlerRuns ? 2 : 1);
}

// Worked cases: "0.00" with 3 gives "0.000". "0.000" with 0 keeps the point as "0.". A negative
// section is dropped: "#,##0.00;-#,##0.00" with 3 gives "#,##0.000". A text without a point gets
// the zeros appended: "#,##0" with 2 gives "#,##000", and "" with 3 gives "000".
INSTANTIATE_TEST_SUITE_P(WorkedExamples, SpinnerTest,
                         ::testing::Values(SpinCase{"0.00", 2, "0.00", false}, SpinCase{"0.00", 3, "0.000", true},
                                           SpinCase{"0.000", 0, "0.", true},
                                           SpinCase{"0.", 15, "0.000000000000000", true},
                                           SpinCase{"#,##0.00;-#,##0.00", 3, "#,##0.000", true},
                                           SpinCase{"#,##0", 2, "#,##000", true}, SpinCase{"", 3, "000", true}),
                         testing_names::ReadableName{});

// No blocker here: setValue itself emits the signal that runs the handler.
TEST_F(FormatEditorTest, SpinnerSignalRunsTheHandler)
{
    window->SpinEdit1->setValue(3);
    EXPECT_EQ(window->EditItemtest1EditFormat->text(), "0.000");
    EXPECT_EQ(window->LabelSpin->text(), " CurrEd.: 3");
}

// The report types and shows values in the columns and with the masks the
// window starts with: every format box, and nothing else, is in its tables.
TEST_F(FormatEditorTest, BoxesStartWithTheColumnsAndMasksTheReportUses)
{
    std::vector<std::string> columns;
    std::map<std::string, roundtrip::Masks> boxes;
    // Group 1 is the column part of the box name, group 2 says whether the box holds the edit or
    // the display format.
    const QRegularExpression name("^Edit(Item[a-z0-9]+)(Edit|Display)Format$");
    for (const QLineEdit* box : window->Panel1->findChildren<QLineEdit*>(name, Qt::FindDirectChildrenOnly)) {
        const auto match = name.match(box->objectName());
        const std::string column = match.captured(1).toUpper().toStdString();
        // A column's two boxes share one entry; columns keeps the order in which findChildren
        // first met each one.
        if (!boxes.contains(column))
            columns.push_back(column);
        roundtrip::Masks& masks = boxes[column];
        (match.captured(2) == "Edit" ? masks.editFormat : masks.displayFormat) = box->text().toStdString();
    }
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(columns, roundtrip::windowColumns());
    for (const auto& [column, masks] : boxes) {
        ASSERT_TRUE(roundtrip::windowMasks().contains(column)) << column;
        EXPECT_EQ(roundtrip::windowMasks().at(column).editFormat, masks.editFormat) << column;
        EXPECT_EQ(roundtrip::windowMasks().at(column).displayFormat, masks.displayFormat) << column;
    }
    // The report has no column beyond the six boxes.
    EXPECT_EQ(roundtrip::windowMasks().size(), boxes.size());
}

}  // namespace
