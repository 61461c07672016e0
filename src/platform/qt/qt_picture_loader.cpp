#include "platform/qt/qt_picture_loader.h"

#include "platform/file_resolve.h"

namespace rv {

std::optional<PictureInfo> QtPictureLoader::load(int id, const std::string& path) {
  if (id < 0) return std::nullopt;
  QImage img(QString::fromStdString(resolveDataPath(path)));
  if (img.isNull()) return std::nullopt;
  img = img.convertToFormat(QImage::Format_ARGB32);
  if (static_cast<size_t>(id) >= pictures_.size()) pictures_.resize(id + 1);
  PictureInfo info;
  info.width = img.width();
  info.height = img.height();
  info.bottomLeft = img.pixel(0, img.height() - 1);
  pictures_[id] = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return info;
}

void QtPictureLoader::setTransparentColor(int id, std::optional<Argb> color) {
  if (id < 0 || static_cast<size_t>(id) >= pictures_.size() || !color) return;
  QImage img = pictures_[id].convertToFormat(QImage::Format_ARGB32);
  const QRgb key = *color | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
  }
  pictures_[id] = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& QtPictureLoader::picture(int id) const {
  static const QImage kNone;
  if (id < 0 || static_cast<size_t>(id) >= pictures_.size()) return kNone;
  return pictures_[id];
}

}  // namespace rv
