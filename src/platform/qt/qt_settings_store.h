// The per-user key-value store on QSettings (INI format) under the user's config folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QSettings;

#include "platform/store.h"

namespace rv {

class QtSettingsStore : public KeyValueStore {
 public:
  // The store lives in `path`; empty means <config folder>/Railvane/railvane.ini.
  explicit QtSettingsStore(std::string path = {});
  ~QtSettingsStore() override;

  std::optional<int32_t> readInt(const std::string& key, const std::string& name) override;
  std::optional<std::string> readText(const std::string& key, const std::string& name) override;
  // Under the store's write lock (<store>.lock beside it; other programs writing the same store
  // take it too), copies the store as it is now to a temporary file of this write beside it,
  // writes the values there, flushes it to disk and renames it over the store: a crash at any
  // point leaves either the old or the new store, and values another program wrote stay. A lock
  // that cannot be taken within a second, or that is no file (a folder, a link), fails the write.
  // A store that is a symbolic link is written through the link: the link stays and its target
  // is replaced.
  bool write(const std::string& key,
             const std::vector<std::pair<std::string, StoreValue>>& values) override;

  std::string lastWriteError() const override { return lastWriteError_; }

  const std::string& path() const { return path_; }
  static std::string defaultPath();
  // How long a write waits for the write lock.
  static constexpr int kLockWaitMs = 1000;
  // How often the store file was parsed (reads share one parse while the file is unchanged).
  int parseCount() const { return parseCount_; }

 private:
  // The store as last parsed; parsed again when the file changed since.
  const QSettings* parsed();
  bool fail(const std::string& why);

  std::string path_;
  std::string lastWriteError_;
  std::unique_ptr<QSettings> parsed_;
  int64_t parsedSize_ = -1;
  int64_t parsedMtimeNs_ = -1;
  uint64_t parsedInode_ = 0;
  int parseCount_ = 0;
};

}  // namespace rv
