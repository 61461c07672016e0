// Qt key events in the terms of the keyboard handlers.
#pragma once

#include <QKeyEvent>

#include "controls/keyboard.h"

namespace rv {

// The key of a key event (keys the handlers do not name give Key::None).
Key keyOf(const QKeyEvent& e);
// Whether Shift is the only modifier held (the keypad flag does not count).
bool onlyShift(Qt::KeyboardModifiers m);
// The character the event types, as the character handler receives it: 0 when it types none.
// Control characters count: Enter gives 13, Backspace 8, Tab 9, Esc 27, Control with a letter its
// control character; digits of the numeric pad give their digit. Alt with a key types nothing.
char typedChar(const QKeyEvent& e);

}  // namespace rv
