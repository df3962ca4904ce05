#include "widgets/db_grid.h"

#include "db/query.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/grid_cell_editor.h"
#include "widgets/quick_filter_bar.h"
#include "widgets/rows_scroll_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace widgets {

namespace {

struct Keystroke {
    DBGrid::Command command;
    int key;
};

// Ctrl with each key. '-', '*' and '+' stand where the table of the
// original codes named keys that most keyboards lack.
constexpr Keystroke Keystrokes[] = {
    {DBGrid::Command::ShowFindDlg, Qt::Key_F},
    {DBGrid::Command::ShowColumnsDlg, Qt::Key_W},
    {DBGrid::Command::ShowFilterDlg, Qt::Key_T},
    {DBGrid::Command::ShowSortDlg, Qt::Key_S},
    {DBGrid::Command::ShowQuickFilter, Qt::Key_Q},
    {DBGrid::Command::HideQuickFilter, Qt::Key_H},
    {DBGrid::Command::SelectAll, Qt::Key_A},
    {DBGrid::Command::DeSelectAll, Qt::Key_Minus},
    {DBGrid::Command::InvertSelection, Qt::Key_Asterisk},
    {DBGrid::Command::OptimizeColumnsWidth, Qt::Key_Plus},
    {DBGrid::Command::CopyCellValue, Qt::Key_C},
};

// Whether the widget is, or sits in, an edit of the fields of `source`'s
// current row: the new row while there is one.
bool editsRowOf(const QWidget* widget, const DataSource* source)
{
    for (; widget && source; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (const auto* edit = qobject_cast<const DBCurrEdit*>(widget))
            return edit->dataSource() == source;
        if (const auto* edit = qobject_cast<const DBCalcEdit*>(widget))
            return edit->dataSource() == source;
    }
    return false;
}

}  // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DataGridModel(this)),
      filter_(model_),
      delegate_(new GridDelegate(this, *this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    connect(delegate_, &GridDelegate::editorOpened, this, &DBGrid::editorOpened);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    // Tab leaves the grid as it leaves any control: a keyboard user must get
    // past a grid of many cells; the arrows move between them
    setTabKeyNavigation(false);
    setSortingEnabled(false);  // titles are not buttons: the sort dialog sorts
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance("WW"));
    setSelectedColor(palette().color(QPalette::Active, QPalette::Highlight));
    rowsBar_ = new RowsScrollBar(this, model_, [this](int first) { return moveWindowTo(first); });

    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::syncCurrentFromDataSet);
    connect(model_, &DataGridModel::currentRowChanged, this, &DBGrid::syncCurrentFromDataSet);
    // Number columns fit their widest text again whenever what the cells
    // show changes: the model's notices to its views say exactly when.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitter_.fitColumns(); });
    // a moved window is no more measured again than rows scrolled into view are
    connect(model_, &DataGridModel::windowMoved, this, [this](int rows) { fitter_.rowsShifted(rows); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                fitter_.dataChanged(topLeft, bottomRight);
            });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitter_.rowsInserted(first, last); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        followingRemoval_ = false;
        fitter_.rowsRemoved(first, last);
    });
    connect(model_, &DataGridModel::refused, this, [this](const QModelIndex&, const QString& why) { showError(why); });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    // the quick filter boxes stay under their columns
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::updateGeometries);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DBGrid::updateGeometries);
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, &DBGrid::updateGeometries);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DBGrid::updateGeometries);
}

DBGrid::~DBGrid() { disconnect(qApp, nullptr, this, nullptr); }

void DBGrid::setDataSource(DataSource* source)
{
    model_->setDataSource(source);
    rebuildQuickFilter();
}

DataSource* DBGrid::dataSource() const { return model_->dataSource(); }

db::Query* DBGrid::dataSet() const { return model_->dataSet(); }

void DBGrid::setColumns(const QVector<GridColumn>& columns, double scale)
{
    lastColumn_ = -1;
    QVector<int> widths;
    for (const GridColumn& column : columns)
        widths << qRound(column.designWidth * scale);
    fitter_.setMinimumWidths(widths);
    model_->setColumns(columns);
    for (int c = 0; c < widths.size(); ++c)
        setColumnWidth(c, widths[c]);
    fitter_.fitColumns();
    rebuildQuickFilter();
    syncCurrentFromDataSet();
}

