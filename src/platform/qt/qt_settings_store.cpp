#include "platform/qt/qt_settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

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

std::string errnoText() {
  return std::strerror(errno);
}

// The file a path names in the end: symbolic links are followed (a relative target counts from
// the link's folder), up to 40 of them; a link to nothing names the file a write makes.
std::string followLinks(std::string path) {
  for (int i = 0; i < 40; ++i) {
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    if (target[0] != '/') {
      const size_t slash = path.rfind('/');
      target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
    path = target;
  }
  return path;
}

// The write lock of a store: an advisory lock (flock) on a file beside it, held while this object
// lives. The lock goes with the process that holds it, so a program that crashed leaves nothing
// that blocks the next write, whatever the lock file holds.
class WriteLock {
 public:
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Takes the lock, waiting at most `waitMs`; empty when taken, otherwise why not.
  std::string take(const std::string& path, int waitMs) {
    // Never through a link, and never blocking on a FIFO put in its place.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      const int error = errno;
      struct stat sb;
      if (::lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        return "its lock file " + path + " is a symbolic link";
      }
      if (error == EISDIR) return "its lock file " + path + " is a folder";
      return "its lock file " + path + " cannot be made: " + std::strerror(error);
    }
    struct stat sb;
    if (::fstat(fd_, &sb) != 0 || !S_ISREG(sb.st_mode)) {
      return "its lock file " + path + " is not a file";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
      if (errno != EWOULDBLOCK && errno != EINTR) {
        return "its lock file " + path + " cannot be locked: " + errnoText();
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return "another program has held its lock file " + path + " for more than " +
               std::to_string(waitMs) + " ms";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  int fd_ = -1;
};

// Copies the whole of `from` (when it exists) into the open file `to`; false when it cannot be
// read or the copy cannot be written.
bool copyInto(const std::string& from, int to, bool& readFailed) {
  readFailed = false;
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    readFailed = errno != ENOENT;
    return !readFailed;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readFailed = true;
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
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
  // A store that is a link is written where the link points, and the link stays.
  const std::string file = followLinks(QFile::encodeName(qs(path_)).toStdString());
  const QString target = QFile::decodeName(QByteArray::fromStdString(file));
  QFileInfo info(target);
  if (!QDir().mkpath(info.absolutePath())) {
    return fail("its folder cannot be made: " + errnoText());
  }
  struct stat sb;
  const bool exists = ::stat(file.c_str(), &sb) == 0;
  if (exists && !S_ISREG(sb.st_mode)) return fail("it is not a file");

  // Another program may be writing the same store: the copy below, the change and the rename
  // happen under its lock, so that what the other one wrote is copied too and never lost.
  WriteLock lock;
  if (std::string why = lock.take(file + ".lock", kLockWaitMs); !why.empty()) return fail(why);

  // A temporary file of this write alone.
  std::string tempName = file + ".tmp.XXXXXX";
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return fail("its folder cannot be written: " + errnoText());
  const QString temp = QFile::decodeName(QByteArray::fromStdString(tempName));
  struct TempFile {
    std::string name;
    bool keep = false;
    ~TempFile() {
      if (!keep) ::unlink(name.c_str());
    }
  } cleanup{tempName};
  bool readFailed = false;
  const bool copied = copyInto(file, fd, readFailed);
  if (copied && exists) ::fchmod(fd, sb.st_mode & 07777);
  const bool closed = ::close(fd) == 0;
  if (readFailed) return fail("it cannot be read");
  if (!copied || !closed) return fail("its folder cannot be written");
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
      return fail(damaged ? "it is damaged (not an INI file)" : "its folder cannot be written");
    }
  }
  if (!fsyncPath(temp)) return fail("its folder cannot be written");
  if (::rename(tempName.c_str(), file.c_str()) != 0) {
    return fail("it cannot be replaced: " + errnoText());
  }
  cleanup.keep = true;
  fsyncPath(info.absolutePath());
  lastWriteError_.clear();
  return true;
}

}  // namespace rv
