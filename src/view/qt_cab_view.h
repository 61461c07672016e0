// The cab view drawn with QPainter on QImage buffers: the video surface that carries the
// texts, and a back buffer composed from the surface and the sprite scene, then presented.
//
// Sprites are drawn in Z order (creation order among equal Z) into the rectangle x, y, width,
// height, showing pattern k of their image (column k mod columns, row k div columns); a pattern
// outside the image draws nothing. A rotated sprite (a needle) turns about the centre of its
// rectangle, which for an unscaled needle is the centre of the needle image: needle pictures are
// drawn with the pivot of the needle in their middle.
//
// The view is composed at its presentation size: `scale` times the view's own size. Everything
// is drawn at that size (the video frame should already arrive at it, the texts are laid out in
// view coordinates and drawn under the scale), so that presenting needs no further scaling.
//
// Composing is cheap when little changed. Sprites that kept their pattern, place, visibility
// and picture for a few passes, and lie next to each other in the drawing order, are drawn
// once into a transparent layer that later passes blend in one step; sprites that change
// (needles, the digital speed) are drawn every pass. A pass in which nothing changed at all
// (the same video frame, the same texts, the same sprites) composes nothing and presents the
// picture already shown. The straightforward full redraw (caching off) is kept as the
// reference the cached composition is tested against: at scale 1 the two agree pixel for pixel.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/cab_view.h"
#include "platform/qt/qt_picture_loader.h"
#include "state/driving_state.h"

namespace rv {

class QtCabView : public CabView {
 public:
  // A view of width x height pixels (the settings' videoWidth and videoHeight) drawing the
  // pictures of `pictures`.
  QtCabView(const QtPictureLoader& pictures, int width, int height);

  bool hasSurface() const override { return viewWidth_ > 0 && viewHeight_ > 0; }
  // The frame is read when the view is composed: it must stay as it is until the next compose
  // (or the next loadSurface).
  void loadSurface(const FrameBuffer& frame) override;
  TextExtent drawText(int x, int y, int pointSize, Argb color, const std::string& text) override;
  TextExtent drawTextOver(int x, int y, int pointSize, Argb color,
                          const std::string& text) override;
  bool canDraw() const override { return !back_.isNull(); }
  void compose(const SpriteScene& scene) override;
  void present() override;
  void setWindowAlpha(int alpha) override;
  void closeWindow() override;
  void idleSleep(int ms) override;

  // The presentation scale (1 to 16): the composed picture is the view's size times it, rounded.
  // A new scale composes everything afresh.
  void setScale(double scale);
  double scale() const { return scale_; }
  QSize viewSize() const { return {viewWidth_, viewHeight_}; }
  QSize composedSize() const { return size_; }
  // Caching of unchanged sprites and passes (on by default); off, every compose redraws the
  // whole picture from the surface and the scene.
  void setCaching(bool on);
  // Whether the last present showed a new picture (false: nothing had changed).
  bool lastPresentChanged() const { return lastPresentChanged_; }
  // How many sprite layers the last compose blended from the cache (for tests and benchmarks).
  int cachedLayersUsed() const { return cachedLayersUsed_; }

  // The picture last presented.
  const QImage& presented() const { return front_; }
  // The surface: the loaded frame with the texts drawn since, at the composed size.
  QImage surface();
  int windowAlpha() const { return windowAlpha_; }
  bool closeRequested() const { return closeRequested_; }
  // The analog clock's 50 x 50 face with the hands of `hands`, redrawn when they changed.
  const QImage& clockFace(const ClockHands& hands);
  // The sprite that shows the analog clock with the hands of `hands` (which must outlive the
  // view); the face colour is transparent there, as the bottom-left colour of every panel
  // picture, so that only the hands lie over the panel. -1 shows no clock.
  void showClock(int sprite, const ClockHands* hands);

  // Whether idleSleep really sleeps (the headless runner's simulated clock does not).
  bool sleeps = true;
  // Called after present, setWindowAlpha and closeWindow, for the window that shows the view.
  std::function<void()> onPresent;
  std::function<void(int)> onWindowAlpha;
  std::function<void()> onClose;

