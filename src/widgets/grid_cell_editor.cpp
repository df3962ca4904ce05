#include "widgets/grid_cell_editor.h"

#include "db/field.h"
#include "db/query.h"
#include "widgets/db_grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace widgets {

GridCellEditor::GridCellEditor(DBGrid* grid, QWidget* parent, const QModelIndex& cell)
    : QLineEdit(parent), grid_(grid), cell_(cell)
{
    setFrame(false);
    if (const QVariant alignment = cell.data(Qt::TextAlignmentRole); alignment.isValid())
        setAlignment(alignment.value<Qt::Alignment>());
    connect(&link_, &FieldDataLink::dataChanged, this, [this](db::DataEvent cause) {
        if (link_.redisplays(cause))
            showField();
    });
    connect(this, &QLineEdit::textEdited, this, &GridCellEditor::onTextEdited);
    link_.setPendingWriter([this] { return write(); });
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
        grid_->closeCellEditor();
}

bool GridCellEditor::write()
{
    if (!link_.typing())
        return true;
    if (!link_.writeField(text(), this, grid_->errorHook_))
        return false;
    emit written(link_.field());
    return true;
}

bool GridCellEditor::event(QEvent* event)
{
    // Tab leaves the grid once the cell is written, as leaving the cell any
    // other way writes it. Qt's own Tab would skip the write, and walk on
    // from the editor's place in the window's chain, not the grid's.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    grid_->offerKey(event, [this](QKeyEvent* key) { applyKey(key); });
}

void GridCellEditor::applyKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // gives back the row's stored values, not only this cell's
        link_.stopTyping();
        grid_->closeCellEditor();
        if (db::Query* query = link_.dataSet())
            query->cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (write())
            grid_->closeCellEditor();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (write())
            grid_->closeCellEditor(event);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void GridCellEditor::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // An error box or a popup gives the focus back. A click into the grid
    // moves the current cell, which writes; until then the grid hands the
    // focus back here.
    const QWidget* now = QApplication::focusWidget();
    if (!FieldDataLink::leavesEdit(event->reason()) || now == grid_ || now == grid_->viewport())
        return;
    if (write())
        grid_->closeCellEditor();
    else
        setFocus();  // a refused value keeps the user here, to mend it or press Escape
}

}  // namespace widgets
