/*
 * Maps a Windows-style path onto this file system. Backslashes become slashes; a path that does
 * not exist is rebuilt one component at a time, and each missing component is replaced by the
 * first folder entry that matches it ignoring ASCII case. dataFileExists builds on that result,
 * while splitPath works on the text alone and accepts either separator.
 */
#include "platform/file_resolve.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rv {
namespace {

// Only the ASCII letters A to Z are folded, so any other byte, including each byte of a multibyte
// UTF-8 name, must match exactly.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string resolveDataPath(const std::string& windowsPath) {
  std::string path = windowsPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::error_code ec;
  // An empty path, or one that already exists, is returned without reading any folder; an error
  // from exists() counts as not existing.
  if (path.empty() || fs::exists(path, ec)) return path;

  // Walk the components; keep exact matches, look up the others case-insensitively.
  fs::path p(path);
  fs::path resolved;
  bool first = true;
  for (const auto& part : p) {
    std::string name = part.string();
    if (first) {
      first = false;
      // The root of an absolute path is kept as "/" so that the lookups start from it.
      if (p.is_absolute() && name == "/") {
        resolved = "/";
        continue;
      }
    }
    if (name.empty() || name == "." || name == "..") {
      resolved /= part;
      continue;
    }
    fs::path candidate = resolved.empty() ? fs::path(name) : resolved / name;
    if (fs::exists(candidate, ec)) {
      resolved = candidate;
      continue;
    }
    // With nothing resolved yet, a relative path's first component is looked up in the current
    // directory.
    fs::path folder = resolved.empty() ? fs::path(".") : resolved;
    bool found = false;
    // If several entries differ only in case, the first in iteration order wins; an unreadable
    // folder ends the loop with found still false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      if (equalsIgnoreCase(entry, name)) {
        candidate = resolved.empty() ? fs::path(entry) : resolved / entry;
        found = true;
        break;
      }
    }
    // One unmatched component gives back the whole slash-converted path, not the part resolved so
    // far.
    if (!found) return path;
    resolved = candidate;
  }
  return resolved.string();
}

bool dataFileExists(const std::string& windowsPath) {
  std::error_code ec;
  return fs::is_regular_file(resolveDataPath(windowsPath), ec);
}

// Example: "a\b/c.wav" is cut at index 3, giving "a\b/" and "c.wav"; without a separator the
// folder is empty and the file is the whole path.
std::string splitPath(const std::string& path, int part) {
  size_t cut = path.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
  if (part == 0) return folder;
  if (part == 1) return file;
  return {};
}

}  // namespace rv
