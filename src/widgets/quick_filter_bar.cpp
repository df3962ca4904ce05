/*
 * Builds one editable combo box per column, offering an empty choice and GridFilter's all, empty
 * and not-empty values, and relays each text change as textChanged with the column's index.
 * placeOver sets the boxes in a band just above the viewport area, as tall as the first box,
 * following each column's position, width and visibility.
 */
#include "widgets/quick_filter_bar.h"

#include "widgets/grid_model.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTableView>

namespace widgets {

QuickFilterBar::QuickFilterBar(int columns, QWidget* parent) : QWidget(parent)
{
    setObjectName("quickFilter");
    for (int c = 0; c < columns; ++c) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->addItems({QString(), GridFilter::allValues(), GridFilter::emptyValue(), GridFilter::notEmptyValue()});
        // Index 0 is the empty string, so a new box starts with no filter.
        box->setCurrentIndex(0);
        connect(box, &QComboBox::currentTextChanged, this,
                [this, c](const QString& text) { emit textChanged(c, text); });
        boxes_ << box;
    }
}

QComboBox* QuickFilterBar::box(int column) const
{
    return column >= 0 && column < boxes_.size() ? boxes_[column] : nullptr;
}

void QuickFilterBar::clear()
{
    for (auto* box : boxes_) {
        // The blocker keeps clear from emitting textChanged for each box.
        const QSignalBlocker quiet(box);
        box->setCurrentText(QString());
    }
}

int QuickFilterBar::rowHeight() const { return boxes_.isEmpty() ? 0 : boxes_.front()->sizeHint().height(); }

void QuickFilterBar::placeOver(const QTableView& view, const QRect& viewportArea)
{
    const int height = rowHeight();
    // With a viewport top of 30 and a row height of 24, the bar spans y 6 to 30.
    setGeometry(viewportArea.left(), viewportArea.top() - height, viewportArea.width(), height);
    for (int c = 0; c < boxes_.size(); ++c) {
        // named here, where the column titles are known, and again when they change
        const QString title = view.model() ? view.model()->headerData(c, Qt::Horizontal).toString() : QString();
        boxes_[c]->setAccessibleName(tr("%1 quick filter").arg(title));
        boxes_[c]->setAccessibleDescription(
            tr("Shows only the rows whose %1 contains the text typed, or is empty, or not empty").arg(title));
        boxes_[c]->view()->setAccessibleName(tr("%1 quick filter choices").arg(title));
        boxes_[c]->view()->setAccessibleDescription(tr("All values, empty or not empty"));
        boxes_[c]->setVisible(!view.isColumnHidden(c));
        boxes_[c]->setGeometry(view.columnViewportPosition(c), 0, view.columnWidth(c), height);
    }
}

}  // namespace widgets
