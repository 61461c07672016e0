// The train settings dialog's choices, which act on the current run only.
#pragma once

namespace rv {

class DrivingSession;

// "ATS" 入 (on) or 切 (off). Switching protection on also clears the option that keeps it off
// (and its menu check); the protection lamp shows exactly while protection is on.
void chooseAts(DrivingSession& s, bool on);

}  // namespace rv
