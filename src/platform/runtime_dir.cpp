#include "platform/runtime_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace rv {
namespace {

// A folder of this user that nobody else may enter, made when absent.
bool privateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 0777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

std::string userName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) {
    return pw->pw_name;
  }
  return std::to_string(geteuid());
}

}  // namespace

std::string ensureRuntimeDir() {
  if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
  // A TMPDIR that names no folder is passed over for /tmp (Qt would otherwise make its folder
  // at the root of the file system).
  std::vector<std::string> bases;
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) bases.push_back(tmp);
  bases.push_back("/tmp");
  for (const std::string& base : bases) {
    struct stat st {};
    if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    std::string path = base + "/runtime-" + userName();
    if (!privateFolder(path)) {
      std::string pattern = base + "/railvane-runtime-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) continue;
      path = pattern;
    }
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    return path;
  }
  return {};
}

}  // namespace rv
