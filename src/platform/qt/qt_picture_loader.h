// Pictures of the sprite scene loaded with QImage (BMP, JPEG, PNG). A transparent colour is
// turned into alpha once, when it is set, so drawing needs no colour keying.
#pragma once

#include <QImage>
#include <vector>

#include "platform/sprite_scene.h"

namespace rv {

class QtPictureLoader : public PictureLoader {
 public:
  std::optional<PictureInfo> load(int id, const std::string& path) override;
  void setTransparentColor(int id, std::optional<Argb> color) override;

  // The picture with this id, ready to draw (ARGB32 premultiplied), or a null image.
  const QImage& picture(int id) const;

 private:
  std::vector<QImage> pictures_;
};

}  // namespace rv
