// Keeping the shown video frame in step with the train, forced stops and side videos.
#pragma once

#include <optional>
#include <string>

#include "platform/cab_view.h"
#include "platform/ui_port.h"
#include "platform/video.h"
#include "state/driving_state.h"
#include "state/scenario_choice.h"

namespace rv {

// What the video frame source works with: the driving state (with the sound desk, for the
// channels a forced stop silences), the video and its decoded frames, the windows for its
// messages, and whether the view has a surface to show frames on (no view: frames are decoded all
// the same).
struct VideoPlayback {
  DrivingState& st;
  VideoSource& video;
  FrameBuffer& frame;      // the route video's frame
  FrameBuffer& sideFrame;  // a side video's frame
  UiPort& ui;
  const CabView* view;
};

// The route video's file: videoFolder + videoName + ".avi", under the program folder when the
// folder is relative.
std::string routeVideoPath(const DrivingState& st);

// The route video a run of `choice` opens and the frame it shows first, read from the settings
// and route files alone: what can be decoded while the run is still being chosen. Empty when the
// files do not say (loading the run reports why) and for a run that starts at a station.
struct PlannedVideo {
  std::string path;
  int frame = 0;
};
std::optional<PlannedVideo> plannedRouteVideo(const ScenarioChoice& choice);

// Opens the route video at start-up, reporting a failure in a message box (the run then goes on
// without pictures), and puts videoFrame at the start position or the chosen start station.
void openRouteVideo(VideoPlayback s);

// One idle pass: moves videoFrame by the distance run since the last pass, asks the video source
// for the frame that is now due in frameBitmap (or takes the frame of a seek that has ended since),
// and stops the train on a forced-stop frame it crossed.
void advanceVideoFrame(VideoPlayback s);

// The decoder in words: for the runner ("software (h264, 3 threads)", "VA-API (h264)", "none")
// and for the value display ("ソフトウェア (h264, 3スレッド)").
std::string decoderName(const DecoderInfo& info);
std::string decoderText(const DecoderInfo& info);

// The tick's video switches. Returns false when the tick must end at once (a switch is due but
// the video is not ready).
bool updateMovieSwitches(VideoPlayback s);

}  // namespace rv
