#include "widgets/quick_filter_bar.h"

#include "widgets/grid_model.h"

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
        box->setCurrentIndex(0);
        connect(box, &QComboBox::currentTextChanged, this, [this, c](const QString& text) { emit textChanged(c, text); });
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
        const QSignalBlocker quiet(box);
        box->setCurrentText(QString());
    }
}

int QuickFilterBar::rowHeight() const
{
    return boxes_.isEmpty() ? 0 : boxes_.front()->sizeHint().height();
}

void QuickFilterBar::placeOver(const QTableView& view, const QRect& viewportArea)
{
    const int height = rowHeight();
    setGeometry(viewportArea.left(), viewportArea.top() - height, viewportArea.width(), height);
    for (int c = 0; c < boxes_.size(); ++c) {
        boxes_[c]->setVisible(!view.isColumnHidden(c));
        boxes_[c]->setGeometry(view.columnViewportPosition(c), 0, view.columnWidth(c), height);
    }
}

}  // namespace widgets
