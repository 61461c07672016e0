/*
 * Loads sprite pictures with QImageReader into two caches: decoded sources keyed by file identity,
 * and ready-to-draw copies keyed by identity and transparent colour. load() decodes a file only
 * the first time its identity is seen, maps the id to that source and resets the id's picture.
 * setTransparentColor() must follow before picture() returns anything but a null image. Each
 * decoded source and ready copy counts against one byte budget, and clear() empties both caches
 * and the count.
 */
#include "platform/qt/qt_picture_loader.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QImageReader>

#include "platform/file_resolve.h"
#include "platform/text_file.h"

namespace rv {
namespace {

constexpr int64_t kMiB = 1024 * 1024;

// The same file reached by two names is one picture.
std::string fileIdentity(const std::string& path) {
  // Device and inode identify the file whatever name reaches it; when stat fails, the path itself
  // is the key.
  struct stat sb;
  if (::stat(path.c_str(), &sb) == 0) {
    return std::to_string(sb.st_dev) + ":" + std::to_string(sb.st_ino);
  }
  return path;
}

QImage makeReady(const QImage& source, std::optional<Argb> color) {
  if (!color) return source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage img = source.copy();
  // Alpha is forced to opaque on both sides, so only the colour is compared; matching pixels
  // become fully transparent.
  const QRgb key = *color | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QtPictureLoader::QtPictureLoader(int64_t budgetBytes) : budgetBytes_(budgetBytes) {
  // Qt refuses pictures above its own allocation limit (128 MB); this loader keeps a budget of
  // its own instead.
  QImageReader::setAllocationLimit(static_cast<int>(std::min<int64_t>(budgetBytes / kMiB, 4096)));
}

bool QtPictureLoader::fail(const std::string& text) {
  lastFailure_ = text;
  return false;
}

std::optional<PictureInfo> QtPictureLoader::load(int id, const std::string& path) {
  lastFailure_.clear();
  if (id < 0) return std::nullopt;
  const std::string resolved = resolveDataPath(path);
  const std::string key = fileIdentity(resolved);
  auto it = sources_.find(key);
  if (it == sources_.end()) {
    auto bytes = readFileBytes(resolved);
    if (!bytes) {
      fail(path + ": the file cannot be read");
      return std::nullopt;
    }
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The decoded picture and the copy ready to draw.
    const int64_t needed = size.isValid() ? int64_t{size.width()} * size.height() * 4 * 2 : 0;
    if (!fits(needed)) {
      fail(path + ": the pictures of this run would need more than " +
           std::to_string(budgetBytes_ / kMiB) + " MB of memory");
      return std::nullopt;
    }
    QImage img = reader.read();
    if (img.isNull()) {
      fail(path + ": the picture cannot be decoded");
      return std::nullopt;
    }
    img = img.convertToFormat(QImage::Format_ARGB32);
    if (img.isNull()) {
      fail(path + ": the picture cannot be converted");
      return std::nullopt;
    }
    if (!fits(img.sizeInBytes())) {
      fail(path + ": the pictures of this run would need more than " +
           std::to_string(budgetBytes_ / kMiB) + " MB of memory");
      return std::nullopt;
    }
    ++decodeCount_;
    decodedBytes_ += img.sizeInBytes();
    Source s;
    s.info.width = img.width();
    s.info.height = img.height();
    s.info.bottomLeft = img.pixel(0, img.height() - 1);
    s.image = std::move(img);
    it = sources_.emplace(key, std::move(s)).first;
  }
  if (static_cast<size_t>(id) >= sourceOf_.size()) {
    sourceOf_.resize(id + 1);
    pictures_.resize(id + 1);
  }
  sourceOf_[id] = key;
  // A reloaded id loses its old picture until its transparent colour is set again.
  pictures_[id] = QImage();  // ready once its transparent colour is set
  return it->second.info;
}

bool QtPictureLoader::setTransparentColor(int id, std::optional<Argb> color) {
  if (id < 0 || static_cast<size_t>(id) >= sourceOf_.size()) return false;
  auto source = sources_.find(sourceOf_[id]);
  if (source == sources_.end()) return false;
  // Ids that name the same file with the same colour share one ready image.
  const ReadyKey key{sourceOf_[id], color};
  auto it = ready_.find(key);
  if (it == ready_.end()) {
    const int64_t bytes = source->second.image.sizeInBytes();
    if (!fits(bytes)) {
      fail("the pictures of this run would need more than " + std::to_string(budgetBytes_ / kMiB) +
           " MB of memory");
      // On failure the id holds a null picture rather than a stale one.
      pictures_[id] = QImage();
      return false;
    }
    QImage img = makeReady(source->second.image, color);
    if (img.isNull()) {
      fail("a picture cannot be converted");
      pictures_[id] = QImage();
      return false;
    }
    decodedBytes_ += img.sizeInBytes();
    it = ready_.emplace(key, std::move(img)).first;
  }
  pictures_[id] = it->second;  // shared, not copied
  return true;
}

void QtPictureLoader::clear() {
  sources_.clear();
  ready_.clear();
  sourceOf_.clear();
  pictures_.clear();
  decodedBytes_ = 0;
  decodeCount_ = 0;
  lastFailure_.clear();
}

const QImage& QtPictureLoader::picture(int id) const {
  // Every id out of range gets a reference to this one null image.
  static const QImage kNone;
  if (id < 0 || static_cast<size_t>(id) >= pictures_.size()) return kNone;
  return pictures_[id];
}

}  // namespace rv
