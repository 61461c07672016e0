/*
 * Reads and writes a two-level map, key and then name, of StoreValue. readInt returns only integer
 * values; readText returns text as stored and integers as decimal text. write merges names into a
 * key unless failWrites makes it fail.
 */
#include "platform/memory/memory_store.h"

namespace rv {

std::optional<int32_t> MemoryStore::readInt(const std::string& key, const std::string& name) {
  auto k = values_.find(key);
  if (k == values_.end()) return std::nullopt;
  auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  if (auto* i = std::get_if<int32_t>(&v->second)) return *i;
  return std::nullopt;
}

std::optional<std::string> MemoryStore::readText(const std::string& key, const std::string& name) {
  auto k = values_.find(key);
  if (k == values_.end()) return std::nullopt;
  auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&v->second)) return *s;
  // A value that is not text is read as int32_t and written in decimal, so 42 becomes "42".
  return std::to_string(std::get<int32_t>(v->second));
}

bool MemoryStore::write(const std::string& key,
                        const std::vector<std::pair<std::string, StoreValue>>& values) {
  // A refused write changes nothing and is not counted.
  if (failWrites) return false;
  ++writeCount;
  // Names not in values keep their old values, and a later duplicate name overwrites an earlier
  // one.
  for (const auto& [name, value] : values) values_[key][name] = value;
  return true;
}

}  // namespace rv
