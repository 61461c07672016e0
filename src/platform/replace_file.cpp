/*
 * Writes files whole and moves damaged ones aside, using POSIX calls. replaceFile writes into a
 * temporary file beside the target, gives it the old file's permission bits, syncs and closes it,
 * and renames it over the target; the folder is then synced. A failure before the rename unlinks
 * the temporary file and leaves the old file as it was. moveAside tries the suffixed name, then
 * ".2" up to ".999", and claims a free name with a hard link before unlinking the old name.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace rv {
namespace {

std::string errnoText() {
  return std::strerror(errno);
}

// write may take only part of the bytes, so this loops. EINTR retries; any other failure, or a
// count of zero, returns false.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  // A bare name such as "history" has no parent, so the current folder is the one made and later
  // synced.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = path + ": its folder cannot be made: " + ec.message();
    return false;
  }
  // mkostemp replaces the six X's with a unique name, so concurrent writes never share a temporary
  // file.
  std::string temp = path + ".tmp.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ": its folder cannot be written: " + errnoText();
    return false;
  }
  struct stat sb;
  // Only an existing regular file lends its mode; otherwise the temporary file keeps mkostemp's
  // 0600.
  if (::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) ::fchmod(fd, sb.st_mode & 07777);
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is read before close, which may overwrite it.
  const std::string why = written ? std::string() : errnoText();
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    error = path + ": cannot be written: " + (why.empty() ? errnoText() : why);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": cannot be replaced: " + errnoText();
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string moveAside(const std::string& path, const std::string& suffix, std::string& error) {
  for (int n = 1; n < 1000; ++n) {
    // Example: for "h.json" with suffix ".bad", the names tried are "h.json.bad", then
    // "h.json.bad.2", "h.json.bad.3" and so on.
    const std::string aside = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
    struct stat sb;
    // lstat is used so that a dangling link still counts as a taken name.
    if (::lstat(aside.c_str(), &sb) == 0) continue;
    // A hard link, then the old name removed: an existing file is never replaced by a rename.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      if (::unlink(path.c_str()) != 0) {
        error = path + ": cannot be moved aside: " + errnoText();
        ::unlink(aside.c_str());
        return {};
      }
      return aside;
    }
    // EEXIST means another process took the name between the lstat and the link, so the next
    // number is tried.
    if (errno == EEXIST) continue;
    // A file system without hard links: the name was free a moment ago.
    if ((errno == EPERM || errno == ENOTSUP) && ::rename(path.c_str(), aside.c_str()) == 0) {
      return aside;
    }
    error = path + ": cannot be moved to " + aside + ": " + errnoText();
    return {};
  }
  error = path + ": no free name to move it aside";
  return {};
}

}  // namespace rv
