#include "widgets/sideways_scroll_area.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

namespace widgets {

SidewaysScrollArea::SidewaysScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab goes through the row's controls, and the area brings each into view
    setFocusPolicy(Qt::NoFocus);
}

int SidewaysScrollArea::rowWidth() const { return widget() ? widget()->minimumWidth() : 0; }

bool SidewaysScrollArea::scrolls() const { return rowWidth() > width() - 2 * frameWidth(); }

QSize SidewaysScrollArea::sizeHint() const
{
    const int rowHeight = widget() ? widget()->minimumHeight() : 0;
    return {rowWidth() + 2 * frameWidth(), rowHeight + 2 * frameWidth()};
}

QSize SidewaysScrollArea::minimumSizeHint() const
{
    // as narrow as a scroll bar can be, as high as the row
    return {horizontalScrollBar()->minimumSizeHint().width(), sizeHint().height()};
}

void SidewaysScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

bool SidewaysScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // the row's own size changes when the window scales it
    if (watched == widget() && event->type() == QEvent::Resize)
        fitHeight();
    return QScrollArea::eventFilter(watched, event);
}

void SidewaysScrollArea::fitHeight()
{
    if (!widget())
        return;
    const int bar = scrolls() ? horizontalScrollBar()->sizeHint().height() : 0;
    const int wanted = widget()->minimumHeight() + 2 * frameWidth() + bar;
    if (minimumHeight() != wanted || maximumHeight() != wanted)
        setFixedHeight(wanted);
}

}  // namespace widgets