const QVector<GridColumn>& DBGrid::columns() const { return model_->columns(); }

int DBGrid::currentColumn() const { return currentIndex().isValid() ? currentIndex().column() : lastColumn_; }

db::Field* DBGrid::selectedField() const { return currentColumn() >= 0 ? model_->field(currentColumn()) : nullptr; }

// The query itself orders and filters, so a view row is a query row
// offset by the window's start.
int DBGrid::dataSetRow(int viewRow) const { return model_->queryRow(viewRow); }

int DBGrid::viewRow(int dataSetRow) const { return model_->columnCount() == 0 ? -1 : model_->modelRow(dataSetRow); }

void DBGrid::setWindowRows(int rows) { model_->setWindowRows(rows); }

// ---------------------------------------------------------------- in-place editor

QLineEdit* DBGrid::inplaceEditor() const { return editor_; }

QString DBGrid::inplaceEditorText() const
{
    if (editor_)
        return editor_->text();
    const db::Field* f = selectedField();
    return f && f->bound() ? QString::fromStdString(f->editText()) : QString();
}

int DBGrid::inplaceSelStart() const
{
    if (editor_)
        return editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
    return 0;
}

int DBGrid::inplaceSelLength() const
{
    if (editor_)
        return int(editor_->selectedText().size());
    return int(inplaceEditorText().size());
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // only the query's current row can be edited
    if (index.isValid() && trigger != NoEditTriggers && (trigger & editTriggers())) {
        const int row = dataSetRow(index.row());
        if (db::Query* query = dataSet(); query && row != query->currentRow())
            return false;
    }
    // the key that opens the editor went to the keyPress handlers already:
    // it goes straight into the editor, without a second offer
    if (trigger != AnyKeyPressed || !event || event->type() != QEvent::KeyPress)
        return QTableView::edit(index, trigger, event);
    if (!QTableView::edit(index, trigger, nullptr))
        return false;
    if (editor_)
        editor_->type(static_cast<QKeyEvent*>(event));
    return true;
}

void DBGrid::editorOpened(GridCellEditor* editor)
{
    editor_ = editor;
    editor->setAccessibleName(
        tr("%1 cell editor").arg(model()->headerData(editor->cell().column(), Qt::Horizontal).toString()));
    editor->setAccessibleDescription(tr("The current cell as text; leaving the cell writes it to the row"));
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == editor_)
        editor_ = nullptr;
    // Tab leaves the grid as it leaves any control: the next item is the
    // window's next control, not the next cell
    const bool leaves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, leaves ? QAbstractItemDelegate::NoHint : hint);
    if (leaves)
        QWidget::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

bool DBGrid::leaveByTab(const QKeyEvent* key)
{
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // the widget's own chain: the item view's would walk the cells
    QWidget::focusNextPrevChild(!back);
    return true;
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    // The query has removed the row already and chosen its current row:
    // the cell Qt moves the view to meanwhile is no choice of the user's.
    // The query's row is shown once the model has the rows (see the constructor).
    followingRemoval_ = true;
    // The row under the editor goes (a new row cancelled by the window's
    // key, say): its typing goes with it. Closed here, the editor hands the
    // focus to the grid; hidden by the view, it would pass the focus on to
    // the next control and write the typing into a new row of its own.
    if (editor_ && editor_->cell().row() >= first && editor_->cell().row() <= last)
        delegate_->discard(editor_);
    QTableView::rowsAboutToBeRemoved(parent, first, last);
}

void DBGrid::reset()
{
    // The view lets go of its editor without closing it: the typing, on a
    // row read again or gone, goes with it.
    if (editor_) {
        editor_->dropTyping();
        editor_ = nullptr;
    }
    QTableView::reset();
}

