// The cab view drawn with QPainter on QImage buffers: the video surface that carries the
// texts, and a back buffer composed from the surface and the sprite scene, then presented.
//
// Sprites are drawn in Z order (creation order among equal Z) into the rectangle x, y, width,
// height, showing pattern k of their image (column k mod columns, row k div columns); a pattern
// outside the image draws nothing. A rotated sprite (a needle) turns about the centre of its
// rectangle, which for an unscaled needle is the centre of the needle image: needle pictures are
// drawn with the pivot of the needle in their middle.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <functional>
#include <map>

#include "platform/cab_view.h"
#include "platform/qt/qt_picture_loader.h"
#include "state/driving_state.h"

namespace rv {

class QtCabView : public CabView {
 public:
  // A view of width x height pixels (the settings' videoWidth and videoHeight) drawing the
  // pictures of `pictures`.
  QtCabView(const QtPictureLoader& pictures, int width, int height);

  bool hasSurface() const override { return !surface_.isNull(); }
  void loadSurface(const FrameBuffer& frame) override;
  TextExtent drawText(int x, int y, int pointSize, Argb color, const std::string& text) override;
  bool canDraw() const override { return !back_.isNull(); }
  void compose(const SpriteScene& scene) override;
  void present() override;
  void setWindowAlpha(int alpha) override;
  void closeWindow() override;
  void idleSleep(int ms) override;

  // The picture last presented.
  const QImage& presented() const { return front_; }
  const QImage& surface() const { return surface_; }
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
  const QFont& fontFor(int pointSize);
  const QFontMetrics& metricsFor(int pointSize);
  const QImage& clockHandsOnly();
  void endTexts();

  const QtPictureLoader& pictures_;
  QImage surface_;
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
  QPainter textPainter_;
};

// Draws the analog clock: the window face colour with three black hands from the centre.
QImage renderClockFace(const ClockHands& hands);

}  // namespace rv
