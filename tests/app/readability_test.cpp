#include "window_fixture.h"

#include "widgets/cut_mark.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"
#include "widgets/round_trip_panel.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

// What the accessibility bus reads for a control.
std::string spoken(QWidget* control, QAccessible::Text text)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    return a ? a->text(text).toStdString() : std::string();
}

bool blank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

std::string named(const QWidget* control)
{
    return (control->metaObject()->className() + QStringLiteral(" ") + control->objectName()).toStdString();
}

class ReadabilityTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        window->ZQueryInvItems.append();
        window->ZQueryInvItemsITEMSNAME->setText("first");
        window->ZQueryInvItems.post();
    }
};

TEST_F(ReadabilityTest, EveryBenchControlHasANameForScreenReaders)
{
    TForm1& w = *window;
    const std::pair<QWidget*, const char*> named[] = {
        {w.EditItemtest1EditFormat, "ITEMTEST1 edit format"},
        {w.EditItemnumeric4DisplayFormat, "ITEMNUMERIC4 display format"},
        {w.RxDBCurrEditItemDecimal4, "ITEMDECIMAL4 currency edit"},
        {w.RxDBCalcEditItemTest11->lineEdit(), "ITEMTEST1 calculator"},
        {w.RxDBCalcEditNumeric8->lineEdit(), "ITEMNUMERIC8 calculator"},
        {w.SpinEdit1, "ITEMTEST1 decimals"},
    };
    for (const auto& [widget, name] : named)
        EXPECT_EQ(widget->accessibleName().toStdString(), name) << widget->objectName().toStdString();
    // every format box and data-aware edit of the bench has one
    for (QWidget* child : w.Panel1->findChildren<QWidget*>()) {
        const bool insideSpinner = qobject_cast<QSpinBox*>(child->parentWidget());  // the spinner speaks for it
        if ((qobject_cast<QLineEdit*>(child) && !insideSpinner) || qobject_cast<QSpinBox*>(child)) {
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->objectName().toStdString();
        }
    }
    // the all-purpose edit is named after the column it follows
    w.RxDBGrid1->setCurrentIndex(w.RxDBGrid1->model()->index(0, 2));
    EXPECT_EQ(w.RxDBCalcEditAll->lineEdit()->accessibleName().toStdString(),
              "Current grid column calculator (ITEMDECIMAL8)");
    EXPECT_FALSE(w.RxDBCalcEditAll->lineEdit()->accessibleDescription().isEmpty());
}

TEST_F(ReadabilityTest, TheSpinnersLabelShowsItsWholeTextAtTheLargestValue)
{
    window->SpinEdit1->setValue(15);
    const QLabel* label = window->LabelSpin;
    EXPECT_EQ(label->text().toStdString(), " CurrEd.: 15");
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

TEST_F(ReadabilityTest, TheRoundTripLineCostsTheGridNoHeight)
{
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->PanelButtons->isAncestorOf(window->RoundTripPanel1));
    EXPECT_LE(window->RoundTripPanel1->geometry().bottom(), window->PanelButtons->contentsRect().bottom());
    // it begins after LabelA and ends before Close Program
    const QPoint start = window->RoundTripPanel1->mapTo(window->PanelButtons, QPoint(0, 0));
    EXPECT_GT(start.x(), window->LabelA->mapTo(window->PanelButtons, QPoint(window->LabelA->width(), 0)).x());
    EXPECT_LE(start.x() + window->RoundTripPanel1->width(), window->PanelClose->x());
}

TEST_F(ReadabilityTest, ALongFormatBoxShowsItsStart)
{
    QLineEdit* box = window->EditItemnumeric8EditFormat;
    box->setText("####0.000000000000000000000000000000");
    EXPECT_TRUE(widgets::CutMark::isCut(*box));
    EXPECT_EQ(box->cursorPosition(), 0);
}

TEST_F(ReadabilityTest, EveryFocusableControlTellsAScreenReaderWhatItIs)
{
    TForm1& w = *window;
    w.show();
    // the controls that come and go are there too: the grid's filter row and its cell editor
    w.RxDBGrid1->setQuickFilterVisible(true);
    w.RxDBGrid1->setCurrentIndex(w.RxDBGrid1->model()->index(0, 2));
    static_cast<QAbstractItemView*>(w.RxDBGrid1)->edit(w.RxDBGrid1->currentIndex());
    QCoreApplication::processEvents();
    ASSERT_NE(w.RxDBGrid1->inplaceEditor(), nullptr);
    ASSERT_NE(w.RxDBGrid1->quickFilterBox(2), nullptr);

    const struct {
        QWidget* control;
        const char* name;
    } cases[] = {
        {w.RxDBGrid1, "INVITEMS grid"},
        {w.RxDBGrid1->inplaceEditor(), "ITEMDECIMAL8 cell editor"},
        {w.RxDBGrid1->quickFilterBox(2), "ITEMDECIMAL8 quick filter"},
        {w.SynEditCreate, "Table script"},
        {w.SynEditCreateTerm, "Trigger script"},
        {w.BitBtnCreateDB, "Create Database"},
        {w.BitBtnClose, "Close Program"},
        {w.RxDBCalcEditAll->lineEdit(), "Current grid column calculator (ITEMDECIMAL8)"},
        {w.RxDBCalcEditItemDecimal8->lineEdit(), "ITEMDECIMAL8 calculator"},
    };
    QList<QWidget*> focusable;
    for (QWidget* control : w.findChildren<QWidget*>()) {
        // one that hands its focus on is spoken for by the one that takes it
        if (control->focusPolicy() != Qt::NoFocus && !control->focusProxy())
            focusable << control;
    }
    for (const auto& c : cases) {
        EXPECT_TRUE(focusable.contains(c.control)) << c.name;
        EXPECT_EQ(spoken(c.control, QAccessible::Name), c.name);
    }
    for (QWidget* control : focusable) {
        EXPECT_FALSE(blank(spoken(control, QAccessible::Name))) << named(control);
        EXPECT_FALSE(blank(spoken(control, QAccessible::Description))) << named(control);
    }
}

