#pragma once
// The grid's in-place editor: one cell's field with the same typing, echo
// and write path as the bench's own edits (FieldDataLink). It answers for
// its keys and its focus itself; the grid only opens, closes and moves.

#include "widgets/data_source.h"

#include <QLineEdit>
#include <QPersistentModelIndex>

namespace widgets {

class DBGrid;

class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    GridCellEditor(DBGrid* grid, QWidget* parent, const QModelIndex& cell);

    const QPersistentModelIndex& cell() const { return cell_; }
    // True while the text holds the user's typing that has not reached the field.
    bool typing() const { return link_.typing(); }
    // Forgets the typing: its row is gone.
    void dropTyping() { link_.stopTyping(); }
    // Writes the typed text through the field's parser; the row stays in
    // edit until it is posted or cancelled. A refusal is reported naming
    // the field, the text stays and false is returned.
    bool write();
    // Types a key the grid has offered to its keyPress handlers already.
    void type(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }

signals:
    void written(const db::Field* field);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showField();
    void onTextEdited();
    // The key after the grid's keyPress handlers had their say.
    void applyKey(QKeyEvent* event);

    DBGrid* grid_;
    QPersistentModelIndex cell_;
    FieldDataLink link_;
};

}  // namespace widgets
