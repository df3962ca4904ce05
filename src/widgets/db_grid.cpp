#include "widgets/db_grid.h"

#include "db/query.h"
#include "widgets/column_fit.h"
#include "widgets/db_calc_edit.h"
#include "widgets/grid_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace widgets {

// Makes the grid's line editors, paints the focus and selection colours,
// and hands the editor's events to the grid before its own handling.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        if (alignment.isValid())
            editor->setAlignment(alignment.value<Qt::Alignment>());
        grid_->editorCreated(editor, index);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // the view repeats this on every change of the cell: the typing stays
        if (editor->property("loaded").toBool())
            return;
        editor->setProperty("loaded", true);
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override
    {
        grid_->commitFromDelegate();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (index == grid_->currentIndex() && grid_->hasFocus()) {
            opt.state &= ~QStyle::State_Selected;
            opt.backgroundBrush = grid_->focusColor();
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // a cell cut at the column's edge shows its whole text on hover
        if (event->type() == QEvent::ToolTip && index.isValid() && cellTextCut(*grid_, index)) {
            QToolTip::showText(event->globalPos(), index.data().toString(), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (grid_->editorEvent(event))
            return true;
        // an error box takes the focus for a moment: the editor must survive it
        if (event->type() == QEvent::FocusOut && grid_->reportingError_)
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    DBGrid* grid_;
};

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

}  // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), model_(new DataGridModel(this)), filter_(model_), delegate_(new GridDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setTabKeyNavigation(true);
    setSortingEnabled(false);  // titles are not buttons: the sort dialog sorts
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance("WW"));
    setSelectedColor(palette().color(QPalette::Active, QPalette::Highlight));

    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::syncCurrentFromDataSet);
    connect(model_, &DataGridModel::currentRowChanged, this, &DBGrid::syncCurrentFromDataSet);
    connect(model_, &DataGridModel::shownTextChanged, this, &DBGrid::fitColumns);
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    // the quick filter boxes stay under their columns
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::updateGeometries);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DBGrid::updateGeometries);
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, &DBGrid::updateGeometries);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DBGrid::updateGeometries);
}

DBGrid::~DBGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
}

void DBGrid::setDataSource(DataSource* source)
{
    model_->setDataSource(source);
    rebuildQuickFilter();
    fitColumns(-1);
}

DataSource* DBGrid::dataSource() const
{
    return model_->dataSource();
}

db::Query* DBGrid::dataSet() const
{
    return model_->dataSet();
}

void DBGrid::setColumns(const QVector<GridColumn>& columns, double scale)
{
    lastColumn_ = -1;
    model_->setColumns(columns);
    designWidths_.clear();
    for (int c = 0; c < columns.size(); ++c) {
        designWidths_ << qRound(columns[c].designWidth * scale);
        setColumnWidth(c, designWidths_.back());
    }
    fitColumns(-1);
    rebuildQuickFilter();
    syncCurrentFromDataSet();
}

const QVector<GridColumn>& DBGrid::columns() const
{
    return model_->columns();
}

db::Field* DBGrid::selectedField() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->field(current.column()) : nullptr;
}

// The query itself orders and filters, so a view row is the query's row.
int DBGrid::dataSetRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < model_->rowCount() ? viewRow : -1;
}

int DBGrid::viewRow(int dataSetRow) const
{
    if (dataSetRow < 0 || dataSetRow >= model_->rowCount() || model_->columnCount() == 0)
        return -1;
    return dataSetRow;
}

// ---------------------------------------------------------------- in-place editor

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
    return QTableView::edit(index, trigger, event);
}

void DBGrid::editorCreated(QLineEdit* editor, const QModelIndex& index)
{
    editor_ = editor;
    editorIndex_ = index;
    editorModified_ = false;
    connect(editor, &QLineEdit::textEdited, this, &DBGrid::beginRowEdit);
}

void DBGrid::beginRowEdit()
{
    if (editorModified_)
        return;
    editorModified_ = true;
    db::Query* query = dataSet();
    if (!query || query->state() != db::DataSetState::Browse)
        return;
    try {
        query->edit();
    } catch (const std::exception& e) {
        showError(messageNamingField(model_->field(editorIndex_.column()), e.what()));
        closeEditorQuietly();
    }
}

bool DBGrid::commitEditor()
{
    if (!editor_ || !editorModified_)
        return true;
    db::Query* query = dataSet();
    db::Field* f = model_->field(editorIndex_.column());
    if (!query || !f)
        return true;
    try {
        query->edit();
        f->setText(editor_->text().toStdString());
        lastEditedField_ = f;
    } catch (const std::exception& e) {
        showError(messageNamingField(f, e.what()));
        return false;
    }
    editorModified_ = false;
    return true;
}

