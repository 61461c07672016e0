#include "ui/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace rv {
namespace {

// The space left between two windows.
constexpr int kGap = 8;
// The smallest window worth placing beside another one rather than over it.
constexpr QSize kSmallest(200, 120);

// The first place beside `main` on `screen` that leaves `main` free (and `taken` too, when one
// does); none when the window is too large for every side.
std::optional<QPoint> findPlace(QSize size, const QRect& main, const QList<QRect>& taken,
                                const QRect& screen) {
  const int w = size.width(), h = size.height();
  // Candidate corners in the order they are preferred: each side of the main window, first
  // level with its edge, then past each window already standing there.
  std::vector<QPoint> candidates;
  const int right = main.right() + 1 + kGap, left = main.left() - kGap - w;
  const int below = main.bottom() + 1 + kGap, above = main.top() - kGap - h;
  for (int x : {right, left}) {
    candidates.emplace_back(x, main.top());
    for (const QRect& t : taken) candidates.emplace_back(x, t.bottom() + 1 + kGap);
  }
  for (int y : {below, above}) {
    candidates.emplace_back(main.left(), y);
    for (const QRect& t : taken) candidates.emplace_back(t.right() + 1 + kGap, y);
  }
  auto fits = [&](const QPoint& p) { return screen.contains(QRect(p, size)); };
  auto coversNone = [&](const QPoint& p) {
    const QRect r(p, size);
    for (const QRect& t : taken) {
      if (r.intersects(t)) return false;
    }
    return true;
  };
  for (const QPoint& p : candidates) {
    if (fits(p) && !QRect(p, size).intersects(main) && coversNone(p)) return p;
  }
  for (const QPoint& p : candidates) {
    if (fits(p) && !QRect(p, size).intersects(main)) return p;
  }
  return std::nullopt;
}

}  // namespace

QPoint placeBeside(QSize size, const QRect& main, const QList<QRect>& taken, const QRect& screen) {
  if (auto at = findPlace(size, main, taken, screen)) return *at;
  return QPoint(std::max(screen.left(), screen.right() + 1 - size.width()),
                std::max(screen.top(), screen.bottom() + 1 - size.height()));
}

QRect fitBeside(QSize wanted, const QRect& main, const QRect& screen) {
  enum Side { Right, Left, Below, Above };
  const QRect free[4] = {
      QRect(QPoint(main.right() + 1 + kGap, screen.top()), screen.bottomRight()),
      QRect(screen.topLeft(), QPoint(main.left() - 1 - kGap, screen.bottom())),
      QRect(QPoint(screen.left(), main.bottom() + 1 + kGap), screen.bottomRight()),
      QRect(screen.topLeft(), QPoint(screen.right(), main.top() - 1 - kGap))};
  QRect best;
  int64_t bestArea = 0;
  for (int side = Right; side <= Above; ++side) {
    const QRect& f = free[side];
    if (f.width() <= 0 || f.height() <= 0) continue;
    const QSize size = wanted.boundedTo(f.size());
    // A strip too narrow or too low to read anything in is no place.
    if (size.width() < std::min(wanted.width(), kSmallest.width()) ||
        size.height() < std::min(wanted.height(), kSmallest.height())) {
      continue;
    }
    const int64_t area = int64_t{size.width()} * size.height();
    if (area <= bestArea) continue;
    bestArea = area;
    QPoint at;
    if (side == Right || side == Left) {
      at.setX(side == Right ? f.left() : f.right() + 1 - size.width());
      at.setY(std::clamp(main.top(), f.top(), f.bottom() + 1 - size.height()));
    } else {
      at.setX(std::clamp(main.left(), f.left(), f.right() + 1 - size.width()));
      at.setY(side == Below ? f.top() : f.bottom() + 1 - size.height());
    }
    best = QRect(at, size);
  }
  if (bestArea > 0) return best;
  const QSize size = wanted.boundedTo(screen.size());
  return QRect(screen.right() + 1 - size.width(), screen.bottom() + 1 - size.height(), size.width(),
               size.height());
}

void moveBeside(QWidget* window, const QWidget* main, const QList<const QWidget*>& others) {
  if (!window || !main || !main->isVisible()) return;
  const QScreen* screen = main->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect mainFrame = main->frameGeometry();
  // A window never shown takes the size its layout asks for when it is shown: take it now. One
  // not shown yet has no frame either: it is given the main window's.
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  QSize size = window->frameGeometry().size();
  if (size == window->size()) {
    const QRect inner = main->geometry();
    size += QSize(mainFrame.width() - inner.width(), mainFrame.height() - inner.height());
  }
  // A place of its own (kept from an earlier run, or where the user moved it) is kept while it
  // is on the screen and leaves the main window free.
  const QRect now(window->pos(), size);
  if (window->testAttribute(Qt::WA_Moved) && area.contains(now) && !now.intersects(mainFrame)) {
    return;
  }
  QList<QRect> taken;
  for (const QWidget* other : others) {
    if (other && other != window && other->isVisible()) taken << other->frameGeometry();
  }
  if (auto at = findPlace(size, mainFrame, taken, area)) {
    window->move(*at);
    return;
  }
  // Too large for every side: a window that can be made smaller takes the side with most room,
  // down to the smallest size its contents allow.
  const QSize frame = size - window->size();
  const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize()) + frame;
  const QRect fitted = fitBeside(size, mainFrame, area);
  if (window->maximumSize() != window->minimumSize() && fitted.width() >= smallest.width() &&
      fitted.height() >= smallest.height() && !fitted.intersects(mainFrame)) {
    window->resize(fitted.size() - frame);
    window->move(fitted.topLeft());
    return;
  }
  window->move(placeBeside(size, mainFrame, taken, area));
}

}  // namespace rv
