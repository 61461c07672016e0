// Keeping the shown video frame in step with the train, forced stops and side videos.
#pragma once

namespace rv {

class DrivingSession;

// The tick's video switches. Returns false when the tick must end at once (a switch is due but
// the video is not ready).
bool updateMovieSwitches(DrivingSession& s);

}  // namespace rv