void DBGrid::commitFromDelegate()
{
    // the view closes the editor after this whatever happens: when the field
    // refuses the text, open it again with the user's text
    if (reportingError_ || !editor_ || !editorModified_)
        return;
    const QString text = editor_->text();
    const QPersistentModelIndex index = editorIndex_;
    if (commitEditor())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, text, index] {
            if (!index.isValid() || editor_)
                return;
            setCurrentQuietly(index);
            QTableView::edit(index, AllEditTriggers, nullptr);
            if (editor_) {
                editor_->setText(text);
                editorModified_ = true;
            }
        },
        Qt::QueuedConnection);
}

void DBGrid::closeEditorQuietly()
{
    if (QLineEdit* editor = editor_) {
        editor_ = nullptr;
        editorModified_ = false;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DBGrid::showError(const QString& message)
{
    QScopedValueRollback guard(reportingError_, true);
    reportError(this, errorHook_, message);
}

bool DBGrid::editorEvent(QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !editor_)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key = typedCharacter(*keyEvent);
    if (keyEvent != forwardedKey_ && !key.isNull() && key != QChar(9)) {
        const QChar typed = key;
        emit keyPress(key);
        if (key.isNull())
            return true;
        if (key != typed && key.unicode() >= 32) {
            QKeyEvent changed(QEvent::KeyPress, 0, keyEvent->modifiers(), QString(key));
            QScopedValueRollback<const QKeyEvent*> guard(forwardedKey_, &changed);
            QCoreApplication::sendEvent(editor_, &changed);
            return true;
        }
    }
    switch (keyEvent->key()) {
    case Qt::Key_Escape: {
        closeEditorQuietly();
        if (db::Query* query = dataSet())
            query->cancel();
        setFocus();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (commitEditor()) {
            closeEditorQuietly();
            setFocus();
        }
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!commitEditor())
            return true;
        closeEditorQuietly();
        setFocus();
        const bool back = keyEvent->key() == Qt::Key_Backtab || (keyEvent->modifiers() & Qt::ShiftModifier);
        const QModelIndex next = moveCursor(back ? MovePrevious : MoveNext, keyEvent->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!commitEditor())
            return true;
        closeEditorQuietly();
        setFocus();
        QTableView::keyPressEvent(keyEvent);
        return true;
    default:
        return false;
    }
}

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
    if (target != currentIndex())
        setCurrentQuietly(target);
    checkColumnEntered();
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
        showError(messageNamingField(lastEditedField_, e.what()));
        syncCurrentFromDataSet();
    }
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (syncing_) {
        QTableView::currentChanged(current, previous);
        return;
    }
    if (editor_ && previous.isValid() && QModelIndex(editorIndex_) == previous) {
        if (!commitEditor()) {
            setCurrentQuietly(previous);
            return;
        }
        closeEditorQuietly();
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
    if (!wasInside || isInside || !now)
        return;
    // a new row the user never typed into does not outlive the visit
    db::Query* query = dataSet();
    if (query && query->state() == db::DataSetState::Insert && !query->modified() && !editorModified_)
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
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End)
        if (db::Query* query = dataSet(); query && query->active() && query->keysPending()) {
            try {
                query->readAllKeys();  // the true last row, not the last one counted so far
            } catch (const std::exception& e) {
                showError(QString::fromUtf8(e.what()));
                return;
            }
        }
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
    QChar key = typedCharacter(*event);
    if (!key.isNull() && key != QChar(9) && event != forwardedKey_) {
        const QChar typed = key;
        emit keyPress(key);
        if (key.isNull())
            return;
        if (key == QChar(27)) {
            if (db::Query* query = dataSet())
                query->cancel();
            return;
        }
        if (key != typed && key.unicode() >= 32) {
            QKeyEvent changed(QEvent::KeyPress, 0, event->modifiers(), QString(key));
            QScopedValueRollback<const QKeyEvent*> guard(forwardedKey_, &changed);
            QTableView::keyPressEvent(&changed);
            return;
        }
        QScopedValueRollback<const QKeyEvent*> guard(forwardedKey_, event);
        QTableView::keyPressEvent(event);
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::runCommand(Command command)
{
    switch (command) {
    case Command::ShowFindDlg: showFindDialog(); break;
    case Command::ShowColumnsDlg: showColumnsDialog(); break;
    case Command::ShowFilterDlg: showFilterDialog(); break;
    case Command::ShowSortDlg: showSortDialog(); break;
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
        showError(messageNamingField(lastEditedField_, e.what()));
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
        showError(qs(e.what()));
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
    const int start = currentIndex().isValid() ? currentIndex().row() : -1;
    const int found = query->findRow(
        [&](const std::byte* row) {
            return QString::fromStdString(f->displayTextIn(row)).contains(text, Qt::CaseInsensitive);
        },
        start);
    if (found < 0)
        return false;
    setCurrentIndex(model_->index(found, column));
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
        showError(qs(e.what()));
        return;
    }
    sortColumn_ = f ? column : -1;
    sortOrder_ = order;
    syncCurrentFromDataSet();
}

int DBGrid::sortedColumn() const
{
    return sortColumn_;
}

void DBGrid::setFilter(const QVector<FilterCondition>& conditions)
{
    filter_.setConditions(conditions);
    applyFilter();
}

const QVector<FilterCondition>& DBGrid::filter() const
{
    return filter_.conditions();
}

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
            query->setFilter([grid = QPointer<DBGrid>(this)](const std::byte* row) {
                return !grid || grid->filter_.accepts(row);
            });
    } catch (const std::exception& e) {
        showError(qs(e.what()));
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

void DBGrid::fitColumns(int column)
{
    for (int c = 0; c < designWidths_.size(); ++c)
        if (column < 0 || c == column)
            fitNumberColumn(*this, c, designWidths_[c]);
}

void DBGrid::optimizeColumnWidths()
{
    resizeColumnsToContents();
}

void DBGrid::showFindDialog()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    QString text;
    const QString title = model_->columns().value(current.column()).title;
    const bool ok = findHook_ ? findHook_(text) : runFindDialog(this, title, text);
    if (ok && !text.isEmpty())
        findNext(text, current.column());
}

