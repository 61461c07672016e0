#include "sound/sound_tick.h"

#include "sound/callouts.h"
#include "state/channels.h"

// Sound rules that are not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateBrakeSqueak(Cab) {}
void updateBrakeSounds(Cab) {}
void updateLinesideSounds(Cab) {}
void updateRunningSounds(Cab) {}
void kanko_queue_play(Cab) {}
void driverCallout(Cab) {}

void playNotchStepSound(Cab s) {
  // When the current step advanced, the new step's sound plays once unless it is playing.
  auto& st = s.st;
  if (!st.stepChanged) return;
  if (const auto* row = st.veh.currentCurveP.at(st.currentPRow); row && row->stepSound > 0) {
    int ch = vehicleChannel(st, row->stepSound);
    if (s.mixer.status(ch) == 0) s.mixer.play(ch);
  }
  st.stepChanged = 0;
}

void CalloutQueue::queueClip(int) {}
void CalloutQueue::stationEvent(int) {}
void CalloutQueue::timeCallout(int) {}

}  // namespace rv
