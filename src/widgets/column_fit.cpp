#include "widgets/column_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace widgets {

namespace {

// The item view's own space around a cell's text, and the grid line.
int cellPadding(const QTableView& view)
{
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return 2 * margin + 2;
}

bool rightAligned(const QTableView& view, int column)
{
    const QAbstractItemModel* model = view.model();
    if (!model || model->rowCount() == 0)
        return false;
    const QVariant alignment = model->index(0, column).data(Qt::TextAlignmentRole);
    return alignment.isValid() && (alignment.value<Qt::Alignment>() & Qt::AlignRight);
}

}  // namespace

int neededColumnWidth(const QTableView& view, int column)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return 0;
    const QFontMetrics metrics = view.fontMetrics();
    const int first = std::max(0, view.rowAt(0));
    const int last = std::min(model->rowCount(), first + MeasuredRows);
    int widest = 0;
    for (int row = first; row < last; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(model->index(row, column).data().toString()));
    const QString title = model->headerData(column, Qt::Horizontal).toString();
    widest = std::max(widest, view.horizontalHeader()->fontMetrics().horizontalAdvance(title));
    return widest + cellPadding(view);
}

int maximumColumnWidth(const QTableView& view)
{
    return view.fontMetrics().horizontalAdvance(QString(40, QLatin1Char('0'))) + cellPadding(view);
}

void fitNumberColumn(QTableView& view, int column, int minimum)
{
    if (!rightAligned(view, column))
        return;
    view.setColumnWidth(column, std::clamp(neededColumnWidth(view, column), minimum,
                                           std::max(minimum, maximumColumnWidth(view))));
}

bool cellTextCut(const QTableView& view, const QModelIndex& index)
{
    const int needed = view.fontMetrics().horizontalAdvance(index.data().toString()) + cellPadding(view);
    return needed > view.columnWidth(index.column());
}

}  // namespace widgets
