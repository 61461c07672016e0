// What the rules of the rooms above the state reach: the driving state (with what the cab shows in
// its display state and the sounds asked for on its sound desk) and the call-outs they ask for.
// Never the sprites, the windows, the mixer, the per-user store or the video: those belong to the
// presenters and the session's orchestration.
#pragma once

#include "state/callout_requests.h"
#include "state/driving_state.h"

namespace rv {

struct Cab {
  DrivingState& st;
  CalloutRequests& callouts;
};

}  // namespace rv
