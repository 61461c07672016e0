#include "view/qt_cab_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace rv {
namespace {

// The face colour of Windows dialogs, which the clock face is cleared to.
constexpr QRgb kWindowFace = 0xFFF0F0F0u;
constexpr double kMaxScale = 16.0;
// A sprite that has not changed for this many passes is drawn into a cached layer.
constexpr int64_t kSettlePasses = 8;
constexpr size_t kExtentCacheLimit = 4096;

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
    viewWidth_ = width;
    viewHeight_ = height;
    size_ = QSize(width, height);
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

void QtCabView::setScale(double scale) {
  if (!hasSurface() || !std::isfinite(scale)) return;
  scale = std::clamp(scale, 1.0, kMaxScale);
  const QSize size(std::max(1, static_cast<int>(std::lround(viewWidth_ * scale))),
                   std::max(1, static_cast<int>(std::lround(viewHeight_ * scale))));
  scale_ = scale;
  if (size == size_) return;
  // The picture shown stays until the next present (the window scales it meanwhile); each
  // buffer takes the new size when it is next drawn into.
  size_ = size;
  scaledFrame_ = QImage();
  resetCache();
}

void QtCabView::setCaching(bool on) {
  caching_ = on;
  resetCache();
}

void QtCabView::resetCache() {
  layers_.clear();
  layouts_.clear();
  lastState_.clear();
  lastChange_.clear();
  shown_.valid = false;
  backUnchanged_ = false;
}

void QtCabView::loadSurface(const FrameBuffer& frame) {
  frame_ = &frame;
  frameVersion_ = frameUsable(frame) ? frame.version : 0;
  texts_.clear();
}

TextExtent QtCabView::drawText(int x, int y, int pointSize, Argb color, const std::string& text) {
  return addText({x, y, pointSize, color, QString::fromStdString(text), false});
}

TextExtent QtCabView::drawTextOver(int x, int y, int pointSize, Argb color,
                                   const std::string& text) {
  return addText({x, y, pointSize, color, QString::fromStdString(text), true});
}

TextExtent QtCabView::addText(const TextItem& item) {
  const QString& s = item.text;
  const int pointSize = item.pointSize;
  if (hasSurface() && !s.isEmpty()) texts_.push_back(item);
  // The extent of a text is measured once; the texts that change (the clock, the speed) would
  // fill the table in a long run, so it starts afresh when it has grown large.
  const auto key = std::make_pair(pointSize, s);
  auto it = extents_.find(key);
  if (it == extents_.end()) {
    if (extents_.size() >= kExtentCacheLimit) extents_.clear();
    const QFontMetrics& metrics = metricsFor(pointSize);
    it = extents_.emplace(key, TextExtent{metrics.horizontalAdvance(s), metrics.height()}).first;
  }
  return it->second;
}

const QFontMetrics& QtCabView::metricsFor(int pointSize) {
  auto it = metrics_.find(pointSize);
  if (it == metrics_.end())
    it = metrics_.emplace(pointSize, QFontMetrics(fontFor(pointSize))).first;
  return it->second;
}

// The frame at the composed size: copied row by row when it has that size already (the video
// source delivers it so), otherwise scaled once per frame version.
void QtCabView::drawSurface(QImage& target) {
  const FrameBuffer* f = frame_;
  if (f == nullptr || !frameUsable(*f)) {
    target.fill(Qt::black);
    return;
  }
  if (f->width == target.width() && f->height == target.height()) {
    const size_t rowBytes = static_cast<size_t>(f->width) * 4;
    for (int y = 0; y < f->height; ++y) {
      std::memcpy(target.scanLine(y), f->pixels.data() + static_cast<size_t>(y) * f->stride,
                  rowBytes);
    }
    return;
  }
  if (scaledFrame_.size() != target.size() || frameVersion_ == 0 ||
      scaledVersion_ != frameVersion_) {
    scaledFrame_ = QImage(target.size(), QImage::Format_RGB32);
    QPainter p(&scaledFrame_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(scaledFrame_.rect(), wrapFrame(*f));
    scaledVersion_ = frameVersion_;
  }
  std::memcpy(target.bits(), scaledFrame_.constBits(), scaledFrame_.sizeInBytes());
}

void QtCabView::drawTexts(QPainter& p, bool laidOut, bool overSprites) {
  if (texts_.empty()) return;
  p.setTransform(QTransform::fromScale(scale_, scale_));
  for (const TextItem& t : texts_) {
    if (t.overSprites != overSprites) continue;
    p.setFont(fontFor(t.pointSize));
    p.setPen(QColor::fromRgba(t.color));
    if (!laidOut) {
      p.drawText(t.x, t.y + metricsFor(t.pointSize).ascent(), t.text);
      continue;
    }
    // The layout of a text is kept while it is shown: the clock's and the speed's texts change,
    // the others stay for long stretches.
    const auto key = std::make_pair(t.pointSize, t.text);
    auto it = layouts_.find(key);
    if (it == layouts_.end()) {
      if (layouts_.size() >= kExtentCacheLimit) layouts_.clear();
      QStaticText text(t.text);
      text.setTextFormat(Qt::PlainText);
      text.setPerformanceHint(QStaticText::AggressiveCaching);
      text.prepare(p.transform(), fontFor(t.pointSize));
      it = layouts_.emplace(key, std::move(text)).first;
    }
    p.drawStaticText(QPointF(t.x, t.y), it->second);
  }
}

QImage QtCabView::surface() {
  if (back_.isNull()) return {};
  QImage img(size_, QImage::Format_RGB32);
  drawSurface(img);
  QPainter p(&img);
  drawTexts(p, false);
  return img;
}

const QImage* QtCabView::pictureOf(int id, const Sprite& s) {
  const QImage& picture =
      id == clockSprite_ && clockHands_ ? clockHandsOnly() : pictures_.picture(s.image);
  return picture.isNull() ? nullptr : &picture;
}

void QtCabView::drawSprite(QPainter& p, int id, const Sprite& s, const SpriteScene& scene,
                           bool cropped) {
  if (!s.visible || s.alpha <= 0 || s.width <= 0 || s.height <= 0) return;
  const ImageItem* item = scene.image(s.image);
  if (item == nullptr) return;
  const QImage* picture = pictureOf(id, s);
  if (picture == nullptr) return;
  const int columns = item->columns();
  if (s.pattern < 0 || s.pattern >= item->patternCount() || columns <= 0) return;
  const int cw = item->cellWidth(), ch = item->cellHeight();
  const QRect source((s.pattern % columns) * cw, (s.pattern / columns) * ch, cw, ch);
  const QRectF target(s.x, s.y, s.width, s.height);
  p.setOpacity(s.alpha / 255.0);
  const int turn = s.angle % 1023;
  if (turn == 0) {
    if (target.size() == QSizeF(cw, ch) && s.x == std::floor(s.x) && s.y == std::floor(s.y)) {
      p.drawImage(QPoint(static_cast<int>(s.x), static_cast<int>(s.y)), *picture, source);
    } else {
      p.drawImage(target, *picture, source);
    }
  } else {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.translate(target.center());
    p.rotate(turn * 360.0 / 1023.0);
    QRectF to(-target.width() / 2, -target.height() / 2, target.width(), target.height());
    QRect from = source;
    if (cropped) {
      // A needle picture is mostly transparent: only the part that shows is turned and filtered
      // (with a margin, so that the filter reads the same transparent pixels at its edges).
      const QRect part = opaquePart(*picture, source);
      const double sx = target.width() / cw, sy = target.height() / ch;
      to = QRectF(to.x() + (part.x() - source.x()) * sx, to.y() + (part.y() - source.y()) * sy,
                  part.width() * sx, part.height() * sy);
      from = part;
    }
    if (!from.isEmpty()) p.drawImage(to, *picture, from);
    p.restore();
  }
  p.setOpacity(1.0);
}

void QtCabView::compose(const SpriteScene& scene) {
  if (back_.isNull()) return;
  if (back_.size() != size_) back_ = QImage(size_, QImage::Format_RGB32);
  composed_.frameVersion = frameVersion_;
  composed_.texts = texts_;
  composed_.sprites = scene.sprites();
  composed_.clockVersion = clockVersionNow();
  composed_.valid = true;
  // Nothing changed since the picture on show: it stays.
  if (caching_ && shown_.valid && frameVersion_ != 0 &&
      shown_.frameVersion == composed_.frameVersion &&
      shown_.clockVersion == composed_.clockVersion && shown_.texts == composed_.texts &&
      shown_.sprites == composed_.sprites) {
    backUnchanged_ = true;
    return;
  }
  backUnchanged_ = false;
  if (caching_) {
    composeCached(scene);
  } else {
    composeFull(scene);
  }
}

// The reference: the surface, the texts, then every sprite in drawing order.
void QtCabView::composeFull(const SpriteScene& scene) {
  drawSurface(back_);
  QPainter p(&back_);
  drawTexts(p, false);
  p.setTransform(QTransform::fromScale(scale_, scale_));
  if (scale_ != 1.0) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (int id : scene.drawOrder()) drawSprite(p, id, scene.sprites()[id], scene, false);
  drawTexts(p, false, true);
}

QRect QtCabView::opaquePart(const QImage& picture, const QRect& source) {
  const auto key =
      std::make_pair(picture.cacheKey(),
                     std::array<int, 4>{source.x(), source.y(), source.width(), source.height()});
  auto it = opaqueParts_.find(key);
  if (it != opaqueParts_.end()) return it->second;
  QRect part;
  const QRect area = source & picture.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qAlpha(line[x]) != 0) part |= QRect(x, y, 1, 1);
    }
  }
  if (!part.isEmpty()) part = part.adjusted(-2, -2, 2, 2) & source;
  opaqueParts_.emplace(key, part);
  return part;
}

