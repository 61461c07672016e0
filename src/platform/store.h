// The per-user key-value store: options, the controller button map and saved driving states.
// Keys are paths such as "Software/Railvane/orbisline"; values are 32-bit integers or texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rv {

using StoreValue = std::variant<int32_t, std::string>;

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // An integer value; nullopt when it is absent or does not hold an integer.
  virtual std::optional<int32_t> readInt(const std::string& key, const std::string& name) = 0;
  // A text value; nullopt when it is absent.
  virtual std::optional<std::string> readText(const std::string& key, const std::string& name) = 0;
  // Writes all values of one key as one transaction: either all of them land or none, and the
  // store on disk is never left truncated, and values that another program wrote to the same
  // store meanwhile are kept. Returns false when the write failed (the store cannot be read, is
  // no store, its folder cannot be written, or another writer holds it for more than a second);
  // lastWriteError() then says why.
  virtual bool write(const std::string& key,
                     const std::vector<std::pair<std::string, StoreValue>>& values) = 0;
  // Why the last failed write failed, in words for the user.
  virtual std::string lastWriteError() const { return "the settings could not be written"; }

  // Failures are shown to the user once per store: true the first time it is asked, false
  // after.
  bool takeFailureReport() {
    if (failureReported_) return false;
    failureReported_ = true;
    return true;
  }

 private:
  bool failureReported_ = false;
};

// The keys the program uses.
inline constexpr const char* kOptionsKey = "Software/Railvane/orbisline";
inline constexpr const char* kControllerKey = "Software/Railvane/dgcontroller";
// The driving window's size and whether it is full screen.
inline constexpr const char* kWindowKey = "Software/Railvane/window";

}  // namespace rv
