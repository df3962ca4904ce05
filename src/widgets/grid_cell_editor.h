#pragma once
// The grid's in-place editor and the delegate that runs it on Qt's editor
// protocol. The editor knows its cell and the cell's model only: the cell's
// text comes in with setEditorData, the typing goes out with setModelData,
// both through the model's roles (see DataGridModel::TypingRole), and what
// the field refuses comes back as the model's `refused`. Its keys and its
// focus are the delegate's: the typing is committed through the view
// (commitData), the edit ends with closeEditor and a hint, and the view
// closes the editor and moves.

#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

namespace widgets {

class DBGrid;

class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    GridCellEditor(QWidget* parent, QAbstractItemModel* model, const QModelIndex& cell);

    const QPersistentModelIndex& cell() const { return cell_; }
    // True while the text holds the user's typing that has not reached the field.
    bool typing() const;
    // Gives the typing up.
    void dropTyping();
    // Types a key the grid has offered to its keyPress handlers already.
    void type(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }

signals:
    // What the editor asks of the view itself, passed on by the delegate
    // as its own: the model wants the typing before the row is written
    // (connected directly, typing() tells right after whether the field
    // took it); the first key could not put the row into edit.
    void commitData(QWidget* editor);
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

private:
    QAbstractItemModel* model_;
    QPersistentModelIndex cell_;
};

// The grid's one key path, which its cell editor's keys take too: a typed
// character (Tab aside: it leaves) goes to the grid's keyPress handlers
// first. `apply` then gets the key, or one typing the character a handler
// put in its place; nothing when a handler dropped it.
class GridKeyHook {
public:
    virtual void offerKey(QKeyEvent* event, const std::function<void(QKeyEvent*)>& apply) = 0;

protected:
    ~GridKeyHook() = default;
};

// Makes the grid's cell editors and speaks Qt's editor protocol for them;
// paints the focus and selection colours and shows the whole text of a cut
// cell.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(DBGrid* grid, GridKeyHook& keys);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    // The cell's edit text, unless the editor holds the user's typing: the
    // view loads the cell again whenever its row changes, the typing's own
    // write and the row going into edit included.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Only the user's typing is written: an editor merely opened leaves the
    // row as it was. A value the model refuses stays typed (the model tells
    // the grid why, and the grid the user).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The typing goes with the editor, whatever closes it.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // For the view's own ends of the edit, as the editor's keys have them:
    // hands the typing to the view (false when the field refused it; the
    // editor stays open then, with the typing); writes and closes; or gives
    // the typing up and closes.
    bool commit(GridCellEditor* editor);
    bool finish(GridCellEditor* editor);
    void discard(GridCellEditor* editor);

signals:
    void editorOpened(GridCellEditor* editor) const;

protected:
    // The editor's keys and focus, as QStyledItemDelegate watches its
    // editors: but Enter writes at once, and a refused value keeps the
    // editor open.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // True when the editor is not to have the key itself.
    bool keyPress(GridCellEditor* editor, QKeyEvent* event);
    bool focusOut(GridCellEditor* editor, const QFocusEvent* event);

    DBGrid* grid_;
    GridKeyHook& keys_;
};

}  // namespace widgets
