// A picture loader without pixels, for tests and tools that only need picture sizes.
#pragma once

#include <map>
#include <set>

#include "platform/file_resolve.h"
#include "platform/sprite_scene.h"

namespace rv {

// Hands out picture sizes without reading pixels; every call is recorded so that tests can check
// which files were asked for.
class MemoryPictureLoader : public PictureLoader {
 public:
  std::optional<PictureInfo> load(int, const std::string& path) override {
    std::string p = resolveDataPath(path);
    loaded.push_back(path);
    // Lookups use the path as given: sizes first, then missing, then, with requireFiles, the
    // file's existence after case-insensitive resolution. Failed loads are recorded in loaded as
    // well.
    if (auto it = sizes.find(path); it != sizes.end()) return it->second;
    if (missing.count(path) || (requireFiles && !dataFileExists(path))) return std::nullopt;
    return defaultInfo;
  }
  bool setTransparentColor(int id, std::optional<Argb> color) override {
    // Always succeeds; nullopt is stored per id too.
    transparent[id] = color;
    return true;
  }

  std::map<std::string, PictureInfo> sizes;
  std::set<std::string> missing;
  bool requireFiles = false;
  PictureInfo defaultInfo{32, 32, 0xFF00FF00};
  std::vector<std::string> loaded;
  std::map<int, std::optional<Argb>> transparent;
};

}  // namespace rv
