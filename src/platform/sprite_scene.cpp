/*
 * Keeps a scene of images and sprites in two vectors whose indices serve as their ids. addImage
 * loads a picture through the PictureLoader under the id it will get, and sets its transparent
 * color before storing it. Sprites refer to images by that index. Sprite setters ignore ids that
 * are out of range. drawOrder sorts the ids by z. clear drops both lists, so ids restart at 0.
 */
#include "platform/sprite_scene.h"

#include <algorithm>
#include <numeric>

namespace rv {
namespace {

// Compares ASCII letters without regard to case; all other bytes must match exactly.
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int SpriteScene::addImage(PictureLoader& loader, const std::string& name, const std::string& path,
                          int patternWidth, int patternHeight, bool transparent,
                          std::optional<Argb> transparentColor) {
  // The id is the next free slot and is passed to the loader before the image is stored. A failed
  // load or a failed transparent-color call returns -1 and leaves images_ unchanged.
  int id = static_cast<int>(images_.size());
  auto info = loader.load(id, path);
  if (!info) return -1;
  ImageItem item;
  item.name = name;
  item.path = path;
  item.width = info->width;
  item.height = info->height;
  item.patternWidth = patternWidth;
  item.patternHeight = patternHeight;
  item.transparent = transparent;
  // Without a given color, the picture's bottom-left pixel becomes the transparent color. It is
  // stored even when transparent is false.
  item.transparentColor = transparentColor.value_or(info->bottomLeft);
  // When transparent is false, the loader is told there is no transparent color.
  if (!loader.setTransparentColor(
          id, transparent ? std::optional<Argb>(item.transparentColor) : std::nullopt)) {
    return -1;
  }
  images_.push_back(item);
  return id;
}

int SpriteScene::findImage(const std::string& name) const {
  for (size_t i = 0; i < images_.size(); ++i) {
    if (sameName(images_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const ImageItem* SpriteScene::image(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size())) return nullptr;
  return &images_[index];
}

// The image index is not checked here, and width and height are kept as given.
int SpriteScene::addSprite(int image, double x, double y, int z, int width, int height) {
  Sprite s;
  s.image = image;
  s.x = x;
  s.y = y;
  s.z = z;
  s.width = width;
  s.height = height;
  sprites_.push_back(s);
  return static_cast<int>(sprites_.size()) - 1;
}

Sprite* SpriteScene::sprite(int id) {
  if (id < 0 || id >= static_cast<int>(sprites_.size())) return nullptr;
  return &sprites_[id];
}

const Sprite* SpriteScene::sprite(int id) const {
  if (id < 0 || id >= static_cast<int>(sprites_.size())) return nullptr;
  return &sprites_[id];
}

void SpriteScene::setVisible(int id, bool visible) {
  if (auto* s = sprite(id)) s->visible = visible;
}
bool SpriteScene::visible(int id) const {
  auto* s = sprite(id);
  return s && s->visible;
}
void SpriteScene::setImage(int id, int image) {
  auto* s = sprite(id);
  // this-> is needed because the parameter named image hides the member function.
  const ImageItem* item = this->image(image);
  if (!s || !item) return;
  s->image = image;
  // A new image resizes the sprite to one cell of that image and restarts it at pattern 0.
  s->width = item->cellWidth();
  s->height = item->cellHeight();
  s->pattern = 0;
}
void SpriteScene::setPattern(int id, int pattern) {
  if (auto* s = sprite(id)) s->pattern = pattern;
}
int SpriteScene::pattern(int id) const {
  auto* s = sprite(id);
  return s ? s->pattern : 0;
}
void SpriteScene::setY(int id, double y) {
  if (auto* s = sprite(id)) s->y = y;
}
void SpriteScene::setX(int id, double x) {
  if (auto* s = sprite(id)) s->x = x;
}
void SpriteScene::setAngle(int id, int angle) {
  if (auto* s = sprite(id)) s->angle = angle;
}
void SpriteScene::setHeight(int id, int height) {
  if (auto* s = sprite(id)) s->height = height;
}
void SpriteScene::setAlpha(int id, int alpha) {
  // Example: an alpha of 300 is stored as 255, and -5 is stored as 0.
  if (auto* s = sprite(id)) s->alpha = std::clamp(alpha, 0, 255);
}

std::vector<int> SpriteScene::drawOrder() const {
  std::vector<int> order(sprites_.size());
  std::iota(order.begin(), order.end(), 0);
  // stable_sort keeps insertion order among equal z. Sprites 0 (z 2), 1 (z 1) and 2 (z 2) are
  // drawn in the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return sprites_[a].z < sprites_[b].z; });
  return order;
}

void SpriteScene::clear() {
  // Sprites keep image indices, so both lists are cleared together.
  images_.clear();
  sprites_.clear();
}

}  // namespace rv
