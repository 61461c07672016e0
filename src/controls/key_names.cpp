/*
 * Translates the names that scripts and tools use into NamedKey values and characters, and gives
 * each Key enum value a fixed id name in both directions. parseKeyName strips a "Shift+" prefix.
 * It then tries the table of named keys, then the remaining numpad digits, then single characters.
 * pressKey and releaseKey hand a parsed key to the keyboard handlers, marking it held or released
 * first so that per-tick polling sees it.
 */
#include "controls/key_names.h"

#include "state/session_data.h"

#include <iterator>
#include <utility>

namespace rv {

std::optional<char> parseCharName(const std::string& name) {
  if (name == "space") return ' ';
  // "enter" types carriage return 13; a single character must be printable ASCII above space, so a
  // space has to be written "space".
  if (name == "enter") return static_cast<char>(13);
  if (name == "comma") return ',';
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return name[0];
  return std::nullopt;
}

std::optional<NamedKey> parseKeyName(const std::string& raw) {
  NamedKey k;
  std::string name = raw;
  if (name.rfind("Shift+", 0) == 0) {
    k.shift = true;
    name = name.substr(6);
  }
  // "Enter" and "Return" both map to Key::Enter.
  static const std::pair<const char*, Key> kNames[] = {
      {"Backspace", Key::Backspace},
      {"ScrollLock", Key::ScrollLock},
      {"Escape", Key::Escape},
      {"Up", Key::Up},
      {"Down", Key::Down},
      {"Enter", Key::Enter},
      {"Return", Key::Enter},
      {"F1", Key::F1},
      {"F2", Key::F2},
      {"F3", Key::F3},
      {"F4", Key::F4},
      {"F5", Key::F5},
      {"F6", Key::F6},
      {"F7", Key::F7},
      {"F8", Key::F8},
      {"F9", Key::F9},
      {"F10", Key::F10},
      {"F11", Key::F11},
      {"F12", Key::F12},
      {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown},
      {"Numpad3", Key::Numpad3},
      {"Numpad4", Key::Numpad4},
      {"Numpad6", Key::Numpad6},
  };
  for (const auto& [n, key] : kNames) {
    if (name == n) {
      k.key = key;
      // Only these five named keys also type a character; the rest reach the handlers as keys
      // alone.
      if (key == Key::Enter) k.typed = 13;
      if (key == Key::Backspace) k.typed = 8;
      if (key == Key::Numpad3) k.typed = '3';
      if (key == Key::Numpad4) k.typed = '4';
      if (key == Key::Numpad6) k.typed = '6';
      return k;
    }
  }
  // Only numpad digits other than 3, 4 and 6 get here, since the table caught those; they give
  // Key::None with the digit typed.
  if (name.rfind("Numpad", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '9') {
    k.typed = name[6];  // the other pad digits only type their digit
    return k;
  }
  if (auto c = parseCharName(name)) {
    k.typed = *c;
    // These digits also get a Key so that held-key polling can see them held; every other
    // character stays Key::None.
    if (*c == '3') k.key = Key::Digit3;
    if (*c == '4') k.key = Key::Digit4;
    if (*c == '6') k.key = Key::Digit6;
    return k;
  }
  return std::nullopt;
}

namespace {
constexpr const char* kKeyIdNames[] = {
    "None",   "Backspace", "ScrollLock", "Escape",  "Up",      "Down",   "Enter",
    "F1",     "F2",        "F3",         "F4",      "F5",      "F6",     "F7",
    "F8",     "F9",        "F10",        "F11",     "F12",     "PageUp", "PageDown",
    "Digit3", "Digit4",    "Digit6",     "Numpad3", "Numpad4", "Numpad6"};
// The table is indexed by the enum's value, so its order must match Key exactly.
static_assert(std::size(kKeyIdNames) == static_cast<size_t>(Key::Count));
}  // namespace

const char* keyIdName(Key key) {
  const int i = static_cast<int>(key);
  // Out-of-range values read as "None".
  return i >= 0 && i < static_cast<int>(Key::Count) ? kKeyIdNames[i] : "None";
}

std::optional<Key> keyFromIdName(const std::string& name) {
  for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
    // "None" parses to Key::None, so it is accepted like any other key.
    if (name == kKeyIdNames[i]) return static_cast<Key>(i);
  }
  return std::nullopt;
}

void pressKey(SessionData& s, const NamedKey& k) {
  // The key is marked held before the handlers run, so a poll during or after them sees it down.
  if (k.key != Key::None) s.heldKeys.set(k.key, true);
  handleKeyDown(s, k.key, k.shift);
  // A typed value of 0 means no character.
  if (k.typed) typeChar(s, k.typed);
}

void releaseKey(SessionData& s, const NamedKey& k) {
  if (k.key != Key::None) s.heldKeys.set(k.key, false);
  // Release never types a character.
  handleKeyUp(s, k.key, k.shift);
}

}  // namespace rv