bool QtCabView::cacheable(int id, const Sprite& s, const SpriteScene& scene) {
  // An invisible sprite draws nothing wherever it lies.
  if (!s.visible || s.alpha <= 0 || s.width <= 0 || s.height <= 0 || !scene.image(s.image)) {
    return true;
  }
  // Drawing into a layer and blending the layer gives the same pixels as drawing directly only
  // for pixels that are fully opaque or fully transparent: no opacity, no turn, and a picture
  // whose alpha is 0 or 255 everywhere (a colour key, or none).
  if (s.alpha != 255 || s.angle % 1023 != 0) return false;
  const QImage* picture = pictureOf(id, s);
  if (picture == nullptr) return true;
  auto [it, added] = binaryAlpha_.try_emplace(picture->cacheKey(), true);
  if (added) {
    bool binary = true;
    for (int y = 0; y < picture->height() && binary; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture->constScanLine(y));
      for (int x = 0; x < picture->width(); ++x) {
        const int a = qAlpha(line[x]);
        if (a != 0 && a != 255) {
          binary = false;
          break;
        }
      }
    }
    it->second = binary;
  }
  return it->second;
}

QtCabView::Layer QtCabView::buildLayer(const std::vector<int>& ids, const SpriteScene& scene) {
  Layer layer;
  layer.ids = ids;
  layer.clockVersion = clockVersionNow();
  QRectF bounds;
  for (int id : ids) {
    const Sprite& s = scene.sprites()[id];
    layer.states.push_back(s);
    if (s.visible && s.alpha > 0 && s.width > 0 && s.height > 0) {
      bounds |= QRectF(s.x * scale_, s.y * scale_, s.width * scale_, s.height * scale_);
    }
  }
  // A pixel of margin where filtering reaches past the rectangle.
  QRect area = bounds.toAlignedRect();
  if (scale_ != 1.0) area.adjust(-1, -1, 1, 1);
  area &= QRect(QPoint(0, 0), size_);
  if (area.isEmpty()) return layer;
  layer.origin = area.topLeft();
  layer.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  layer.image.fill(Qt::transparent);
  QPainter p(&layer.image);
  p.translate(-layer.origin);
  p.scale(scale_, scale_);
  if (scale_ != 1.0) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (int id : ids) drawSprite(p, id, scene.sprites()[id], scene, false);
  return layer;
}

