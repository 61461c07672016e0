// Where a small window goes so that it does not cover the window it belongs to.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace rv {

// The top left corner for a window of `size` (with its frame) beside `main`: to its right, else
// to its left, below or above it, first below the windows in `taken` that already sit there; the
// first place inside `screen` that covers neither `main` nor any of `taken`, else the first that
// does not cover `main`. When no place on the screen leaves `main` free (a full-screen window),
// the window goes to the screen's bottom right corner.
QPoint placeBeside(QSize size, const QRect& main, const QList<QRect>& taken, const QRect& screen);

// The largest part of `wanted` that fits beside `main` on `screen` (right, left, below or above,
// whichever shows most of it, on ties in that order), level with `main`'s top or left edge. When
// no side has room for a readable window (200 x 120), it covers the screen's bottom right corner.
QRect fitBeside(QSize wanted, const QRect& main, const QRect& screen);

// The same for real windows: moves `window` beside `main` unless where it stands now (a place
// kept from an earlier run) is on the screen and leaves `main` free. `others` are the program's
// other windows; those shown are kept free where possible. A window too large for every side is
// made smaller, as far as its contents allow, to fit the side with most room.
void moveBeside(QWidget* window, const QWidget* main, const QList<const QWidget*>& others);

}  // namespace rv
