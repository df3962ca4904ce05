#include "widgets/grid_cell_editor.h"

#include "db/field.h"
#include "widgets/column_fit.h"
#include "widgets/db_grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace widgets {

GridCellEditor::GridCellEditor(DBGrid* grid, QWidget* parent, const QModelIndex& cell)
    : QLineEdit(parent),
      grid_(grid),
      cell_(cell)
{
    setFrame(false);
    if (const QVariant alignment = cell.data(Qt::TextAlignmentRole); alignment.isValid())
        setAlignment(alignment.value<Qt::Alignment>());
    connect(&link_, &FieldDataLink::dataChanged, this, [this](db::DataEvent cause) {
        if (link_.redisplays(cause))
            showField();
    });
    connect(this, &QLineEdit::textEdited, this, &GridCellEditor::onTextEdited);
    link_.setPendingWriter([this] {
        emit commitData(this);
        return !typing();
    });
    link_.setDataSource(grid->dataSource());
    link_.setFieldName(grid->columns().value(cell.column()).fieldName);  // shows the field
}

void GridCellEditor::showField()
{
    const db::Field* f = link_.field();
    setText(f && f->bound() && link_.active() ? QString::fromStdString(f->editText()) : QString());
}

void GridCellEditor::onTextEdited()
{
    // a row that cannot go into edit takes no typing: the editor closes
    if (!link_.startTyping(this, grid_->errorHook_))
        emit closeEditor(this, QAbstractItemDelegate::NoHint);
}

// ---------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) { }

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new GridCellEditor(grid_, parent, index);
    connect(editor, &GridCellEditor::commitData, this, &GridDelegate::commitData);
    connect(editor, &GridCellEditor::closeEditor, this, &GridDelegate::closeEditor);
    grid_->editorCreated(editor);
    return editor;
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* cell = static_cast<GridCellEditor*>(editor);
    if (!cell->typing() || !model->setData(index, cell->text()))
        return;
    cell->dropTyping();
    grid_->lastEditedField_ = grid_->model_->field(index.column());
}

bool GridDelegate::commit(GridCellEditor* editor)
{
    emit commitData(editor);
    return !editor->typing();
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<GridCellEditor*>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::KeyPress: return keyPress(editor, static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut: return focusOut(editor, static_cast<QFocusEvent*>(event));
    default: return false;
    }
}

bool GridDelegate::keyPress(GridCellEditor* editor, QKeyEvent* event)
{
    bool taken = true;
    grid_->offerKey(event, [&](QKeyEvent* key) {
        switch (key->key()) {
        case Qt::Key_Escape:
            // the model's revert gives back the row's stored values, not only this cell's
            editor->dropTyping();
            emit closeEditor(editor, RevertModelCache);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (commit(editor))
                emit closeEditor(editor, NoHint);
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Tab leaves the grid once the cell is written, as leaving the
            // cell any other way writes it; Qt's own Tab would skip the write
            if (commit(editor)) {
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                emit closeEditor(editor, back ? EditPreviousItem : EditNextItem);
            }
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // the cell is written and closed even where the view cannot
            // move; the editor has no use for the key and passes it on to the view
            if (commit(editor)) {
                emit closeEditor(editor, NoHint);
                taken = false;
            }
            return;
        default:
            if (key == event)
                taken = false;
            else
                editor->type(key);
        }
    });
    return taken;
}

bool GridDelegate::focusOut(GridCellEditor* editor, const QFocusEvent* event)
{
    // An error box or a popup gives the focus back. A click into the grid
    // moves the current cell, which writes; until then the grid hands the
    // focus back here.
    const QWidget* now = QApplication::focusWidget();
    if (!FieldDataLink::leavesEdit(event->reason()) || now == grid_ || now == grid_->viewport())
        return false;
    if (commit(editor)) {
        emit closeEditor(editor, NoHint);
        return false;
    }
    // A refused value keeps the user here, to mend it or press Escape. The
    // editor has the focus again: the focus-out would take its caret away.
    editor->deselect();
    editor->setFocus();
    return true;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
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

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // a cell cut at the column's edge shows its whole text on hover
    if (event->type() == QEvent::ToolTip && index.isValid() && cellTextCut(*grid_, index)) {
        QToolTip::showText(event->globalPos(), index.data().toString(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace widgets
