#include "widgets/rows_scroll_bar.h"

#include "widgets/grid_model.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace widgets {

RowsScrollBar::RowsScrollBar(QTableView* view, const DataGridModel* model, std::function<bool(int first)> moveWindow)
    : QScrollBar(Qt::Vertical, view),
      view_(view),
      model_(model),
      moveWindow_(std::move(moveWindow))
{
    setAccessibleName(tr("Rows"));
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->addScrollBarWidget(this, Qt::AlignTop);
    QScrollBar* own = view->verticalScrollBar();
    own->hide();
    connect(own, &QScrollBar::rangeChanged, this, [this] {
        showWindow();
        // Rows added below a view scrolled to its end: the rows line up with
        // the top again at the same scroll value, and the row header does not
        // repaint for it (its current-row mark would stand a row off)
        view_->verticalHeader()->viewport()->update();
    });
    connect(own, &QScrollBar::valueChanged, this, [this] {
        showWindow();
        followScrolledRows();
    });
    connect(model, &DataGridModel::windowChanged, this, &RowsScrollBar::showWindow);
    connect(this, &QScrollBar::valueChanged, this, &RowsScrollBar::scrollTo);
}

void RowsScrollBar::showWindow()
{
    const QScrollBar* own = view_->verticalScrollBar();
    const RowWindow& window = model_->window();
    const QSignalBlocker quiet(this);
    setRange(0, own->maximum() + window.total() - window.rows());
    setPageStep(own->pageStep());
    setSingleStep(own->singleStep());
    setValue(window.first() + own->value());
}

void RowsScrollBar::scrollTo(int top)
{
    QScrollBar* own = view_->verticalScrollBar();
    const int inWindow = top - model_->window().first();
    if (inWindow >= 0 && inWindow <= own->maximum())
        own->setValue(inWindow);
    else if (!centreOn(top))
        showWindow();  // the bar goes back to where the rows stayed
}

void RowsScrollBar::followScrolledRows()
{
    const QScrollBar* own = view_->verticalScrollBar();
    const RowWindow& window = model_->window();
    const int margin = window.rows() / 4;
    const bool moreAbove = window.first() > 0 && own->value() < margin;
    const bool moreBelow = !window.atEnd() && own->value() > own->maximum() - margin;
    if (centring_ || (!moreAbove && !moreBelow))
        return;
    // not inside the view's own scrolling, which holds on to the rows it scrolls to
    centring_ = true;
    QTimer::singleShot(0, this, [this] {
        centring_ = false;
        centreOn(model_->window().first() + view_->verticalScrollBar()->value());
    });
}

bool RowsScrollBar::centreOn(int top)
{
    QScrollBar* own = view_->verticalScrollBar();
    if (!moveWindow_(top + own->pageStep() / 2 - model_->window().rows() / 2))
        return false;
    own->setValue(top - model_->window().first());
    return true;
}

}  // namespace widgets
