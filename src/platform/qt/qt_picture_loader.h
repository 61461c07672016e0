// Pictures of the sprite scene loaded with QImage (BMP, JPEG, PNG). A transparent colour is
// turned into alpha once, when it is set, so drawing needs no colour keying.
//
// A file is decoded once however often a pack names it: every id that names the same file (and
// the same transparent colour) shares one picture. The decoded pictures of a run are held within
// a memory budget; a picture that would exceed it is refused with a message that says so.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sprite_scene.h"

namespace rv {

class QtPictureLoader : public PictureLoader {
 public:
  static constexpr int64_t kDefaultBudgetBytes = int64_t{1} << 30;  // 1 GiB

  explicit QtPictureLoader(int64_t budgetBytes = kDefaultBudgetBytes);

  std::optional<PictureInfo> load(int id, const std::string& path) override;
  bool setTransparentColor(int id, std::optional<Argb> color) override;
  void clear() override;
  std::string lastFailure() const override { return lastFailure_; }

  // The picture with this id, ready to draw (ARGB32 premultiplied), or a null image.
  const QImage& picture(int id) const;

  // Bytes held by the distinct decoded pictures, and how many files were decoded.
  int64_t decodedBytes() const { return decodedBytes_; }
  int decodeCount() const { return decodeCount_; }

 private:
  struct Source {
    QImage image;  // ARGB32 as decoded
    PictureInfo info;
  };
  using ReadyKey = std::pair<std::string, std::optional<Argb>>;

  bool fail(const std::string& text);
  bool fits(int64_t bytes) const { return decodedBytes_ + bytes <= budgetBytes_; }

  int64_t budgetBytes_;
  int64_t decodedBytes_ = 0;
  int decodeCount_ = 0;
  std::string lastFailure_;
  std::map<std::string, Source> sources_;  // by file identity
  std::map<ReadyKey, QImage> ready_;       // premultiplied, with the transparent colour applied
  std::vector<std::string> sourceOf_;      // id -> file identity
  std::vector<QImage> pictures_;           // id -> picture to draw
};

}  // namespace rv
