// Keys and characters by name, as scripts and tools write them: "F2", "Shift+F2", "PageUp",
// "Numpad3", "z", "space", "enter".
#pragma once

#include <optional>
#include <string>

#include "controls/keyboard.h"

namespace rv {

struct NamedKey {
  Key key = Key::None;  // Key::None for keys the handlers only see as characters
  bool shift = false;
  char typed = 0;  // the character the key types, 0 when none
};

// Parses a key name; nullopt when the name is not known.
std::optional<NamedKey> parseKeyName(const std::string& name);
// Parses a character: one printable character, or "space", "enter", "comma".
std::optional<char> parseCharName(const std::string& name);

// Every key by one name of its own ("None", "Up", "F2", "Digit3", "Numpad3" ...), as drive
// recordings write them; the reverse gives nullopt for a name that is no key.
const char* keyIdName(Key key);
std::optional<Key> keyFromIdName(const std::string& name);

// A key going down as the desktop delivers it: the key-down handler, then the typed character.
void pressKey(SessionData& s, const NamedKey& k);
void releaseKey(SessionData& s, const NamedKey& k);

}  // namespace rv
