#include "view/qt_cab_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <chrono>
#include <cstring>
#include <thread>

namespace rv {
namespace {

// The face colour of Windows dialogs, which the clock face is cleared to.
constexpr QRgb kWindowFace = 0xFFF0F0F0u;

QImage wrapFrame(const FrameBuffer& frame) {
  return QImage(frame.pixels.data(), frame.width, frame.height, frame.stride, QImage::Format_RGB32);
}

bool frameUsable(const FrameBuffer& f) {
  return !f.empty() && f.stride >= f.width * 4 &&
         f.pixels.size() >= static_cast<size_t>(f.stride) * f.height;
}

}  // namespace

QtCabView::QtCabView(const QtPictureLoader& pictures, int width, int height) : pictures_(pictures) {
  if (width > 0 && height > 0) {
    surface_ = QImage(width, height, QImage::Format_RGB32);
    surface_.fill(Qt::black);
    back_ = QImage(width, height, QImage::Format_RGB32);
    back_.fill(Qt::black);
    front_ = back_.copy();
  }
}

QFont QtCabView::textFont(int pointSize) {
  QFont font;
  // Meiryo is what the data's authors saw; the IPA Gothic fonts carry the same characters here.
  font.setFamilies({"Meiryo", "IPAPGothic", "IPAGothic", "Noto Sans CJK JP"});
  font.setBold(true);
  font.setItalic(true);
  font.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
  return font;
}

const QFont& QtCabView::fontFor(int pointSize) {
  auto it = fonts_.find(pointSize);
  if (it == fonts_.end()) it = fonts_.emplace(pointSize, textFont(pointSize)).first;
  return it->second;
}

void QtCabView::loadSurface(const FrameBuffer& frame) {
  endTexts();
  if (surface_.isNull()) return;
  if (!frameUsable(frame)) {
    surface_.fill(Qt::black);
    return;
  }
  if (frame.width == surface_.width() && frame.height == surface_.height()) {
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y) {
      std::memcpy(surface_.scanLine(y), frame.pixels.data() + static_cast<size_t>(y) * frame.stride,
                  rowBytes);
    }
    return;
  }
  QPainter p(&surface_);
  p.drawImage(surface_.rect(), wrapFrame(frame));
}

TextExtent QtCabView::drawText(int x, int y, int pointSize, Argb color, const std::string& text) {
  const QFont& font = fontFor(pointSize);
  const QFontMetrics& metrics = metricsFor(pointSize);
  const QString s = QString::fromStdString(text);
  if (!surface_.isNull() && !s.isEmpty()) {
    // One painter serves every text of a pass; it ends before the surface is used otherwise.
    if (!textPainter_.isActive()) textPainter_.begin(&surface_);
    textPainter_.setFont(font);
    textPainter_.setPen(QColor::fromRgba(color));
    textPainter_.drawText(x, y + metrics.ascent(), s);
  }
  return {metrics.horizontalAdvance(s), metrics.height()};
}

void QtCabView::endTexts() {
  if (textPainter_.isActive()) textPainter_.end();
}

const QFontMetrics& QtCabView::metricsFor(int pointSize) {
  auto it = metrics_.find(pointSize);
  if (it == metrics_.end())
    it = metrics_.emplace(pointSize, QFontMetrics(fontFor(pointSize))).first;
  return it->second;
}

void QtCabView::compose(const SpriteScene& scene) {
  endTexts();
  if (back_.isNull()) return;
  QPainter p(&back_);
  // The surface is opaque: where it covers the whole buffer the black fill would not show.
  if (surface_.size() == back_.size()) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, surface_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    p.fillRect(back_.rect(), Qt::black);
    p.drawImage(0, 0, surface_);
  }
  for (int id : scene.drawOrder()) {
    const Sprite& s = scene.sprites()[id];
    if (!s.visible || s.alpha <= 0 || s.width <= 0 || s.height <= 0) continue;
    const ImageItem* item = scene.image(s.image);
    if (item == nullptr) continue;
    const QImage& picture =
        id == clockSprite_ && clockHands_ ? clockHandsOnly() : pictures_.picture(s.image);
    if (picture.isNull()) continue;
    const int columns = item->columns();
    if (s.pattern < 0 || s.pattern >= item->patternCount() || columns <= 0) continue;
    const int cw = item->cellWidth(), ch = item->cellHeight();
    const QRect source((s.pattern % columns) * cw, (s.pattern / columns) * ch, cw, ch);
    const QRectF target(s.x, s.y, s.width, s.height);
    p.setOpacity(s.alpha / 255.0);
    const int turn = s.angle % 1023;
    if (turn == 0) {
      if (target.size() == QSizeF(cw, ch) && s.x == std::floor(s.x) && s.y == std::floor(s.y)) {
        p.drawImage(QPoint(static_cast<int>(s.x), static_cast<int>(s.y)), picture, source);
      } else {
        p.drawImage(target, picture, source);
      }
    } else {
      p.save();
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.translate(target.center());
      p.rotate(turn * 360.0 / 1023.0);
      p.drawImage(
          QRectF(-target.width() / 2, -target.height() / 2, target.width(), target.height()),
          picture, source);
      p.restore();
    }
  }
  p.setOpacity(1.0);
}

void QtCabView::present() {
  std::swap(front_, back_);
  if (onPresent) onPresent();
}

void QtCabView::setWindowAlpha(int alpha) {
  windowAlpha_ = std::clamp(alpha, 0, 255);
  if (onWindowAlpha) onWindowAlpha(windowAlpha_);
}

void QtCabView::closeWindow() {
  closeRequested_ = true;
  if (onClose) onClose();
}

void QtCabView::idleSleep(int ms) {
  if (!sleeps) return;
  if (ms <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

const QImage& QtCabView::clockFace(const ClockHands& hands) {
  if (clock_.isNull() || hands.version != clockVersion_) {
    clock_ = renderClockFace(hands);
    clockVersion_ = hands.version;
  }
  return clock_;
}

void QtCabView::showClock(int sprite, const ClockHands* hands) {
  clockSprite_ = hands ? sprite : -1;
  clockHands_ = hands;
  clockHandsVersion_ = -1;
}

const QImage& QtCabView::clockHandsOnly() {
  if (clockHandsOnly_.isNull() || clockHands_->version != clockHandsVersion_) {
    QImage img = clockFace(*clockHands_).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        if (line[x] == kWindowFace) line[x] = 0;
      }
    }
    clockHandsOnly_ = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    clockHandsVersion_ = clockHands_->version;
  }
  return clockHandsOnly_;
}

QImage renderClockFace(const ClockHands& hands) {
  QImage face(50, 50, QImage::Format_RGB32);
  face.fill(kWindowFace);
  QPainter p(&face);
  p.setPen(QPen(Qt::black, 1));
  const QPoint centre(25, 25);
  p.drawLine(centre, QPoint(hands.hourX, hands.hourY));
  p.drawLine(centre, QPoint(hands.minuteX, hands.minuteY));
  p.drawLine(centre, QPoint(hands.secondX, hands.secondY));
  return face;
}

}  // namespace rv
