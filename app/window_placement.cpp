/*
 * Fits a window's remembered geometry to the screens' free areas, and keeps a window from staying
 * below its minimum size. placeOnScreens picks a screen, fits width and height to it, then shifts
 * the position just inside it. keepMinimumSize attaches a window-owned event filter that grows the
 * window back after a resize from outside.
 */
#include "window_placement.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Returns a pointer into `screens`, valid only while that list lives on unchanged.
const QRect* screenHolding(const QPoint& point, const QList<QRect>& screens)
{
    for (const QRect& screen : screens)
        if (screen.contains(point))
            return &screen;
    return nullptr;
}

// Example: wanted 5000, design 800, minimum 400, available 1920 gives 800. When available is below
// the minimum, the upper bound becomes the minimum, so the window may end up larger than its
// screen.
int fittedLength(int wanted, int design, int minimum, int available)
{
    const int upper = std::max(minimum, available);
    if (wanted >= minimum && wanted <= upper)
        return wanted;
    return std::clamp(design, minimum, upper);
}

// Moves `start` so that [start, start + length) lies inside [low, high) as
// far as it fits.
int fittedStart(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

}  // namespace

QRect placeOnScreens(const WantedGeometry& wanted, const QRect& design, const QSize& minimum,
                     const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return design;
    const QRect* screen = screenHolding(QPoint(wanted.left, wanted.top), screens);
    // Only a wanted top-left that lies on some screen keeps the wanted position. Otherwise the
    // design position is used, on the design's screen or else on the first one.
    const bool positionKept = screen != nullptr;
    if (!screen)
        screen = screenHolding(design.topLeft(), screens);
    if (!screen)
        screen = &screens.front();

    const int width = fittedLength(wanted.width, design.width(), minimum.width(), screen->width());
    const int height = fittedLength(wanted.height, design.height(), minimum.height(), screen->height());
    const QPoint start = positionKept ? QPoint(wanted.left, wanted.top) : design.topLeft();
    // Example: start 1800 and width 800 on a screen spanning [0, 1920) give min(1800, 1120) =
    // 1120. A window wider than its screen starts at the screen's left edge.
    const int x = fittedStart(start.x(), width, screen->left(), screen->left() + screen->width());
    const int y = fittedStart(start.y(), height, screen->top(), screen->top() + screen->height());
    return QRect(x, y, width, height);
}

namespace {

class MinimumSizeKeeper : public QObject {
public:
    explicit MinimumSizeKeeper(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        // only what the window system did: the program's own resizes keep to the minimum already
        if (window && event->type() == QEvent::Resize && event->spontaneous() && window->isWindow()
            && window->isVisible()
            && (window->width() < window->minimumWidth() || window->height() < window->minimumHeight()))
            // after the resize has been taken: a resize inside its own event is lost
            QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
                // The QPointer lets the queued correction skip a window destroyed in the meantime.
                if (window)
                    window->resize(window->size().expandedTo(window->minimumSize()));
            });
        // Returns false, so the resize still reaches the window; the filter only schedules the
        // correction.
        return false;
    }
};

}  // namespace

// The keeper is parented to the window, which deletes it; each call adds another filter.
void keepMinimumSize(QWidget& window) { new MinimumSizeKeeper(window); }
