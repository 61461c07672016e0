// The keyboard: typed characters (AsciiDown), keys going down and up (keydowns, keyups), the
// mouse wheel, and the keys that are held (polled once per displayed frame).
#pragma once

#include <array>
#include <deque>

namespace rv {

class DrivingSession;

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

// A typed character.
void AsciiDown(DrivingSession& s, char key);
// A key going down, with Shift as the only modifier held (shift) or not.
void keydowns(DrivingSession& s, Key key, bool shift);
void keyups(DrivingSession& s, Key key, bool shift);
// The mouse wheel: towards the user (WheelD) and away (WheelU). Both post characters.
void WheelD(DrivingSession& s);
void WheelU(DrivingSession& s);
// Horns, the fourth key and the buzzer, once per displayed frame.
void pollHeldKeys(DrivingSession& s);

}  // namespace rv
