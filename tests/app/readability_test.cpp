#include "window_fixture.h"

#include "widgets/cut_mark.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"
#include "widgets/round_trip_panel.h"
#include "widgets/sideways_scroll_area.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QWindow>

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

// At every size the window allows, from the one it opens at down to the
// smallest, nothing is cut or overlaps: the bench scrolls sideways when it
// is wider than the window, the button bar is whole, and the grid keeps a
// few rows. A size below the smallest is not taken.
TEST_F(ReadabilityTest, NothingIsCutOrOverlapsAtAnyAllowedSize)
{
    TForm1& w = *window;
    w.show();
    const QSize opened = w.size();
    const auto designed = [&](int pixels) { return int(pixels * w.designScale()); };
    const struct {
        const char* window;
        QSize size;
        bool fromOutside;  // as a desktop without a window manager resizes it, past the window's limits
    } cases[] = {
        {"as it opens", opened, false},
        {"at its design size", {designed(1695), designed(864)}, false},
        {"800 by 600", {800, 600}, false},
        {"640 by 480", {640, 480}, false},
        {"640 by 480 from outside", {640, 480}, true},
        {"the smallest", {1, 1}, false},
        {"taller than wide", {w.minimumWidth(), opened.height() + 200}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        if (c.fromOutside)
            w.windowHandle()->resize(c.size);
        else
            w.resize(c.size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_GE(w.width(), w.minimumWidth());
        EXPECT_GE(w.height(), w.minimumHeight());
        // a sensible smallest window: 900 by 500 at 96 pixels per inch
        EXPECT_LE(w.minimumWidth(), designed(1350));
        EXPECT_LE(w.minimumHeight(), designed(750));
        const QRect inside = w.rect();

        // the button bar: whole, in the window, none over another
        QList<QWidget*> bar = {w.BitBtnCreateDB, w.LabelA, w.RoundTripPanel1, w.BitBtnPrecisionMap, w.BitBtnClose};
        QList<QRect> places;
        for (QWidget* control : bar) {
            const QRect place(control->mapTo(&w, QPoint(0, 0)), control->size());
            EXPECT_TRUE(inside.contains(place)) << control->objectName().toStdString();
            // no parent cuts it either
            for (QWidget* p = control->parentWidget(); p && p != &w; p = p->parentWidget())
                EXPECT_TRUE(QRect(p->mapTo(&w, QPoint(0, 0)), p->size()).contains(place))
                    << control->objectName().toStdString() << " cut by " << p->objectName().toStdString();
            for (qsizetype i = 0; i < places.size(); ++i)
                EXPECT_FALSE(place.intersects(places[i]))
                    << control->objectName().toStdString() << " over " << bar[i]->objectName().toStdString();
            places << place;
        }
        // the round-trip line's arrow is clear of the mask label's text
        const QRect caption(w.LabelA->mapTo(&w, QPoint(0, 0)),
                            QSize(w.LabelA->fontMetrics().horizontalAdvance(w.LabelA->text()), w.LabelA->height()));
        EXPECT_LT(caption.right(), w.RoundTripPanel1->mapTo(&w, QPoint(0, 0)).x());

        // the bench: whole in view, or a scroll bar reaches every control of it
        const QWidget* viewport = w.Panel1->parentWidget();
        const int hidden = w.Panel1->width() - viewport->width();
        const QScrollBar* scroll = w.ScrollBench->horizontalScrollBar();
        EXPECT_GE(w.Panel1->width(), w.RxDBCalcEditAll->geometry().right());
        EXPECT_GE(w.Panel1->height(), w.RxDBCalcEditAll->geometry().bottom());
        EXPECT_EQ(w.Panel1->height(), viewport->height()) << "the bench never scrolls up and down";
        if (hidden > 0) {
            EXPECT_TRUE(scroll->isVisible());
            EXPECT_EQ(scroll->maximum(), hidden);
        } else {
            EXPECT_FALSE(scroll->isVisible());
        }
        EXPECT_TRUE(inside.contains(QRect(viewport->mapTo(&w, QPoint(0, 0)), viewport->size())));

        // the grid shows the rows it shows at its design size, the SQL panes a few lines
        const int row = w.RxDBGrid1->verticalHeader()->defaultSectionSize();
        EXPECT_GE(w.RxDBGrid1->viewport()->height(), 2 * row);
        EXPECT_GE(w.SynEditCreate->height(), designed(90));
    }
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

// A line with too little room keeps what it is for: the verdicts. It
// drops the stored text, the type and the amounts first; only when not even
// the verdicts' words fit is it cut, after a whole word and with the mark.
// The whole line stays in the tooltip and in what a screen reader reads.
TEST_F(ReadabilityTest, ANarrowRoundTripLineKeepsTheVerdictsAndTheWholeTextAtHand)
{
    TForm1& w = *window;
    w.ZQueryInvItems.edit();
    w.ZQueryInvItemsITEMDECIMAL8->setText("1234567890.123456789012");
    w.ZQueryInvItems.post();
    w.show();
    w.RxDBGrid1->setCurrentIndex(w.RxDBGrid1->model()->index(0, 2));  // ITEMDECIMAL8
    widgets::RoundTripPanel& panel = *w.RoundTripPanel1;
    const QString whole = panel.summary();
    ASSERT_TRUE(whole.startsWith("ITEMDECIMAL8 DECIMAL(22,12): field exact \u00B7 display rounded by "))
        << whole.toStdString();
    auto* line = panel.findChild<QLabel*>("summary");
    ASSERT_NE(line, nullptr);
    const QFontMetrics metrics = line->fontMetrics();
    const int verdictsWidth = metrics.horizontalAdvance("field exact \u00B7 display rounded \u00B7 edit rounded");
    const int changesWidth = metrics.horizontalAdvance("display rounded \u00B7 edit rounded");

    // the room the line has: the window at the size it is designed at,
    // else a width in pixels
    const struct {
        const char* window;
        int room;
        std::vector<const char*> shown;  // what the line must show
        bool cut;  // ends with the cut mark
    } cases[] = {
        {"at its design size", 0, {"display rounded", "edit rounded"}, false},
        {"room for the verdicts' words", verdictsWidth, {"field exact", "display rounded", "edit rounded"}, false},
        {"room for the steps that changed the value", changesWidth, {"display rounded", "edit rounded"}, false},
        {"room for a word", metrics.horizontalAdvance("display rou"), {"display"}, true},
        {"widened again", metrics.horizontalAdvance(whole) + 10, {"stored 1234567890.123456789012"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        if (c.room > 0)
            w.resize(w.width() + c.room - line->contentsRect().width(), w.height());
        else
            w.resize(int(1695 * w.designScale()), int(864 * w.designScale()));
        QCoreApplication::processEvents();
        const QString shown = panel.shownSummary();
        EXPECT_LE(metrics.horizontalAdvance(shown), line->contentsRect().width()) << shown.toStdString();
        if (c.room > metrics.horizontalAdvance(whole)) {
            EXPECT_EQ(shown.toStdString(), whole.toStdString()) << "a line that fits again is shown whole";
        }
        for (const char* part : c.shown)
            EXPECT_TRUE(shown.contains(QLatin1String(part))) << part << " in " << shown.toStdString();
        EXPECT_EQ(shown.endsWith(QStringLiteral("\u2026")), c.cut) << shown.toStdString();
        if (shown != whole) {
            EXPECT_TRUE(line->toolTip().contains(whole)) << line->toolTip().toStdString();
        }
        EXPECT_EQ(spoken(line, QAccessible::Name), whole.toStdString());
    }
}

}  // namespace
