#include "platform/qt/qt_settings_store.h"

#include <fcntl.h>
#include <unistd.h>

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

std::string QtSettingsStore::defaultPath() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.config";
  return (base + "/Railvane/railvane.ini").toStdString();
}

std::optional<int32_t> QtSettingsStore::readInt(const std::string& key, const std::string& name) {
  if (!QFileInfo::exists(qs(path_))) return std::nullopt;
  QSettings s(qs(path_), QSettings::IniFormat);
  QVariant v = s.value(fullKey(key, name));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  int value = v.toString().trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::string> QtSettingsStore::readText(const std::string& key,
                                                     const std::string& name) {
  if (!QFileInfo::exists(qs(path_))) return std::nullopt;
  QSettings s(qs(path_), QSettings::IniFormat);
  QVariant v = s.value(fullKey(key, name));
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

bool QtSettingsStore::write(const std::string& key,
                            const std::vector<std::pair<std::string, StoreValue>>& values) {
  QString target = qs(path_);
  QFileInfo info(target);
  if (!QDir().mkpath(info.absolutePath())) return false;
  QString temp = target + ".tmp";
  QFile::remove(temp);
  if (info.exists() && !QFile::copy(target, temp)) return false;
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
      QFile::remove(temp);
      return false;
    }
  }
  if (!fsyncPath(temp)) {
    QFile::remove(temp);
    return false;
  }
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temp);
    return false;
  }
  fsyncPath(info.absolutePath());
  return true;
}

}  // namespace rv
