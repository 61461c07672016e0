// An in-memory key-value store for tests and the headless runner.
#pragma once

#include <map>

#include "platform/store.h"

namespace rv {

// The helpers change values_ directly: set() ignores failWrites and is not counted in writeCount.
class MemoryStore : public KeyValueStore {
 public:
  std::optional<int32_t> readInt(const std::string& key, const std::string& name) override;
  std::optional<std::string> readText(const std::string& key, const std::string& name) override;
  bool write(const std::string& key,
             const std::vector<std::pair<std::string, StoreValue>>& values) override;

  // Test helpers.
  void set(const std::string& key, const std::string& name, StoreValue v) {
    values_[key][name] = std::move(v);
  }
  // erase() on an unknown key creates an empty map for it; reads still find nothing.
  void erase(const std::string& key, const std::string& name) { values_[key].erase(name); }
  bool failWrites = false;
  // Counts successful write() calls, not the values written.
  int writeCount = 0;

 private:
  std::map<std::string, std::map<std::string, StoreValue>> values_;
};

}  // namespace rv
