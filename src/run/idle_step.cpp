/*
 * The dynamics half of an idle pass: it clamps the pass length, then sets the per-pass values from
 * it.
 */
#include "run/idle_step.h"

#include "dynamics/motion.h"
#include "state/driving_state.h"

namespace rv {

// For example, 1500 ms counts as 20, 0 or below as 1, and 16.7 stays 16.7.
double passLengthMs(double elapsedMs) {
  if (elapsedMs > 1000) return 20;
  if (elapsedMs <= 0) return 1;
  return elapsedMs;
}

void beginPass(DrivingState& st, double elapsedMs) {
  st.frameMs = passLengthMs(elapsedMs);
  // For example, a 20 ms pass gives 50 steps.
  st.stepsPerSecond = Round(1000 / st.frameMs);
  applyLoadCompensation(st);
  st.panelShiftY = saturateToInt32(int64_t{RoundHalfAway(st.bodyPitch * 25)} - 10);
  st.pitchAccelPrev = safeDiv(st.tractionForce + st.resistanceForce, st.loadedMass * 1000.0) * 3.6;
}

void runDynamicsPass(DrivingState& st, double frameMs) {
  beginPass(st, frameMs);
  if (st.movieReady == 1) dynamicsStep(st);
}

}  // namespace rv