TEST_F(ReadabilityTest, TheCurrentColumnCalculatorIsToldApartFromTheBenchEditOfItsColumn)
{
    TForm1& w = *window;
    const struct {
        int column;
        const char* field;
        widgets::DBCalcEdit* benchEdit;
    } cases[] = {
        {0, "ITEMTEST1", w.RxDBCalcEditItemTest11},      {1, "ITEMTEST2", w.RxDBCalcEditItemTest2},
        {2, "ITEMDECIMAL8", w.RxDBCalcEditItemDecimal8}, {3, "ITEMDECIMAL4", w.RxDBCalcEditDecimal4},
        {4, "ITEMNUMERIC8", w.RxDBCalcEditNumeric8},     {5, "ITEMNUMERIC4", w.RxDBCalcEditItemNumeric4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        w.RxDBGrid1->setCurrentIndex(w.RxDBGrid1->model()->index(0, c.column));
        const std::string field = c.field;
        widgets::DBCalcEdit* all = w.RxDBCalcEditAll;
        EXPECT_EQ(spoken(all->lineEdit(), QAccessible::Name), "Current grid column calculator (" + field + ")");
        EXPECT_EQ(spoken(all->button(), QAccessible::Name),
                  "Open the calculator for the current grid column (" + field + ")");
        EXPECT_NE(spoken(all->lineEdit(), QAccessible::Description).find(field), std::string::npos);
        EXPECT_EQ(spoken(c.benchEdit->lineEdit(), QAccessible::Name), field + " calculator");
        EXPECT_EQ(spoken(c.benchEdit->button(), QAccessible::Name), "Open the calculator for " + field);
        EXPECT_NE(spoken(c.benchEdit->lineEdit(), QAccessible::Description),
                  spoken(all->lineEdit(), QAccessible::Description));
    }
}

TEST_F(ReadabilityTest, ACutRoundTripLineEndsWithTheMarkAfterAWholeWordAndKeepsTheWholeTextAtHand)
{
    TForm1& w = *window;
    w.show();
    w.RxDBGrid1->setCurrentIndex(w.RxDBGrid1->model()->index(0, 5));  // ITEMNUMERIC4
    widgets::RoundTripPanel& panel = *w.RoundTripPanel1;
    const QString whole = panel.summary();
    ASSERT_TRUE(whole.startsWith("ITEMNUMERIC4 NUMERIC(16,4): ")) << whole.toStdString();
    auto* line = panel.findChild<QLabel*>("summary");
    ASSERT_NE(line, nullptr);

    // the room the line has, as a share of the width of the whole text
    const struct {
        const char* window;
        double room;  // 0: as it opens
    } cases[] = {
        {"as it opens", 0},
        {"room for half", 0.5},
        {"room for a third", 0.33},
        {"widened again", 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        if (c.room > 0) {
            const int wanted = int(line->fontMetrics().horizontalAdvance(whole) * c.room);
            w.resize(w.width() + wanted - line->width(), w.height());
        }
        QCoreApplication::processEvents();
        const QString shown = panel.shownSummary();
        if (c.room > 0 && c.room < 1) {
            ASSERT_NE(shown.toStdString(), whole.toStdString()) << "the line must be cut to test its mark";
        }
        if (c.room > 1) {
            EXPECT_EQ(shown.toStdString(), whole.toStdString()) << "a line that fits again is shown whole";
        }
        EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
        if (shown != whole) {
            ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
            const QString kept = shown.chopped(1);
            EXPECT_TRUE(whole.startsWith(kept)) << shown.toStdString();
            EXPECT_FALSE(kept.isEmpty() || whole.at(kept.size()).isLetterOrNumber())
                << "cut mid-word: " << shown.toStdString();
            EXPECT_TRUE(line->toolTip().contains(whole)) << line->toolTip().toStdString();
        }
        EXPECT_EQ(spoken(line, QAccessible::Name), whole.toStdString());
    }
}

}  // namespace
