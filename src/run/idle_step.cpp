#include "run/idle_step.h"

#include "dynamics/motion.h"
#include "run/session.h"

namespace rv {

void runDynamicsPass(DrivingSession& s, double frameMs) {
  auto& st = s.st;
  if (frameMs > 1000) frameMs = 20;
  if (frameMs == 0) frameMs = 1;
  st.frameMs = frameMs;
  st.stepsPerSecond = Round(1000 / frameMs);
  applyLoadCompensation(st);
  st.panelShiftY = saturateToInt32(int64_t{RoundHalfAway(st.bodyPitch * 25)} - 10);
  st.pitchAccelPrev = safeDiv(st.tractionForce + st.resistanceForce, st.loadedMass * 1000.0) * 3.6;
  if (st.movieReady == 1) s.keisan();
}

}  // namespace rv
