#pragma once
// The row of boxes under the grid's titles: one editable box a column, for
// a text the column's shown values must contain, or all, empty, not empty.

#include <QVector>
#include <QWidget>

class QComboBox;
class QTableView;

namespace widgets {

class QuickFilterBar : public QWidget {
    Q_OBJECT
public:
    QuickFilterBar(int columns, QWidget* parent);

    QComboBox* box(int column) const;
    // Empties every box without telling anyone.
    void clear();
    int rowHeight() const;
    // Lays the boxes out under the view's columns, in the band of `rowHeight()`
    // just above `viewportArea`.
    void placeOver(const QTableView& view, const QRect& viewportArea);

signals:
    void textChanged(int column, const QString& text);

private:
    QVector<QComboBox*> boxes_;
};

}  // namespace widgets
