/*
 * Models a diesel railcar's engine and gearbox from the vehicle's per-row gear curves and engine
 * rates. engineStartStop, engineStallCheck, dialogEngineStarted and dialogEngineStop change
 * engineState between Stopped, Starting, Running and Stopping. updateGearbox picks the gear lever,
 * then shifts through clutchOut (1 engaging gearLever, 2 dropping to neutral) and a millisecond
 * shift timer, writing engineRow when the shift completes. dieselTraction and updateEngineSpeed
 * read engineRow, clutchOut and the effective power notch, so traction is zero while a shift runs.
 */
#include "dynamics/engine.h"

#include <algorithm>
#include <cmath>

#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "state/channels.h"

namespace rv {
namespace {

// The curve and rate of a gear row; a row past the loaded data reads as zero.
EngineCurve curveOf(const VehicleData& v, int row) {
  return v.engineCurves.get(row);
}
EngineRate rateOf(const VehicleData& v, int row) {
  return row < v.engineRowCount() ? v.engineRates.get(row) : EngineRate{};
}

void startSound(Cab s, int sound) {
  const int ch = vehicleChannel(s.st, sound);
  s.st.sound.stop(ch);
  s.st.sound.play(ch);
}

}  // namespace

// Zero for other engine types, during a shift, without a positive effective notch, and at or above
// gearSpeed2, where neither branch sets a force.
double dieselTraction(const DrivingState& st) {
  const auto& v = st.veh;
  if (v.engineType != EngineType::DieselRailcar || st.clutchOut != 0 || st.powerNotch <= 0)
    return 0;
  const double speed = std::fabs(st.speedKmh);
  const EngineCurve c = curveOf(v, st.engineRow);
  const double notches = v.powerNotchCount;
  const int n = st.powerNotch;
  double force = 0;
  if (speed < c.gearSpeed1) {
    // Below gearSpeed0 the first segment is mirrored about it.
    // Speed differences in real numbers: a row may span the whole 32-bit range.
    const double slope =
        safeDiv(c.gearForce1 - c.gearForce0, static_cast<double>(c.gearSpeed1) - c.gearSpeed0);
    // Force per notch scaled by 9.8 into newtons: gearSpeed0 0, gearSpeed1 20, gearForce0 1000,
    // gearForce1 800 and 4 notches give at 10 km/h a slope of −10 and (−100 + 1000) × 9.8 / 4 =
    // 2205 N.
    const double f =
        safeDiv((slope * std::fabs(speed - c.gearSpeed0) + c.gearForce0) * 9.8, notches);
    // Below powerJerk, compared with the signed speed, at most two notches act: notch 3 gives 2 ×
    // f.
    force = (st.speedKmh < v.powerJerk ? std::min(n, 2) : n) * f;
  } else if (speed < c.gearSpeed2) {
    const double slope =
        safeDiv(c.gearForce2 - c.gearForce1, static_cast<double>(c.gearSpeed2) - c.gearSpeed1);
    force = safeDiv((slope * (speed - c.gearSpeed1) + c.gearForce1) * 9.8, notches) * n;
  }
  return std::isfinite(force) ? force : 0.0;
}

bool engineLockedToRoad(const DrivingState& st) {
  return st.engineRow > 0 && st.engineRow >= st.veh.engineRowCount() - 1;
}

void updateEngineSpeed(DrivingState& st) {
  const auto& v = st.veh;
  if (v.engineType != EngineType::DieselRailcar) return;
  double& s = st.engineRpmShown;
  const bool driving = st.powerNotch != 0 && st.clutchOut == 0;
  if (st.engineRow > 0) {
    const EngineRate rate = rateOf(v, st.engineRow);
    st.engineRpmTarget = std::fabs(st.speedKmh) * rate.revolutionsPerKmh + rate.baseRevolutions;
    const double t = st.engineRpmTarget;
    // Under power the shown speed closes on the target by 0.6 per step when more than 5 away, by
    // 0.03 within 5, and rests within 1; the locked top gear takes the target at once. Without
    // power it sinks by 1 towards 30.
    if (driving) {
      if (engineLockedToRoad(st)) {
        s = t;
      } else if (s < t - 5) {
        s += 0.6;
      } else if (s > t + 5) {
        s -= 0.6;
      } else if (s < t - 1) {
        s += 0.03;
      } else if (s > t + 1) {
        s -= 0.03;
      }
    } else if (s > 30) {
      s -= 1;
    }
  }
  if (st.engineRow == 0 && v.gearType == GearType::Manual) {
    // Manual gearbox in neutral: the engine revs freely up to 95.
    st.engineRpmTarget = 100;
    if (driving) {
      if (s < 95) s += 0.5;
      if (s >= 95) s = 95;
    } else if (s > 30) {
      s -= 1;
    }
  }
  // A stopped engine winds down by 3 per step; any other state lifts it by 3 while below 30.
  if (st.engineState == EngineState::Stopped && s > 0) s -= 3;
  if (st.engineState != EngineState::Stopped && s < 30) s += 3;
  if (s < 0 || !std::isfinite(s)) s = 0;
}

void updateGearbox(Cab s) {
  auto& st = s.st;
  const auto& v = st.veh;
  if (v.engineType != EngineType::DieselRailcar) return;
  const int rows = v.engineRowCount();
  const double speed = std::fabs(st.speedKmh);
  if (v.gearType == GearType::Automatic && st.clutchOut == 0) {
    // The lever may rise through several rows in one tick; it falls by at most one.
    for (int lever = 0; lever < rows; ++lever) {
      const EngineCurve c = v.engineCurves[lever];
      if (st.gearLever == lever && st.engineRow < rows - 1 && speed > c.gearSpeed2) {
        ++st.gearLever;
      } else if (st.gearLever == lever && speed < c.gearSpeed0 && st.gearLever > 0) {
        --st.gearLever;
      }
    }
    // Under 10 km/h an engaged gear falls back to row 1, whatever the lever says.
    if (st.engineRow >= 1 && st.speedKmh < 10) st.engineRow = 1;
  }

  const bool doorsAllow = doorsAllowTraction(st);
  if (doorsAllow) {
    // A shift towards gearLever starts only with the engine running, power on, no shift pending
    // and neither ATS nor EB emergency.
    if (st.clutchOut == 0 && st.engineState == EngineState::Running && st.powerNotch >= 1 &&
        st.engineRow != st.gearLever && st.gearShiftTimer == 0 && st.atsEmergency == 0 &&
        st.ebDeviceEmergency == 0) {
      st.clutchOut = 1;
      showHandlePositions(s);
    } else if (st.clutchOut == 0 && st.engineRow != 0 && st.powerNotch == 0 &&
               st.gearShiftTimer == 0) {
      st.engineRow = 0;
      st.clutchOut = 2;
      showHandlePositions(s);
    }
  }

  if (st.clutchOut != 0) {
    // gearShiftTimer adds rounded milliseconds and completes at 10; engagement is checked again at
    // completion, so doors or an ATS emergency arising mid-shift leave the row unchanged.
    st.gearShiftTimer += Round(st.frameMs);
    if (st.gearShiftTimer >= 10) {
      st.gearShiftTimer = 0;
      if (doorsAllow && st.clutchOut == 1 && st.atsEmergency == 0 && st.gearLever > 0) {
        st.engineRow = st.gearLever;
      }
      if (st.clutchOut == 2) st.engineRow = 0;
      st.display.gear.pattern = st.engineRow;
      st.clutchOut = 0;
      showHandlePositions(s);
    }
  }
}

void engineStallCheck(Cab s) {
  auto& st = s.st;
  if (st.engineState == EngineState::Running && st.reverser != 0 && st.engineRow == st.gearLever &&
      st.engineRow == st.veh.engineRowCount() - 1 && st.powerNotch > 0 &&
      std::fabs(st.speedKmh) < 0.5) {
    st.engineState = EngineState::Stopped;
    st.powerNotch = 0;
    startSound(s, st.veh.engineStopSound);
  }
}

void engineStartStop(Cab s) {
  auto& st = s.st;
  using E = EngineState;
  EngineState& state = st.engineState;
  const int key = st.engineSwitch;
  int& ticks = st.engineSwitchTicks;
  // ticks rises only at the end, so the first held call sees 0: the starter turns on the next call
  // (ticks 1) and the engine runs when ticks reaches 50.
  if (state == E::Stopped && key == 1 && ticks == 1) {
    startSound(s, st.veh.engineStartSound);
    state = E::Starting;
  } else if (state == E::Starting && key == 1 && ticks == 50) {
    state = E::Running;
  } else if (state == E::Starting && key == 0 && ticks > 0 && ticks < 50) {
    // The key was let go too early.
    startSound(s, st.veh.engineStopSound);
    state = E::Stopped;
    ticks = 0;
  }
  if (state == E::Running && key == 2 && ticks == 1 && st.powerHandle == 0) {
    state = E::Stopping;
  } else if (state == E::Stopping && key == 2 && ticks == 40) {
    startSound(s, st.veh.engineStopSound);
  } else if (state == E::Stopping && key == 2 && ticks == 50) {
    state = E::Stopped;
    ticks = 0;
  } else if (state == E::Stopping && key == 0 && ticks > 0 && ticks < 50) {
    state = E::Running;  // stop abandoned
    ticks = 0;
  }
  // Clearing the count comes after the checks above, which need it to detect a key released early.
  if (key == 0) {
    ticks = 0;
  } else if (key == 1 || key == 2) {
    ++ticks;
  }
}

void dialogEngineStart(Cab s) {
  if (s.st.engineState == EngineState::Stopped) startSound(s, s.st.veh.engineStartSound);
}

void dialogEngineStarted(DrivingState& st) {
  st.engineState = EngineState::Running;  // whatever it was before
}

void dialogEngineStop(Cab s) {
  // Acts only on a running engine and stops it at once, without the Stopping phase of the key.
  if (s.st.engineState != EngineState::Running) return;
  startSound(s, s.st.veh.engineStopSound);
  s.st.engineState = EngineState::Stopped;
}

}  // namespace rv