void DBGrid::focusInEvent(QFocusEvent* event)
{
    // While the editor is open it keeps the focus: a click beside it, or on
    // a cell the refused value cannot leave for, must not strand the typing.
    if (editor_ && state() == EditingState) {
        editor_->setFocus();
        return;
    }
    QTableView::focusInEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    // A click beside every cell moves nowhere, so nothing else would write
    // the typing: it is written and the editor closed, as leaving the grid does.
    if (editor_ && !indexAt(event->position().toPoint()).isValid()) {
        delegate_->finish(editor_);
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::showError(const QString& message) { reportError(this, errorHook_, message); }

// ---------------------------------------------------------------- current cell and row

void DBGrid::setCurrentQuietly(const QModelIndex& index)
{
    QScopedValueRollback guard(syncing_, true);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void DBGrid::syncCurrentFromDataSet()
{
    db::Query* query = dataSet();
    if (!query || !query->active() || model_->columnCount() == 0)
        return;
    const int row = viewRow(query->currentRow());
    if (row < 0)
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        while (column < model_->columnCount() && isColumnHidden(column))
            ++column;
    }
    const QModelIndex target = model_->index(row, column);
    if (target != currentIndex()) {
        // rows just added or a window just moved: the scroll range must know them before the view scrolls to the row
        executeDelayedItemsLayout();
        setCurrentQuietly(target);
    }
    checkColumnEntered();
}

bool DBGrid::moveWindowTo(int first)
{
    first = model_->window().clampedFirst(first);
    if (editor_) {
        const int row = model_->queryRow(editor_->cell().row());
        // the editor's row leaves the view: its typing goes to the row first, as leaving the cell does
        if ((row < first || row >= first + model_->rowCount()) && !delegate_->finish(editor_))
            return false;
    }
    model_->moveWindow(first);
    restoreCurrentCell();
    return true;
}

bool DBGrid::showDataSetRow(int row) { return viewRow(row) >= 0 || moveWindowTo(row - model_->rowCount() / 2); }

void DBGrid::restoreCurrentCell()
{
    if (currentIndex().isValid())
        return;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    syncCurrentFromDataSet();
    setAutoScroll(scrolls);
}

void DBGrid::checkColumnEntered()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() == lastColumn_)
        return;
    lastColumn_ = current.column();
    emit colEnter();
}

void DBGrid::moveDataSetTo(int row)
{
    db::Query* query = dataSet();
    const int target = dataSetRow(row);
    if (!query || !query->active() || target < 0 || target == query->currentRow())
        return;
    try {
        query->setRecNo(target + 1);
    } catch (const std::exception& e) {
        // the row being left keeps its changes and its edit state
        reportFailure(this, errorHook_, e, model_->lastEditedField());
        syncCurrentFromDataSet();
    }
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (syncing_ || followingRemoval_) {
        QTableView::currentChanged(current, previous);
        return;
    }
    // the cell being left writes its editor first; a refused value keeps
    // the user there, else the view closes the editor as it leaves the cell
    if (editor_ && previous.isValid() && QModelIndex(editor_->cell()) == previous && !delegate_->commit(editor_)) {
        setCurrentQuietly(previous);
        return;
    }
    QTableView::currentChanged(current, previous);
    if (current.isValid() && (!previous.isValid() || current.row() != previous.row()))
        moveDataSetTo(current.row());
    checkColumnEntered();
}

void DBGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    // a box or the calculator opened over the window has the focus for a
    // while only: it comes back, and the calculator's result goes into the row
    if (!wasInside || isInside || !now || now->window() != window())
        return;
    // A new row the user never typed into does not outlive the visit. An
    // edit of the same row's fields is no leaving: it shows the new row's
    // empty field, and what the user types there belongs to the new row.
    db::Query* query = dataSet();
    if (query && query->state() == db::DataSetState::Insert && !query->modified() && !(editor_ && editor_->typing())
        && !editsRowOf(now, dataSource()))
        query->cancel();
}

// ---------------------------------------------------------------- keys

