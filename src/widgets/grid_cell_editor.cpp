#include "widgets/grid_cell_editor.h"

#include "widgets/column_fit.h"
#include "widgets/data_source.h"
#include "widgets/db_grid.h"
#include "widgets/grid_model.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace widgets {

GridCellEditor::GridCellEditor(QWidget* parent, QAbstractItemModel* model, const QModelIndex& cell)
    : QLineEdit(parent),
      model_(model),
      cell_(cell)
{
    setFrame(false);
    if (const QVariant alignment = cell.data(Qt::TextAlignmentRole); alignment.isValid())
        setAlignment(alignment.value<Qt::Alignment>());
    // a row that cannot go into edit takes no typing: the editor closes
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!model_->setData(cell_, true, DataGridModel::TypingRole))
            emit closeEditor(this, QAbstractItemDelegate::NoHint);
    });
    if (auto* grid = qobject_cast<DataGridModel*>(model))
        connect(grid, &DataGridModel::typingWanted, this, [this](const QModelIndex& typed) {
            if (typed == cell_)
                emit commitData(this);
        });
}

bool GridCellEditor::typing() const { return cell_.data(DataGridModel::TypingRole).toBool(); }

void GridCellEditor::dropTyping() { model_->setData(cell_, false, DataGridModel::TypingRole); }

// ---------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(DBGrid* grid, GridKeyHook& keys) : QStyledItemDelegate(grid), grid_(grid), keys_(keys) { }

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new GridCellEditor(parent, grid_->model(), index);
    connect(editor, &GridCellEditor::commitData, this, &GridDelegate::commitData);
    connect(editor, &GridCellEditor::closeEditor, this, &GridDelegate::closeEditor);
    emit editorOpened(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (!index.data(DataGridModel::TypingRole).toBool())
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.data(DataGridModel::TypingRole).toBool())
        model->setData(index, static_cast<QLineEdit*>(editor)->text());
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    static_cast<GridCellEditor*>(editor)->dropTyping();
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridDelegate::commit(GridCellEditor* editor)
{
    emit commitData(editor);
    return !editor->typing();
}

bool GridDelegate::finish(GridCellEditor* editor)
{
    if (!commit(editor))
        return false;
    emit closeEditor(editor, NoHint);
    return true;
}

void GridDelegate::discard(GridCellEditor* editor)
{
    editor->dropTyping();
    emit closeEditor(editor, NoHint);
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
    keys_.offerKey(event, [&](QKeyEvent* key) {
        switch (key->key()) {
        case Qt::Key_Escape:
            // the model's revert gives back the row's stored values, not only this cell's
            editor->dropTyping();
            emit closeEditor(editor, RevertModelCache);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: finish(editor); return;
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
            taken = !finish(editor);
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
    if (finish(editor))
        return false;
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
