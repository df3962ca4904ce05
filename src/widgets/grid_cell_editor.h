#pragma once
// The grid's in-place editor and the delegate that runs it on Qt's editor
// protocol. The editor is one cell's field with the same typing and echo as
// the bench's own edits (FieldDataLink). Its keys and its focus are the
// delegate's: the typing is committed through the view (commitData, which
// writes with the model's setData), the edit ends with closeEditor and a
// hint, and the view closes the editor and moves.

#include "widgets/data_source.h"

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace widgets {

class DBGrid;

class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    GridCellEditor(DBGrid* grid, QWidget* parent, const QModelIndex& cell);

    const QPersistentModelIndex& cell() const { return cell_; }
    // True while the text holds the user's typing that has not reached the field.
    bool typing() const { return link_.typing(); }
    // Ends the typing: it reached the field, or it is given up.
    void dropTyping() { link_.stopTyping(); }
    // Types a key the grid has offered to its keyPress handlers already.
    void type(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }

signals:
    // What the editor asks of the view itself, passed on by the delegate
    // as its own: the data source wants the typing in the field before the
    // row is written (connected directly, typing() tells right after whether
    // the field took it); the first key could not put the row into edit.
    void commitData(QWidget* editor);
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

private:
    void showField();
    void onTextEdited();

    DBGrid* grid_;
    QPersistentModelIndex cell_;
    FieldDataLink link_;
};

// Makes the grid's cell editors and speaks Qt's editor protocol for them;
// paints the focus and selection colours and shows the whole text of a cut
// cell.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    // The editor shows its field itself, and keeps the user's typing when
    // the view would load the cell into it again.
    void setEditorData(QWidget*, const QModelIndex&) const override { }
    // Only the user's typing is written: an editor merely opened leaves the
    // row as it was. A value the model refuses stays typed (the model tells
    // the grid why, and the grid the user).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    // The editor's keys and focus, as QStyledItemDelegate watches its
    // editors: but Enter writes at once, and a refused value keeps the
    // editor open.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Hands the typing to the view; false when the field refused it.
    bool commit(GridCellEditor* editor);
    // True when the editor is not to have the key itself.
    bool keyPress(GridCellEditor* editor, QKeyEvent* event);
    bool focusOut(GridCellEditor* editor, const QFocusEvent* event);

    DBGrid* grid_;
};

}  // namespace widgets