QKeySequence DBGrid::shortcut(Command command)
{
    for (const auto& k : Keystrokes)
        if (k.command == command)
            return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(k.key)));
    return {};
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad do not matter: Ctrl+* and Ctrl++ need Shift on many layouts
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // the true last row, not the last one of the window or of the rows counted so far
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End) {
        if (db::Query* query = dataSet(); query && query->active()) {
            try {
                dataSource()->goToLastRow();
            } catch (const std::exception& e) {
                reportFailure(this, errorHook_, e, model_->lastEditedField());
            }
        }
        return;
    }
    // the view's key goes to the first row of its window: the window goes there first
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Home) {
        if (moveWindowTo(0) && currentColumn() >= 0)
            setCurrentIndex(model_->index(0, currentColumn()));
        return;
    }
    // the others move from the current row, which may have been scrolled out of the window
    if (!currentIndex().isValid())
        if (db::Query* query = dataSet(); query && query->active() && showDataSetRow(query->currentRow()))
            syncCurrentFromDataSet();
    // Ctrl+Tab is the way out of a control that types Tab; Qt leaves it to the control
    if ((event->modifiers() & Qt::ControlModifier) && leaveByTab(event))
        return;
    if (modifiers == Qt::ControlModifier) {
        for (const auto& k : Keystrokes)
            if (event->key() == k.key) {
                runCommand(k.command);
                return;
            }
        if (event->key() == Qt::Key_Delete) {
            deleteRecord();
            return;
        }
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Insert) {
        insertRecord();
        return;
    }
    offerKey(event, [this](QKeyEvent* key) {
        if (key->key() == Qt::Key_Escape) {
            model_->revert();
            return;
        }
        QTableView::keyPressEvent(key);
    });
}

void DBGrid::offerKey(QKeyEvent* event, const std::function<void(QKeyEvent*)>& apply)
{
    const bool moves = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    const QChar typed = moves ? QChar() : typedCharacter(*event);
    if (typed.isNull()) {
        apply(event);
        return;
    }
    QChar key = typed;
    emit keyPress(key);
    if (key.isNull())
        return;
    if (key == typed || !key.isPrint()) {
        apply(event);
        return;
    }
    QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(key));
    apply(&replaced);
}

void DBGrid::runCommand(Command command)
{
    switch (command) {
    case Command::ShowFindDlg: showFindDialog(*this, dialogHooks_); break;
    case Command::ShowColumnsDlg: showColumnsDialog(*this, dialogHooks_); break;
    case Command::ShowFilterDlg: showFilterDialog(*this, dialogHooks_); break;
    case Command::ShowSortDlg: showSortDialog(*this, dialogHooks_); break;
    case Command::ShowQuickFilter: setQuickFilterVisible(true); break;
    case Command::HideQuickFilter: setQuickFilterVisible(false); break;
    case Command::SelectAll: selectAll(); break;
    case Command::DeSelectAll: clearSelection(); break;
    case Command::InvertSelection: invertSelection(); break;
    case Command::OptimizeColumnsWidth: optimizeColumnWidths(); break;
    case Command::CopyCellValue: copyCellValue(); break;
    }
}

// ---------------------------------------------------------------- records

void DBGrid::insertRecord()
{
    db::Query* query = dataSet();
    if (!query || !query->active())
        return;
    try {
        query->insert();
    } catch (const std::exception& e) {
        reportFailure(this, errorHook_, e, model_->lastEditedField());
    }
}

