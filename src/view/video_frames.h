// Keeping the shown video frame in step with the train, forced stops and side videos.
#pragma once

#include <string>

namespace rv {

class DrivingSession;

// The route video's file: videoFolder + videoName + ".avi", under the program folder when the
// folder is relative.
std::string routeVideoPath(const DrivingSession& s);

// Opens the route video at start-up, reporting a failure in a message box (the run then goes on
// without pictures), and puts videoFrame at the start position or the chosen start station.
void openRouteVideo(DrivingSession& s);

// One idle pass: moves videoFrame by the distance run since the last pass, decodes the frame that
// is now due into frameBitmap, and stops the train on a forced-stop frame it crossed.
void advanceVideoFrame(DrivingSession& s);

// The tick's video switches. Returns false when the tick must end at once (a switch is due but
// the video is not ready).
bool updateMovieSwitches(DrivingSession& s);

}  // namespace rv
