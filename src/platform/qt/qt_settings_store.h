// The per-user key-value store on QSettings (INI format) under the user's config folder.
#pragma once

#include <string>

#include "platform/store.h"

namespace rv {

class QtSettingsStore : public KeyValueStore {
 public:
  // The store lives in `path`; empty means <config folder>/Railvane/railvane.ini.
  explicit QtSettingsStore(std::string path = {});

  std::optional<int32_t> readInt(const std::string& key, const std::string& name) override;
  std::optional<std::string> readText(const std::string& key, const std::string& name) override;
  // Copies the store to a temporary file beside it, writes the values there, flushes it to disk
  // and renames it over the store: a crash at any point leaves either the old or the new store.
  bool write(const std::string& key,
             const std::vector<std::pair<std::string, StoreValue>>& values) override;

  const std::string& path() const { return path_; }
  static std::string defaultPath();

 private:
  std::string path_;
};

}  // namespace rv