bool DBGrid::deleteRecord()
{
    db::Query* query = dataSet();
    if (!query || !query->active() || query->isEmpty())
        return false;
    if (!askConfirmation(this, confirmHook_, tr("Delete record?")))
        return false;
    try {
        query->deleteRecord();
    } catch (const std::exception& e) {
        reportFailure(this, errorHook_, e);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- commands

bool DBGrid::findNext(const QString& text, int column)
{
    db::Query* query = dataSet();
    const db::Field* f = model_->field(column);
    if (!query || !query->active() || !f || !f->bound() || query->isEmpty())
        return false;
    const int start = query->currentRow();
    const int found = query->findRow(
        [&](const std::byte* row) {
            return QString::fromStdString(f->displayTextIn(row)).contains(text, Qt::CaseInsensitive);
        },
        start);
    if (found < 0 || !showDataSetRow(found))
        return false;
    setCurrentIndex(model_->index(viewRow(found), column));
    return true;
}

void DBGrid::sortBy(int column, Qt::SortOrder order)
{
    db::Query* query = dataSet();
    const db::Field* f = column >= 0 ? model_->field(column) : nullptr;
    if (!query || !query->active())
        return;
    try {
        query->setOrder(f, order == Qt::DescendingOrder);
    } catch (const std::exception& e) {
        reportFailure(this, errorHook_, e);
        return;
    }
    sortColumn_ = f ? column : -1;
    sortOrder_ = order;
    syncCurrentFromDataSet();
}

int DBGrid::sortedColumn() const { return sortColumn_; }

void DBGrid::setFilter(const QVector<FilterCondition>& conditions)
{
    filter_.setConditions(conditions);
    applyFilter();
}

const QVector<FilterCondition>& DBGrid::filter() const { return filter_.conditions(); }

void DBGrid::applyFilter()
{
    db::Query* query = dataSet();
    if (!query || !query->active())
        return;
    try {
        if (filter_.empty())
            query->setFilter(nullptr);
        else
            // the query may outlive the grid: then every row passes
            query->setFilter(
                [grid = QPointer<DBGrid>(this)](const std::byte* row) { return !grid || grid->filter_.accepts(row); });
    } catch (const std::exception& e) {
        reportFailure(this, errorHook_, e);
        return;
    }
    syncCurrentFromDataSet();
}

void DBGrid::copyCellValue()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        QGuiApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
}

void DBGrid::invertSelection()
{
    if (model_->rowCount() == 0 || model_->columnCount() == 0)
        return;
    const QItemSelection all(model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void DBGrid::optimizeColumnWidths() { resizeColumnsToContents(); }

// ---------------------------------------------------------------- quick filter row

void DBGrid::rebuildQuickFilter()
{
    const bool visible = quickFilterVisible();
    delete quickFilter_;
    quickFilter_ = nullptr;
    if (filter_.hasQuickFilter()) {
        filter_.clearQuickFilter();
        applyFilter();
    }
    if (visible)
        setQuickFilterVisible(true);
}

void DBGrid::setQuickFilterVisible(bool visible)
{
    if (visible == quickFilterVisible())
        return;
    if (!visible) {
        quickFilter_->hide();
        quickFilter_->clear();
        filter_.clearQuickFilter();
        applyFilter();
        updateGeometries();
        return;
    }
    if (!quickFilter_) {
        quickFilter_ = new QuickFilterBar(model_->columnCount(), this);
        connect(quickFilter_, &QuickFilterBar::textChanged, this, [this](int column, const QString& text) {
            filter_.setQuickFilter(column, text);
            applyFilter();
        });
    }
    quickFilter_->show();
    updateGeometries();
}

bool DBGrid::quickFilterVisible() const { return quickFilter_ && !quickFilter_->isHidden(); }

void DBGrid::setQuickFilterText(int column, const QString& text)
{
    if (QComboBox* box = quickFilterBox(column))
        box->setCurrentText(text);
}

QComboBox* DBGrid::quickFilterBox(int column) const { return quickFilter_ ? quickFilter_->box(column) : nullptr; }

void DBGrid::updateGeometries()
{
    if (placingQuickFilter_)
        return;
    QScopedValueRollback guard(placingQuickFilter_, true);
    QTableView::updateGeometries();
    if (rowsBar_)  // the view lays itself out before the constructor made it
        rowsBar_->showWindow();
    if (!quickFilterVisible())
        return;
    // the titles move up to make room for the filter row under them
    const int height = quickFilter_->rowHeight();
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), horizontalHeader()->height() + height, margins.right(), margins.bottom());
    const QRect area = viewport()->geometry();
    horizontalHeader()->setGeometry(area.left(), area.top() - height - horizontalHeader()->height(), area.width(),
                                    horizontalHeader()->height());
    quickFilter_->placeOver(*this, area);
}

// ---------------------------------------------------------------- colours

void DBGrid::setFocusColor(const QColor& color)
{
    focusColor_ = color;
    viewport()->update();
}

void DBGrid::setSelectedColor(const QColor& color)
{
    selectedColor_ = color;
    // the selection shows the same when the grid has no focus
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Highlight, color);
    p.setColor(QPalette::Inactive, QPalette::Highlight, color);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

}  // namespace widgets
