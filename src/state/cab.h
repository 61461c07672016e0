// What the rules of the rooms above the state reach: the driving state, the sprites they show,
// hide and move, and the call-outs they ask for (sounds: the sound desk in the state). Never the
// windows, the mixer, the per-user store or the video: those belong to the session's orchestration.
#pragma once

#include "platform/sprite_scene.h"
#include "state/callout_requests.h"
#include "state/driving_state.h"

namespace rv {

struct Cab {
  DrivingState& st;
  SpriteScene& scene;
  CalloutRequests& callouts;
};

}  // namespace rv
