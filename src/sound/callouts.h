// The driver's call-out queue: the clips that the rules ask for, played one after another on the
// call-out channel, and the station call-outs of the route.
#pragma once

#include "platform/mixer.h"
#include "state/callout_requests.h"
#include "state/driving_state.h"

namespace rv {

// Not built yet: requests are accepted and dropped, so that the rules that raise them already
// run in their places (the tick's step table marks the queue as not built).
class CalloutQueue : public CalloutRequests {
 public:
  CalloutQueue(DrivingState& st, Mixer& mixer) : st_(st), mixer_(mixer) {}
  void queueClip(int clip) override;
  void stationEvent(int event) override;
  void timeCallout(int value) override;

 private:
  [[maybe_unused]] DrivingState& st_;
  [[maybe_unused]] Mixer& mixer_;
};

}  // namespace rv
