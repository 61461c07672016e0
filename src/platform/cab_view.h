// The cab view as the idle loop sees it: the video surface that texts are drawn on, the
// composition of video and sprites into the back buffer, and the window that shows it (its alpha
// for the fade-out, and closing it). The desktop draws with QPainter; tests record the calls;
// without a view (a null pointer in the session) nothing is drawn.
#pragma once

#include <string>

#include "platform/sprite_scene.h"
#include "platform/video.h"

namespace rv {

struct TextExtent {
  int width = 0;
  int height = 0;
};

class CabView {
 public:
  virtual ~CabView() = default;

  // Whether the video surface exists (it is created with the view, videoWidth x videoHeight).
  virtual bool hasSurface() const = 0;
  // Replaces the surface's content with the frame (a frame of another size is scaled to the
  // surface; an empty frame leaves a black surface). A view may read the frame only when it
  // composes: the frame must stay as it is until then.
  virtual void loadSurface(const FrameBuffer& frame) = 0;
  // Draws a text onto the surface with its top-left corner at (x, y), in the cab view's font
  // (bold italic) at `pointSize` points, without background; returns its measured extent.
  virtual TextExtent drawText(int x, int y, int pointSize, Argb color, const std::string& text) = 0;
  // As drawText, but the text lies over the sprites when the view is composed: nothing of the
  // panel or the signs covers it.
  virtual TextExtent drawTextOver(int x, int y, int pointSize, Argb color,
                                  const std::string& text) = 0;

  // Whether the back buffer can be drawn into now.
  virtual bool canDraw() const = 0;
  // Fills the back buffer with black, draws the surface at (0, 0), then every visible sprite in
  // Z order, then the texts drawn over the sprites.
  virtual void compose(const SpriteScene& scene) = 0;
  // Shows the back buffer.
  virtual void present() = 0;

  // The window's alpha, 0 (invisible) ... 255 (opaque).
  virtual void setWindowAlpha(int alpha) = 0;
  // Closes the driving window (the fade-out ended).
  virtual void closeWindow() = 0;
  // The short sleep of the idle loop's frame cap (1 ms or 0 ms, a yield). A simulated clock
  // returns at once.
  virtual void idleSleep(int ms) = 0;
};

}  // namespace rv