  // The font of the cab view texts at a size in points (96 pixels per inch).
  static QFont textFont(int pointSize);

 private:
  struct TextItem {
    int x, y, pointSize;
    Argb color;
    QString text;
    bool overSprites = false;
    bool operator==(const TextItem&) const = default;
  };
  TextExtent addText(const TextItem& item);
  // A run of neighbouring unchanged sprites drawn into one transparent picture.
  struct Layer {
    std::vector<int> ids;
    std::vector<Sprite> states;
    int clockVersion = -1;
    QImage image;  // empty when the run draws nothing
    QPoint origin;
  };

  const QFont& fontFor(int pointSize);
  const QFontMetrics& metricsFor(int pointSize);
  const QImage& clockHandsOnly();
  const QImage* pictureOf(int id, const Sprite& s);
  bool cacheable(int id, const Sprite& s, const SpriteScene& scene);
  // `cropped`: a turned picture is drawn from its visible part only.
  void drawSprite(QPainter& p, int id, const Sprite& s, const SpriteScene& scene, bool cropped);
  void drawSurface(QImage& target);
  // `laidOut`: texts are drawn from layouts kept while they stay the same. `overSprites` picks the
  // texts drawn after the sprites instead of those on the surface.
  void drawTexts(QPainter& p, bool laidOut, bool overSprites = false);
  QRect opaquePart(const QImage& picture, const QRect& source);
  void composeFull(const SpriteScene& scene);
  void composeCached(const SpriteScene& scene);
  Layer buildLayer(const std::vector<int>& ids, const SpriteScene& scene);
  void resetCache();
  int clockVersionNow() const { return clockHands_ ? clockHands_->version : -1; }

  const QtPictureLoader& pictures_;
  int viewWidth_ = 0, viewHeight_ = 0;
  double scale_ = 1.0;
  QSize size_;  // the composed size
  bool caching_ = true;

  // The surface: a frame (read at compose) or a scaled copy of one, and the texts drawn on it.
  const FrameBuffer* frame_ = nullptr;
  uint64_t frameVersion_ = 0;
  QImage scaledFrame_;  // a frame of another size, scaled once per version
  uint64_t scaledVersion_ = 0;
  std::vector<TextItem> texts_;

  QImage back_;
  QImage front_;
  QImage clock_;
  int clockVersion_ = -1;
  int clockSprite_ = -1;
  const ClockHands* clockHands_ = nullptr;
  QImage clockHandsOnly_;
  int clockHandsVersion_ = -1;
  int windowAlpha_ = 255;
  bool closeRequested_ = false;
  std::map<int, QFont> fonts_;
  std::map<int, QFontMetrics> metrics_;
  std::map<std::pair<int, QString>, TextExtent> extents_;
  std::map<std::pair<int, QString>, QStaticText> layouts_;
  std::map<std::pair<qint64, std::array<int, 4>>, QRect> opaqueParts_;

  // What the front buffer shows, to recognise a pass that changes nothing.
  struct Shown {
    uint64_t frameVersion = 0;
    std::vector<TextItem> texts;
    std::vector<Sprite> sprites;
    int clockVersion = -1;
    bool valid = false;
  };
  Shown shown_, composed_;
  bool backUnchanged_ = false;
  bool lastPresentChanged_ = false;

  // The sprite cache: each sprite's state at the last compose and the pass it last changed in.
  int64_t pass_ = 0;
  std::vector<Sprite> lastState_;
  std::vector<int64_t> lastChange_;
  int lastClockVersion_ = -1;
  std::vector<Layer> layers_;
  std::unordered_map<qint64, bool> binaryAlpha_;  // by picture cache key
  int cachedLayersUsed_ = 0;
};

// Draws the analog clock: the window face colour with three black hands from the centre.
QImage renderClockFace(const ClockHands& hands);

}  // namespace rv
