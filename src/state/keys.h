// Keys by what they are, independent of the window toolkit, and which of them are held now.
#pragma once

#include <array>

namespace rv {

// Keys by what they are, independent of the window toolkit.
enum class Key {
  None,
  Backspace,
  ScrollLock,
  Escape,
  Up,
  Down,
  Enter,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  PageUp,
  PageDown,
  Digit3,  // "3" on the main keyboard
  Digit4,
  Digit6,
  Numpad3,
  Numpad4,
  Numpad6,
  Count,
};

// Which keys are held now; the host window keeps it up to date from its key events.
struct HeldKeys {
  std::array<bool, static_cast<int>(Key::Count)> down{};
  bool held(Key k) const { return down[static_cast<int>(k)]; }
  void set(Key k, bool isDown) { down[static_cast<int>(k)] = isDown; }
};

}  // namespace rv
