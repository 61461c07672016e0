#include "platform/qt/qt_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace rv {
namespace {

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

QString fullKey(const std::string& key, const std::string& name) {
  QString k = qs(key);
  k.replace('\\', '/');
  while (k.startsWith('/')) k.remove(0, 1);
  return k + "/" + qs(name);
}

bool fsyncPath(const QString& path) {
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

QtSettingsStore::QtSettingsStore(std::string path)
    : path_(path.empty() ? defaultPath() : std::move(path)) {}

QtSettingsStore::~QtSettingsStore() = default;

const QSettings* QtSettingsStore::parsed() {
  struct stat sb;
  if (::stat(QFile::encodeName(qs(path_)).constData(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
    parsed_.reset();
    return nullptr;
  }
  const int64_t mtimeNs = int64_t{sb.st_mtim.tv_sec} * 1000000000 + sb.st_mtim.tv_nsec;
  if (!parsed_ || sb.st_size != parsedSize_ || mtimeNs != parsedMtimeNs_ ||
      sb.st_ino != parsedInode_) {
    parsed_ = std::make_unique<QSettings>(qs(path_), QSettings::IniFormat);
    parsedSize_ = sb.st_size;
    parsedMtimeNs_ = mtimeNs;
    parsedInode_ = sb.st_ino;
    ++parseCount_;
  }
  return parsed_.get();
}

bool QtSettingsStore::fail(const std::string& why) {
  lastWriteError_ = path_ + ": " + why;
  return false;
}

std::string QtSettingsStore::defaultPath() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.config";
  return (base + "/Railvane/railvane.ini").toStdString();
}

std::optional<int32_t> QtSettingsStore::readInt(const std::string& key, const std::string& name) {
  const QSettings* s = parsed();
  if (!s) return std::nullopt;
  QVariant v = s->value(fullKey(key, name));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  int value = v.toString().trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::string> QtSettingsStore::readText(const std::string& key,
                                                     const std::string& name) {
  const QSettings* s = parsed();
  if (!s) return std::nullopt;
  QVariant v = s->value(fullKey(key, name));
  if (!v.isValid()) return std::nullopt;
  // A text with commas that was written without quotes (by hand, or by another program) reads
  // back as a list; it is the text all the same.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
  return v.toString().toStdString();
}

bool QtSettingsStore::write(const std::string& key,
                            const std::vector<std::pair<std::string, StoreValue>>& values) {
  QString target = qs(path_);
  QFileInfo info(target);
  if (!QDir().mkpath(info.absolutePath())) {
    return fail("its folder cannot be made: " + std::string(std::strerror(errno)));
  }
  if (info.exists() && !info.isFile()) return fail("it is not a file");
  QString temp = target + ".tmp";
  QFile::remove(temp);
  if (info.exists()) {
    QFile source(target);
    if (!source.open(QIODevice::ReadOnly)) return fail("it cannot be read");
    source.close();
    if (!QFile::copy(target, temp)) return fail("its folder cannot be written");
  }
  {
    QSettings s(temp, QSettings::IniFormat);
    for (const auto& [name, value] : values) {
      QString k = fullKey(key, name);
      if (auto* i = std::get_if<int32_t>(&value)) {
        s.setValue(k, *i);
      } else {
        s.setValue(k, qs(std::get<std::string>(value)));
      }
    }
    s.sync();
    if (s.status() != QSettings::NoError) {
      // A store that is no INI file is left as it is for the user to see, not overwritten.
      const bool damaged = s.status() == QSettings::FormatError;
      QFile::remove(temp);
      return fail(damaged ? "it is damaged (not an INI file)" : "its folder cannot be written");
    }
  }
  if (!fsyncPath(temp)) {
    QFile::remove(temp);
    return fail("its folder cannot be written");
  }
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    const std::string why = std::strerror(errno);
    QFile::remove(temp);
    return fail("it cannot be replaced: " + why);
  }
  fsyncPath(info.absolutePath());
  lastWriteError_.clear();
  return true;
}

}  // namespace rv
