#include "sound/sound_tick.h"

#include "run/session.h"
#include "sound/channels.h"

// Sound rules that are not written yet: each entry point keeps its place in the tick.
namespace rv {

void updateBrakeSqueak(DrivingSession&) {}
void updateBrakeSounds(DrivingSession&) {}
void updateLinesideSounds(DrivingSession&) {}
void updateRunningSounds(DrivingSession&) {}
void kanko_queue_play(DrivingSession&) {}
void queueCallout(DrivingSession&, int) {}
void raiseStationCalloutEvent(DrivingSession&, int) {}
void driverCallout(DrivingSession&) {}

void playNotchStepSound(DrivingSession& s) {
  // When the current step advanced, the new step's sound plays once unless it is playing.
  auto& st = s.st;
  if (!st.stepChanged) return;
  if (const auto* row = st.veh.currentCurveP.at(st.currentPRow); row && row->stepSound > 0) {
    int ch = vehicleChannel(st, row->stepSound);
    if (s.mixer().status(ch) == 0) s.mixer().play(ch);
  }
  st.stepChanged = 0;
}

}  // namespace rv
