#include "run/video_frames.h"

#include "run/session.h"

namespace rv {

// Side videos are not written yet.
bool updateMovieSwitches(DrivingSession&) { return true; }

}  // namespace rv
