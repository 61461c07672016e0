/*
 * Translates Qt key events into the run's own terms. keyOf maps the few keys the run reacts to
 * onto Key values, telling keypad digits from top-row ones. onlyShift tests a modifier set.
 * typedChar gives the single ASCII character a press types, or 0 when it types none.
 */
#include "ui/key_mapping.h"

namespace rv {

Key keyOf(const QKeyEvent& e) {
  const bool keypad = e.modifiers() & Qt::KeypadModifier;
  switch (e.key()) {
    case Qt::Key_Backspace:
      return Key::Backspace;
    case Qt::Key_ScrollLock:
      return Key::ScrollLock;
    case Qt::Key_Escape:
      return Key::Escape;
    case Qt::Key_Up:
      return Key::Up;
    case Qt::Key_Down:
      return Key::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_F1:
      return Key::F1;
    case Qt::Key_F2:
      return Key::F2;
    case Qt::Key_F3:
      return Key::F3;
    case Qt::Key_F4:
      return Key::F4;
    case Qt::Key_F5:
      return Key::F5;
    case Qt::Key_F6:
      return Key::F6;
    case Qt::Key_F7:
      return Key::F7;
    case Qt::Key_F8:
      return Key::F8;
    case Qt::Key_F9:
      return Key::F9;
    case Qt::Key_F10:
      return Key::F10;
    case Qt::Key_F11:
      return Key::F11;
    case Qt::Key_F12:
      return Key::F12;
    case Qt::Key_PageUp:
      return Key::PageUp;
    case Qt::Key_PageDown:
      return Key::PageDown;
    case Qt::Key_3:
      // The 3 on the numeric keypad comes with KeypadModifier and gives Numpad3; the top-row 3
      // gives Digit3.
      return keypad ? Key::Numpad3 : Key::Digit3;
    case Qt::Key_4:
      return keypad ? Key::Numpad4 : Key::Digit4;
    case Qt::Key_6:
      return keypad ? Key::Numpad6 : Key::Digit6;
    default:
      return Key::None;
  }
}

bool onlyShift(Qt::KeyboardModifiers m) {
  // The keypad flag is masked off, so Shift with a keypad key still counts as Shift alone; Shift
  // with Control does not.
  return (m & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

char typedChar(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Delete:
      return 0;  // a key, not a character
    default:
      break;
  }
  // Alt with a key is a menu's shortcut, no typed character (AltGr, reported as Control with Alt,
  // still types).
  const Qt::KeyboardModifiers mods = e.modifiers();
  if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) return 0;
  // Control with a letter types its control character (Ctrl+A 1 ... Ctrl+Z 26, Ctrl+[ 27),
  // whatever text the platform gives with it.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e.key() > Qt::Key_At &&
      e.key() <= Qt::Key_Underscore) {
    // Qt::Key_A is Key_At + 1, so Ctrl+A gives 1, and Key_BracketLeft gives 27. Key_At itself is
    // excluded by the strict comparison and falls through to the text.
    return static_cast<char>(e.key() - Qt::Key_At);
  }
  const QString t = e.text();
  if (t.size() != 1) return 0;
  const char16_t c = t.at(0).unicode();
  // Text longer than one UTF-16 unit, a NUL or anything beyond ASCII types nothing here.
  if (c == 0 || c > 0x7F) return 0;
  return static_cast<char>(c);
}

}  // namespace rv
