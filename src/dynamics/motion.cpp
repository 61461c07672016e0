/*
 * Runs one pass of the train's physics on the shared DrivingState. dynamicsStep clears the
 * traction and resistance forces and builds them up in a fixed order: tractive effort, the
 * reverser, the power delay, brake force against the direction of motion, adhesion and gradient,
 * then running resistance. Speed is integrated after that, then the brake pressures. Only when
 * updateBrakeDelays allows it does the pass go on to move the speed profile, the preceding train,
 * the position, the clock, the ammeter and the cab pitch. Each helper reads fields that earlier
 * helpers wrote this pass, so reordering the calls changes the results.
 */
#include "dynamics/motion.h"

#include <algorithm>
#include <cmath>

#include "dynamics/brakes.h"
#include "dynamics/engine.h"
#include "dynamics/handles.h"
#include "dynamics/preceding_train.h"
#include "state/driving_state.h"

namespace rv {
namespace {

// Gravity in m/s² for the gradient, tunnel, adhesion and resistance forces.
constexpr double kGravity = 9.8;

// Any protection demand cuts traction in tractiveEffort.
bool anyDemand(const DrivingState& st) {
  return st.atsEmergency || st.ebDeviceEmergency || st.atsServiceMax;
}

// Acceleration in m/s^2 of a force in N on the loaded train.
double accel(const DrivingState& st, double force) {
  // loadedMass is in tonnes, so it is scaled to kg before dividing.
  return safeDiv(force, st.loadedMass * 1000.0);
}

// perAmp is the force per ampere that yields currentAccel (km/h/s, /3.6 to m/s²) at
// notchingCurrent. Example: 100 t, 3.6 km/h/s and 200 A give 500 N/A, so 300 A gives 150000 N.
// Above currentBaseSpeed the force falls as base/speed: at base 40 and speed 80 the same current
// gives 75000 N.
double currentStepForce(const DrivingState& st) {
  const auto& v = st.veh;
  const double speed = std::fabs(st.speedKmh);
  const double mass = st.loadedMass * 1000.0;
  const double perAmp = safeDiv(mass * v.currentAccel / 3.6, v.notchingCurrent);
  if (speed < v.currentBaseSpeed) return perAmp * st.motorCurrent;
  return safeDiv(perAmp * v.currentBaseSpeed, speed) * st.motorCurrent;
}

// When the guard fails, tractionForce keeps the 0 that dynamicsStep set. The notch table also
// requires the brake handle at 0; the current-step branch does not check it.
void tractiveEffort(DrivingState& st) {
  const auto& v = st.veh;
  if (!(st.speedKmh < v.maxSpeed && doorsAllowTraction(st) &&
        st.engineState == EngineState::Running && !anyDemand(st))) {
    return;
  }
  if (v.engineType == EngineType::ElectricCar && v.powerType == PowerType::NotchTable &&
      st.powerNotch > 0 && st.brakeHandle == 0) {
    st.tractionForce += notchTableForce(st);
  } else if (v.engineType == EngineType::ElectricCar && v.powerType == PowerType::CurrentSteps &&
             st.powerNotch > 0) {
    st.tractionForce += currentStepForce(st);
  } else if (v.engineType == EngineType::DieselRailcar) {
    st.tractionForce += dieselTraction(st);
  }
}

// The pending advance waits the current row's stepDelayMs, summed from rounded frame times, then
// moves one row on and flags stepChanged. updateAmmeter is what sets the pending flag.
void advanceCurrentStep(DrivingState& st) {
  if (!st.stepAdvancePending) return;
  st.stepAdvanceMs += Round(st.frameMs);
  if (st.stepAdvanceMs >= st.veh.currentCurveP.get(st.currentPRow).stepDelayMs) {
    st.stepAdvanceMs = 0;
    st.stepAdvancePending = 0;
    ++st.currentPRow;
    st.stepChanged = 1;
  }
}

// Powering and braking use different speed curves for adhesion; coasting keeps the previous
// coefficient. Example: at 100 km/h powering gives railFriction × 28.9/37.7 ≈ 0.77 × railFriction.
// When a force exceeds the limit it is replaced by a reduced one, and slipText names the case.
void adhesionAndGradient(DrivingState& st) {
  const auto& v = st.veh;
  const double speed = std::fabs(st.speedKmh);
  if (st.powerNotch > 0) {
    st.adhesionCoeff = st.route.railFriction * (1 + 0.279 * speed) / (1 + 0.367 * speed);
  } else if (st.brakeNotch < 0) {
    st.adhesionCoeff = st.route.railFriction / (1 + 0.0059 * speed);
  }
  st.resistanceForce += gradientForce(st.gradientPermil, st.loadedMass);
  // Tunnel resistance grows with the square of speed and with mass.
  if (st.inTunnel == 1) {
    st.resistanceForce +=
        -(st.route.tunnelResistance / 10000.0) * speed * speed * st.loadedMass * kGravity;
  }
  const double adhesiveMass =
      v.engineType == EngineType::DieselRailcar ? st.loadedMass : st.loadedMotorMass;
  if (st.powerNotch > 0) {
    st.adhesionLimit = st.adhesionCoeff * adhesiveMass * 1000 * kGravity + st.resistanceForce;
  } else if (st.brakeNotch < 0) {
    st.adhesionLimit = st.adhesionCoeff * st.loadedMass * 1000 * kGravity + st.resistanceForce;
  }
  if (st.powerNotch > 0 && st.tractionForce > st.adhesionLimit) {
    st.tractionForce = (st.adhesionCoeff / 2) * adhesiveMass * 1000 * kGravity;
    st.slipText = "空転";
  } else if (st.brakeNotch < 0 && st.tractionForce < -st.adhesionLimit) {
    st.tractionForce = -0.66 * st.adhesionCoeff * st.loadedMass * 1000 * kGravity;
    st.slipText = "滑走";
  } else {
    st.slipText.clear();
  }
}

// Starting resistance applies only while powering below 3 km/h and when the gradient does not
// already push. At 0 km/h and 100 t it is 2940 N against the direction of travel; a standstill
// counts as forward.
void startingAndRunningResistance(DrivingState& st) {
  const double speed = std::fabs(st.speedKmh);
  const double mass = st.loadedMass;
  if (st.powerNotch > 0 && speed < 3.0 && st.resistanceForce >= 0) {
    const double f = (3 - speed) * kGravity * mass;
    if (st.speedKmh >= 0) {
      st.resistanceForce -= f;
    } else {
      st.resistanceForce += f;
    }
  }
  const int cars = st.veh.carCount;
  const double running =
      ((1.32 + 0.0164 * speed) * mass + (0.028 + 0.0078 * (cars - 1)) * speed * speed) * kGravity;
  // Within ±0.1 km/h no running resistance is applied.
  if (st.speedKmh > 0.1) {
    st.resistanceForce -= running;
  } else if (st.speedKmh < -0.1) {
    st.resistanceForce += running;
  }
}

// With constant speed active, traction exactly cancels opposing resistance; a downhill push gets
// zero traction and still acts.
void holdConstSpeedMovie(DrivingState& st) {
  // The hold position cancels the downhill push.
  if (st.resistanceForce > 0 && st.holdPosition == 1 && st.gradientPermil < 0) {
    st.tractionForce -= st.resistanceForce;
  }
  if (st.constSpeedActive == 1) {
    st.tractionForce = st.resistanceForce < 0 ? -st.resistanceForce : 0.0;
  }
  if (st.movieMode == MovieMode::SideStanding) st.resistanceForce = 0.0;
}

// predictedSpeed is only used to detect the speed crossing zero. The actual update adds km/h per
// step, dividing by stepsPerSecond.
void integrateSpeed(DrivingState& st) {
  const double traction = st.tractionForce;
  const double resistance = st.resistanceForce;
  st.predictedSpeed = st.speedKmh + safeDiv(3.6 * accel(st, traction), st.frameMs) +
                      safeDiv(3.6 * accel(st, resistance), st.frameMs);
  const bool overcomes = std::fabs(traction) > std::fabs(resistance);
  // A braking train whose speed would cross zero stops exactly.
  if (st.speedKmh > 0 && traction < 0 && overcomes && st.predictedSpeed < 0) st.speedKmh = 0;
  if (st.speedKmh < 0 && traction > 0 && overcomes && st.predictedSpeed > 0) st.speedKmh = 0;
  const double brake = std::fabs(st.brakeForce);
  // tractionForceCopy is the traction before brake force was subtracted.
  if (st.speedKmh == 0 && brake > std::fabs(st.tractionForceCopy) &&
      brake > std::fabs(resistance)) {
    return;  // held at rest by the brake
  }
  if (st.freezeSpeed) return;
  st.speedKmh += safeDiv(accel(st, traction + resistance) * 3.6, st.stepsPerSecond);
}

void takeAccelerations(DrivingState& st) {
  st.tractionAccel = accel(st, st.tractionForce) * 3.6;
  st.netAccel = accel(st, st.tractionForce + st.resistanceForce) * 3.6;
}

// Keeps the integrated position on the speed profile whenever the video crosses a row boundary.
void followSpeedProfile(DrivingState& st) {
  const auto& rows = st.route.speedUnits;
  for (int i = 0; i < rows.count(); ++i) {
    const SpeedUnit& u = rows[i];
    if (!(u.fromFrame <= st.videoFrame && st.videoFrame < u.toFrame)) continue;
    if (st.speedUnitIndex != i && st.speedUnitIndex != -1) {
      if (st.speedUnitIndex < i) {
        // Entered moving forwards: the start of the row.
        st.positionCm = i == 0 ? 0.0 : static_cast<double>(rows[i - 1].endPosition);
      } else {
        // Entered moving backwards: the end of the row.
        st.positionCm = static_cast<double>(u.endPosition);
      }
    }
    // Frame differences in real numbers: rows may span the whole 32-bit range.
    st.filmSpeedKmh = u.fromSpeed + (u.toSpeed - u.fromSpeed) /
                                        (static_cast<double>(u.toFrame) - u.fromFrame) *
                                        (static_cast<double>(st.videoFrame) - u.fromFrame);
    st.speedUnitIndex = i;
  }
}

// The ends of the line act as buffer stops: the video and the speed profile end there, so a train
// that reaches one stands at it instead of running on over a frozen picture.
void stopAtLineEnds(DrivingState& st) {
  const auto& rows = st.route.speedUnits;
  if (rows.empty()) return;
  // first is the smallest fromFrame and last the largest toFrame; on a tie the later row's
  // endPosition is used.
  int first = rows[0].fromFrame, last = rows[0].toFrame;
  int64_t endCm = rows[0].endPosition;
  for (const SpeedUnit& u : rows) {
    first = std::min(first, u.fromFrame);
    if (u.toFrame >= last) {
      last = u.toFrame;
      endCm = u.endPosition;
    }
  }
  if (st.speedKmh > 0 && st.videoFrame >= last) {
    st.videoFrame = last;
    st.positionCm = static_cast<double>(endCm);
    st.lineEndReached = 1;  // the tick applies the emergency brake and says so
  } else if (st.speedKmh < 0 && st.videoFrame <= first) {
    st.videoFrame = first;  // rolled back to where the video begins
  } else {
    return;
  }
  // Both ends zero the speed and the frame accumulator; only the forward end moves the position.
  st.speedKmh = 0;
  st.frameAccum = 0;
}

void advancePositionAndClock(DrivingState& st) {
  // km/h ÷ 36 × ms gives cm: 36 km/h moves 1 cm per ms.
  st.stepDistanceCm = std::fabs(st.speedKmh) > 0 ? st.speedKmh / 36.0 * st.frameMs : 0.0;
  st.positionCm += st.stepDistanceCm;
  st.remainingCm = st.stopTargetCm - st.positionCm;
  st.clockAccumMs += st.frameMs;
  if (st.clockAccumMs > 33.3) {
    // Ticks are 33.3 ms and n is rounded, so the remainder can go negative and is carried: 50 ms
    // gives n = 2 and −16.6 ms.
    const int n = RoundHalfAway(st.clockAccumMs / 33.3);
    st.clockTicks = saturateToInt32(int64_t{st.clockTicks} + n);
    st.clockAccumMs -= n * 33.3;
    if (st.movieMode == MovieMode::SideStanding && st.subMovieFrame < st.subMovieEnd)
      ++st.subMovieFrame;
  }
  // The film speed is copied after the position moved, so it takes effect next pass.
  if (st.autoRun == 1) st.speedKmh = st.filmSpeedKmh;
}

void updateAmmeter(DrivingState& st) {
  const auto& v = st.veh;
  // Each pass the needle covers gap × 5/stepsPerSecond of the gap. Example: at 60 steps per second
  // a gap of 120 moves 10.
  const double divisor = st.stepsPerSecond / 5.0;
  const double gap = std::fabs(static_cast<double>(st.ammeterTarget) - st.ammeterShown);
  if (st.ammeterShown < st.ammeterTarget) {
    st.ammeterShown = RoundHalfAway(st.ammeterShown + safeDiv(gap, divisor));
  } else if (st.ammeterShown > st.ammeterTarget) {
    st.ammeterShown = RoundHalfAway(st.ammeterShown - safeDiv(gap, divisor));
  }

  if (v.powerType == PowerType::NotchTable) {
    const double a = accel(st, st.tractionForceMeter) * 3.6;
    const double top = v.notches.get(v.powerNotchCount - 1).speed1;
    if (v.ammeterMode == 1) {
      // In mode 1, below the top notch's speed1 the reading is scaled by speed/top, rising from 0
      // at standstill.
      if (st.powerNotch > 0 && st.speedKmh < top) {
        st.ammeterTarget = Round(safeDiv(a * v.ammeterScale, top) * st.speedKmh);
      } else if (st.powerNotch > 0) {
        st.ammeterTarget = Round(a * v.ammeterScale);
      } else if (st.brakeNotch < 0 && st.tractionForceMeter < 0) {
        st.ammeterTarget = Round(a * v.ammeterScale);
      } else {
        st.ammeterTarget = 0;
      }
    } else {
      st.ammeterTarget =
          st.brakeNotch < 0 || st.powerNotch > 0 ? RoundHalfAway(a * v.ammeterScale) : 0;
    }
  } else if (v.powerType == PowerType::CurrentSteps) {
    // With notches applied but the doors not closed, neither branch runs and the current keeps its
    // last value.
    if (doorsAllowTraction(st) && st.doorsNotClosed == 0 && st.powerNotch > 0) {
      const auto& rows = v.currentCurveP;
      for (int i = 0; i < rows.count(); ++i) {
        // A later row whose stepNotch the handle reaches arms the step advance, while the current
        // is below the notching current plus boost.
        if (i > st.currentPRow && rows[i].stepNotch <= st.powerHandle &&
            st.motorCurrent < v.notchingCurrent + st.notchingCurrentBoost) {
          st.stepAdvancePending = 1;
        }
        const CurrentPRow active = rows.get(st.currentPRow);
        const double relative = st.reverser * st.speedKmh - active.speedOffset;
        // Current is coeffK over the speed relative to the row's offset; at zero relative speed it
        // is left unchanged.
        if (relative != 0) st.motorCurrent = RoundHalfAway(safeDiv(active.coeffK, relative));
      }
    } else if (st.powerNotch == 0) {
      st.currentPRow = 0;
      st.motorCurrent = 0;
    }
    st.ammeterTarget = st.motorCurrent;
  }
  updateElecBrakeCurrent(st);
}

void updateCabPitch(DrivingState& st) {
  const double sps = st.stepsPerSecond;
  // The pitch springs toward 0.03 with a constant offset term and is damped by 0.95 per pass. The
  // jerk computed at the end feeds the next pass.
  st.bodyPitchVel =
      (st.bodyPitchVel + safeDiv((0.03 - st.bodyPitch) * 42000 / 16000, sps) + safeDiv(0.98, sps)) *
      0.95;
  st.bodyPitchVel += st.pitchJerk * 0.01;
  st.bodyPitch += st.bodyPitchVel;
  st.pitchJerk = accel(st, st.tractionForce + st.resistanceForce) * 3.6 - st.pitchAccelPrev;
}

}  // namespace

bool doorsAllowTraction(const DrivingState& st) {
  // Any other doorLock value denies traction.
  return st.veh.doorLock == DoorLock::None ||
         (st.veh.doorLock == DoorLock::NoTractionWhileOpen && st.doorsNotClosed == 0);
}

void applyLoadCompensation(DrivingState& st) {
  const auto& v = st.veh;
  // nextStation 0, or a percent of 0 or less, selects the empty-load values. Example: 50% × 0.2 t
  // + 100 t rounds to 110 t.
  const int p = st.nextStation > 0 ? st.route.stations.get(st.nextStation - 1).percent : 0;
  if (p > 0) {
    st.loadedMass = Round(p * v.tonsPerLoad + v.tonsBase);
    st.loadedMotorMass = Round(p * v.mtPerLoad + v.mtBase);
    st.loadedTrailerMass = Round(p * v.ttPerLoad + v.ttBase);
    st.servicePressMax = Round(p * v.servicePressPerLoad + v.servicePressBase);
    st.ebPressMax = Round(p * v.ebPressPerLoad + v.ebPressBase);
    st.sapPressMax = Round(p * v.sapPressPerLoad + v.sapPressBase);
  } else {
    st.loadedMass = v.tonsBase;
    st.loadedMotorMass = v.mtBase;
    st.loadedTrailerMass = v.ttBase;
    st.servicePressMax = v.servicePressBase;
    st.ebPressMax = v.ebPressBase;
    st.sapPressMax = v.sapPressBase;
  }
}

// The caller must have powerNotch > 0, since row powerNotch − 1 is read. Example: accel0 3, accel1
// 2.5, speed1 40, speed2 60 give 2.75 km/h/s at 20 km/h and 2.0 at 50 km/h. Rows with accel0 ≤ 0
// act only between speed1 and speed2; a non-finite force becomes 0.
double notchTableForce(const DrivingState& st) {
  const NotchRow row = st.veh.notches.get(st.powerNotch - 1);
  const double speed = std::fabs(st.speedKmh);
  const double mass = st.loadedMass * 1000.0;
  double a = 0;  // km/h/s
  if (row.accel0 > 0) {
    if (speed < row.speed1) {
      a = row.accel0 + safeDiv(row.accel1 - row.accel0, row.speed1) * speed;
    } else if (speed < row.speed2) {
      a = safeDiv(row.speed1 * row.accel1, speed);
    } else {
      // Force falls as 1/v^n, continuous with the constant-power range at speed2. The divisor
      // uses the absolute speed rounded to whole km/h: the term is 0 when that rounds to 0.
      const double rounded = RoundHalfAway(speed);
      const double base =
          std::pow(row.speed2, row.exponent) * safeDiv(row.speed1 * row.accel1, row.speed2);
      a = rounded == 0 ? 0.0 : safeDiv(base, std::pow(rounded, row.exponent));
    }
  } else if (row.speed1 <= speed && speed < row.speed2) {
    a = row.accel0;  // a decelerating row
  }
  const double f = mass * a / 3.6;
  return std::isfinite(f) ? f : 0.0;
}

double gradientForce(double g, double massTonnes) {
  // g/√(g²+1000²) is the sine of the slope, so uphill gives a negative force. Example: 10‰ at 100
  // t gives about −9800 N.
  return -kGravity * massTonnes * 1000 * g / std::sqrt(g * g + 1000.0 * 1000.0);
}

void dynamicsStep(DrivingState& st) {
  const auto& v = st.veh;
  st.tractionForce = 0.0;
  st.resistanceForce = 0.0;
  tractiveEffort(st);

  // With the reverser at 0 there is no traction; at −1 the traction is reversed.
  if (st.reverser == 0) st.tractionForce = 0.0;
  if (st.reverser == -1) st.tractionForce = -static_cast<double>(st.tractionForce);
  st.tractionForceCopy = st.tractionForce;

  advanceCurrentStep(st);
  const int stepMs = Round(st.frameMs);
  updatePowerDelay(st, stepMs);
  // The ammeter reads the traction after the power delay and before the brake force is subtracted.
  st.tractionForceMeter = st.tractionForce;

  computeBrakeForce(st);
  // Brake force opposes motion; at rest none is added here.
  if (st.speedKmh > 0) st.tractionForce -= st.brakeForce;
  if (st.speedKmh < 0) st.tractionForce += st.brakeForce;

  adhesionAndGradient(st);
  startingAndRunningResistance(st);
  holdConstSpeedMovie(st);
  integrateSpeed(st);

  updateAutomaticBrake(st);
  takeAccelerations(st);
  updateCommandBrake(st);

  // When the electric brake is asked for below its working speed, the rest of the pass is skipped.
  if (!updateBrakeDelays(st, stepMs)) return;
  if (v.engineType == EngineType::DieselRailcar) updateEngineSpeed(st);
  followSpeedProfile(st);
  movePrecedingTrain(st, st.frameMs);
  advancePositionAndClock(st);
  stopAtLineEnds(st);
  updateAmmeter(st);
  updateCabPitch(st);
}

DriveState driveStateOf(const DrivingState& st) {
  const bool braking = st.elecBrakeCurrent > 0;
  const bool serviceBrake = serviceBrakeApplied(st);
  // The row pointer is null when the effective notch is outside the table; that case is checked
  // before it is dereferenced.
  const NotchRow* row = st.veh.notches.at(st.powerNotch - 1);
  if ((st.holdPosition == 1 && st.resistanceForce > 0 && braking) || (serviceBrake && braking) ||
      (st.suppressLevel > 0 && braking) ||
      (st.powerHandle > 0 && st.tractionForce < 0 && row != nullptr && row->accel0 < 0)) {
    return DriveState::ElectricBraking;
  }
  if (st.powerNotch > 0 && doorsAllowTraction(st)) return DriveState::Powering;
  return DriveState::Coasting;
}

}  // namespace rv
