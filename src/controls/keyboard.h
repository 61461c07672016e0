// The keyboard: typed characters (typeChar), keys going down and up (handleKeyDown, handleKeyUp),
// the mouse wheel, and the keys that are held (polled once per displayed frame).
#pragma once

#include "state/keys.h"

namespace rv {

class SessionData;

// A typed character.
void typeChar(SessionData& s, char key);
// A key going down, with Shift as the only modifier held (shift) or not.
void handleKeyDown(SessionData& s, Key key, bool shift);
void handleKeyUp(SessionData& s, Key key, bool shift);
// The mouse wheel: towards the user (WheelD) and away (WheelU). Both post characters.
void WheelD(SessionData& s);
void WheelU(SessionData& s);
// Horns, the fourth key and the buzzer, once per displayed frame.
void pollHeldKeys(SessionData& s);

}  // namespace rv
