// The sprite scene of the cab view as plain data: an image list of named pictures cut into
// patterns, and sprites that show one pattern of one image at a position, in Z order. Start-up
// builds it from what the data files name; the simulation only sets pattern, visibility and
// position; the view draws it. Pixels live behind the PictureLoader, so the core never touches
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rv {

// 0xAARRGGBB.
using Argb = uint32_t;

struct PictureInfo {
  int width = 0;
  int height = 0;
  Argb bottomLeft = 0;  // colour of the pixel at (0, height - 1)
};

// Loads pictures (BMP, JPEG, PNG) and keeps their pixels under an id for the view.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Loads the file; nullopt when it cannot be loaded (a missing file, a folder or a FIFO in its
  // place, a picture that cannot be decoded, or one beyond the loader's memory budget). The id is
  // the scene's image index. A picture is ready to draw once its transparent colour is set.
  virtual std::optional<PictureInfo> load(int id, const std::string& path) = 0;
  // Tells the pixel owner which colour is transparent for the picture with this id (none: the
  // picture is opaque). False when the picture cannot be made ready.
  virtual bool setTransparentColor(int id, std::optional<Argb> color) = 0;
  // Forgets every picture (a new run begins).
  virtual void clear() {}
  // Why the last load failed, for the user; empty when the loader has nothing to add to "the
  // file cannot be loaded".
  virtual std::string lastFailure() const { return {}; }
};

struct ImageItem {
  std::string name;
  std::string path;
  int width = 0;
  int height = 0;
  int patternWidth = 0;  // the size of one pattern; the whole image when <= 0
  int patternHeight = 0;
  bool transparent = false;
  Argb transparentColor = 0;

  int cellWidth() const { return patternWidth > 0 ? patternWidth : width; }
  int cellHeight() const { return patternHeight > 0 ? patternHeight : height; }
  int columns() const { return cellWidth() > 0 ? width / cellWidth() : 0; }
  int rows() const { return cellHeight() > 0 ? height / cellHeight() : 0; }
  int patternCount() const { return columns() * rows(); }
};

struct Sprite {
  int image = -1;
  double x = 0;
  double y = 0;
  int z = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  int pattern = 0;
  int alpha = 255;  // 0 ... 255
  int angle = 0;    // rotation in 1/1023 of a turn
  bool operator==(const Sprite&) const = default;
};

class SpriteScene {
 public:
  // Adds a named image loaded from the file. With transparent set, the transparent colour is the
  // given one or, when none is given, the picture's bottom-left pixel. Returns the image index,
  // or -1 when the picture cannot be loaded (nothing is added then).
  int addImage(PictureLoader& loader, const std::string& name, const std::string& path,
               int patternWidth, int patternHeight, bool transparent,
               std::optional<Argb> transparentColor = std::nullopt);
  // Case-insensitive lookup by name; -1 when absent.
  int findImage(const std::string& name) const;
  const ImageItem* image(int index) const;

  // Creates a sprite showing the image; returns its id.
  int addSprite(int image, double x, double y, int z, int width, int height);
  // The sprite with this id, or nullptr: ids that were never created are ignored by every setter.
  Sprite* sprite(int id);
  const Sprite* sprite(int id) const;

  void setVisible(int id, bool visible);
  bool visible(int id) const;
  void setPattern(int id, int pattern);
  // Makes the sprite show another image (its first pattern, at that image's cell size); nothing
  // happens when either does not exist.
  void setImage(int id, int image);
  int pattern(int id) const;
  void setY(int id, double y);
  void setX(int id, double x);
  void setAngle(int id, int angle);
  void setHeight(int id, int height);
  void setAlpha(int id, int alpha);

  const std::vector<ImageItem>& images() const { return images_; }
  const std::vector<Sprite>& sprites() const { return sprites_; }
  // Sprite ids in drawing order: ascending Z, creation order among equal Z.
  std::vector<int> drawOrder() const;
  void clear();

 private:
  std::vector<ImageItem> images_;
  std::vector<Sprite> sprites_;
};

}  // namespace rv
