#pragma once
// Where a window restored from the session file may go: on a screen, no
// larger than the screen's free area. A session file written on a larger
// desktop, by hand or by a broken run must not give a window the user
// cannot see or that eats the machine's memory.

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// `wanted` is the geometry the session file asks for, `design` the layout's
// own (used for every part of `wanted` that is absurd), `minimum` the
// smallest size the window can take, `screens` the available (free) areas
// of the screens, the primary one first. A size larger than the screen's
// area or smaller than `minimum` is absurd; so is a position that puts the
// window on no screen. A position that leaves a window partly outside its
// screen is moved just far enough to bring it inside.
struct WantedGeometry {  // as read: any int, so no QRect (its corners could overflow)
    int left = 0, top = 0, width = 0, height = 0;
};
QRect placeOnScreens(const WantedGeometry& wanted, const QRect& design, const QSize& minimum,
                     const QList<QRect>& screens);

// A window made smaller than its minimum from outside (a window manager
// that ignores the size hints, or none at all) takes its minimum again: its
// layout has no room below it, so controls would be cut or lie over each
// other.
void keepMinimumSize(QWidget& window);