void DBGrid::showColumnsDialog()
{
    QStringList titles;
    QVector<bool> visible;
    for (int c = 0; c < model_->columnCount(); ++c) {
        titles << model_->columns()[c].title;
        visible << !isColumnHidden(c);
    }
    const bool ok = columnsHook_ ? columnsHook_(visible) : runColumnsDialog(this, titles, visible);
    if (!ok)
        return;
    for (int c = 0; c < visible.size() && c < model_->columnCount(); ++c)
        setColumnHidden(c, !visible[c]);
}

void DBGrid::showFilterDialog()
{
    QStringList titles;
    for (const auto& column : model_->columns())
        titles << column.title;
    QVector<FilterCondition> conditions = filter_.conditions();
    const bool ok = filterHook_ ? filterHook_(conditions) : runFilterDialog(this, titles, conditions);
    if (ok)
        setFilter(conditions);
}

void DBGrid::showSortDialog()
{
    QStringList titles;
    for (const auto& column : model_->columns())
        titles << column.title;
    int column = sortColumn_;
    Qt::SortOrder order = sortOrder_;
    const bool ok = sortHook_ ? sortHook_(column, order) : runSortDialog(this, titles, column, order);
    if (ok)
        sortBy(column, order);
}

// ---------------------------------------------------------------- quick filter row

void DBGrid::rebuildQuickFilter()
{
    const bool visible = quickFilterVisible();
    delete quickFilterBar_;
    quickFilterBar_ = nullptr;
    quickFilterBoxes_.clear();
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
        quickFilterBar_->hide();
        {
            const QSignalBlocker quiet(this);
            for (auto* box : quickFilterBoxes_) {
                const QSignalBlocker boxQuiet(box);
                box->setCurrentText(QString());
            }
        }
        filter_.clearQuickFilter();
        applyFilter();
        updateGeometries();
        return;
    }
    if (!quickFilterBar_) {
        quickFilterBar_ = new QWidget(this);
        quickFilterBar_->setObjectName("quickFilter");
        for (int c = 0; c < model_->columnCount(); ++c) {
            auto* box = new QComboBox(quickFilterBar_);
            box->setEditable(true);
            box->addItems({QString(), GridFilter::allValues(), GridFilter::emptyValue(),
                           GridFilter::notEmptyValue()});
            box->setCurrentIndex(0);
            connect(box, &QComboBox::currentTextChanged, this, [this, c](const QString& text) {
                filter_.setQuickFilter(c, text);
                applyFilter();
            });
            quickFilterBoxes_ << box;
        }
    }
    quickFilterBar_->show();
    updateGeometries();
}

bool DBGrid::quickFilterVisible() const
{
    return quickFilterBar_ && !quickFilterBar_->isHidden();
}

void DBGrid::setQuickFilterText(int column, const QString& text)
{
    if (QComboBox* box = quickFilterBox(column))
        box->setCurrentText(text);
}

QComboBox* DBGrid::quickFilterBox(int column) const
{
    return column >= 0 && column < quickFilterBoxes_.size() ? quickFilterBoxes_[column] : nullptr;
}

void DBGrid::updateGeometries()
{
    // a nested call comes from the margins set below
    if (geometryGuard_)
        return;
    QScopedValueRollback guard(geometryGuard_, true);
    QTableView::updateGeometries();
    if (!quickFilterVisible())
        return;
    const int height = quickFilterBoxes_.isEmpty() ? 0 : quickFilterBoxes_.front()->sizeHint().height();
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), horizontalHeader()->height() + height, margins.right(), margins.bottom());
    const QRect area = viewport()->geometry();
    horizontalHeader()->setGeometry(area.left(), area.top() - height - horizontalHeader()->height(), area.width(),
                                    horizontalHeader()->height());
    quickFilterBar_->setGeometry(area.left(), area.top() - height, area.width(), height);
    for (int c = 0; c < quickFilterBoxes_.size(); ++c) {
        QComboBox* box = quickFilterBoxes_[c];
        box->setVisible(!isColumnHidden(c));
        box->setGeometry(columnViewportPosition(c), 0, columnWidth(c), height);
    }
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
