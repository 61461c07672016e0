// Reading the route's speed profile again during a run (the value display's "SU再読込"), so that
// a pack author who tunes "[SpeedUnit]" sees the video follow the new profile without starting
// again.
#pragma once

namespace rv {

class DrivingSession;

// With the train standing: reads the route file's "[SpeedUnit]" again and applies it. The
// positions of the line's objects are derived again from it and the train keeps its frame of the
// video, put at that frame's new position; a pattern of the protection (whose target moved) is
// cleared for the scan to set again. A train that moves, a file that cannot be read or a row that
// is not a number changes nothing; every outcome is said in a message.
void rereadSpeedProfile(DrivingSession& s);

}  // namespace rv
