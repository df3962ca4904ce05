// The grid's window of rows (see DataGridModel) and the scroll bar over
// every row of the query, which stands where the view's own one would.

#include "widgets/db_grid.h"
#include "widgets/grid_cell_editor.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace widgets {

// The view's own scroll bar covers the window of rows, this one every row:
// it stands where the view's would, which goes on scrolling the window
// unseen (wheel, keys, the current cell kept in view).
void DBGrid::setUpRowsScrollBar()
{
    setVerticalScrollMode(ScrollPerItem);
    rowsBar_ = new QScrollBar(Qt::Vertical, this);
    rowsBar_->setAccessibleName(tr("Rows"));
    addScrollBarWidget(rowsBar_, Qt::AlignTop);
    verticalScrollBar()->hide();
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        showWindowOnRowsBar();
        // Rows added below a view scrolled to its end: the rows line up with
        // the top again at the same scroll value, and the row header does not
        // repaint for it (its current-row mark would stand a row off)
        verticalHeader()->viewport()->update();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        showWindowOnRowsBar();
        followScrolledRows();
    });
    connect(model_, &DataGridModel::windowChanged, this, &DBGrid::showWindowOnRowsBar);
    connect(rowsBar_, &QScrollBar::valueChanged, this, &DBGrid::scrollToTableRow);
}

bool DBGrid::moveWindowTo(int first)
{
    first = model_->clampedFirst(first);
    if (editor_) {
        const int row = model_->queryRow(editor_->cell().row());
        // the editor's row leaves the view: its typing goes to the row first, as leaving the cell does
        if (row < first || row >= first + model_->rowCount()) {
            if (!commitEditor())
                return false;
            closeEditor(editor_, QAbstractItemDelegate::NoHint);
        }
    }
    model_->moveWindow(first);
    restoreCurrentCell();
    return true;
}

bool DBGrid::showDataSetRow(int row) { return viewRow(row) >= 0 || moveWindowTo(row - model_->rowCount() / 2); }

void DBGrid::showWindowOnRowsBar()
{
    if (!rowsBar_)
        return;  // the view lays itself out before the grid's constructor made it
    const QScrollBar* view = verticalScrollBar();
    const QSignalBlocker quiet(rowsBar_);
    rowsBar_->setRange(0, view->maximum() + model_->totalRows() - model_->rowCount());
    rowsBar_->setPageStep(view->pageStep());
    rowsBar_->setSingleStep(view->singleStep());
    rowsBar_->setValue(model_->firstRow() + view->value());
}

void DBGrid::scrollToTableRow(int top)
{
    QScrollBar* view = verticalScrollBar();
    const int inWindow = top - model_->firstRow();
    if (inWindow >= 0 && inWindow <= view->maximum())
        view->setValue(inWindow);
    else if (!centreWindowOn(top))
        showWindowOnRowsBar();  // the bar goes back to where the rows stayed
}

void DBGrid::followScrolledRows()
{
    const QScrollBar* view = verticalScrollBar();
    const int margin = model_->rowCount() / 4;
    const bool moreAbove = model_->firstRow() > 0 && view->value() < margin;
    const bool moreBelow
        = model_->firstRow() + model_->rowCount() < model_->totalRows() && view->value() > view->maximum() - margin;
    if (centring_ || (!moreAbove && !moreBelow))
        return;
    // not inside the view's own scrolling, which holds on to the rows it scrolls to
    centring_ = true;
    QTimer::singleShot(0, this, [this] {
        centring_ = false;
        centreWindowOn(model_->firstRow() + verticalScrollBar()->value());
    });
}

bool DBGrid::centreWindowOn(int top)
{
    QScrollBar* view = verticalScrollBar();
    if (!moveWindowTo(top + view->pageStep() / 2 - model_->rowCount() / 2))
        return false;
    view->setValue(top - model_->firstRow());
    return true;
}

void DBGrid::restoreCurrentCell()
{
    if (currentIndex().isValid())
        return;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    syncCurrentFromDataSet();
    setAutoScroll(scrolls);
}

}  // namespace widgets