void QtCabView::composeCached(const SpriteScene& scene) {
  ++pass_;
  const auto& sprites = scene.sprites();
  if (lastState_.size() != sprites.size()) {
    layers_.clear();
    lastState_ = sprites;
    lastChange_.assign(sprites.size(), pass_);
  } else {
    for (size_t i = 0; i < sprites.size(); ++i) {
      if (!(sprites[i] == lastState_[i])) {
        lastState_[i] = sprites[i];
        lastChange_[i] = pass_;
      }
    }
  }
  const int clockVersion = clockVersionNow();
  if (clockVersion != lastClockVersion_) {
    if (clockSprite_ >= 0 && static_cast<size_t>(clockSprite_) < lastChange_.size()) {
      lastChange_[clockSprite_] = pass_;
    }
    lastClockVersion_ = clockVersion;
  }

  drawSurface(back_);
  QPainter p(&back_);
  // Kept layouts draw the same pixels as a fresh layout at the view's own size only: scaled,
  // their glyphs may land a pixel apart.
  drawTexts(p, scale_ == 1.0);
  const QTransform scaled = QTransform::fromScale(scale_, scale_);
  p.setTransform(scaled);
  if (scale_ != 1.0) p.setRenderHint(QPainter::SmoothPixmapTransform, true);

  const std::vector<int> order = scene.drawOrder();
  auto settled = [&](int id) {
    return pass_ - lastChange_[id] >= kSettlePasses && cacheable(id, sprites[id], scene);
  };
  std::vector<Layer> kept;
  std::vector<int> run;
  cachedLayersUsed_ = 0;
  size_t i = 0;
  while (i < order.size()) {
    if (!settled(order[i])) {
      drawSprite(p, order[i], sprites[order[i]], scene, true);
      ++i;
      continue;
    }
    run.clear();
    while (i < order.size() && settled(order[i])) run.push_back(order[i++]);
    if (run.size() < 2) {
      drawSprite(p, run[0], sprites[run[0]], scene, true);
      continue;
    }
    // The layer of the same sprites in the same states, or a new one.
    auto match = std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) {
      if (l.ids != run) return false;
      for (size_t k = 0; k < run.size(); ++k) {
        if (!(l.states[k] == sprites[run[k]])) return false;
      }
      const bool hasClock = std::find(run.begin(), run.end(), clockSprite_) != run.end();
      return !hasClock || l.clockVersion == clockVersion;
    });
    Layer layer = match != layers_.end() ? std::move(*match) : buildLayer(run, scene);
    if (match != layers_.end()) layers_.erase(match);
    if (!layer.image.isNull()) {
      p.resetTransform();
      p.drawImage(layer.origin, layer.image);
      p.setTransform(scaled);
      ++cachedLayersUsed_;
    }
    kept.push_back(std::move(layer));
  }
  layers_ = std::move(kept);
  drawTexts(p, scale_ == 1.0, true);
}

void QtCabView::present() {
  lastPresentChanged_ = !backUnchanged_;
  if (lastPresentChanged_) {
    std::swap(front_, back_);
    shown_ = composed_;
    // The back buffer now holds an older picture: the next compose redraws it whole.
    composed_.valid = false;
  }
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
