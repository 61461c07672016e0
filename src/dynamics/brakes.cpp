/*
 * Advances a train's brake air pressures, compressor, brake force and electric brake current by
 * one simulation step. Every function works on the shared DrivingState and reads the vehicle's
 * constants from st.veh, and perStep turns rates given per second into per-step amounts.
 * updateAutomaticBrake acts only for BrakeType::AutomaticAir and updateCommandBrake only for the
 * other types, though the latter's main-reservoir leak applies to every type. computeBrakeForce
 * turns the cylinder pressures and electric brake current these leave behind into st.brakeForce.
 */
#include "dynamics/brakes.h"

#include <algorithm>
#include <cmath>

#include "dynamics/motion.h"

#include "state/channels.h"

namespace rv {

void updateCompressor(Cab s) {
  auto& st = s.st;
  const auto& v = st.veh;
  SoundDesk& m = s.st.sound;
  // The compressor starts below compressorStart and stops at or above compressorStop, so the
  // pressure swings between the two.
  if (st.mrPressure < v.compressorStart && !st.compressorOn) {
    // The start sound plays once, and the loop keeps sounding until the stop branch ends it.
    m.play(vehicleChannel(st, v.soundCpStart));
    m.loopPlay(vehicleChannel(st, v.soundCpLoop));
    st.compressorOn = 1;
  }
  if (st.compressorOn && st.mrPressure >= v.compressorStop) {
    m.play(vehicleChannel(st, v.soundCpEnd));
    m.stop(vehicleChannel(st, v.soundCpLoop));
    st.compressorOn = 0;
  }
  // The charge is a fixed amount per call, not per second: 0.3 for most engines, and
  // engineRpmShown/100*0.4 for diesel railcars, which at 1000 gives 4.
  if (st.compressorOn) {
    if (v.engineType == EngineType::DieselRailcar) {
      st.mrPressure += st.engineRpmShown / 100.0 * 0.4;
    } else {
      st.mrPressure += 0.3;
    }
  }
}

void updateBrakeCommandGauge(DrivingState& st) {
  // The emergency notch shows 4.5. A service notch shows half its depth, so notch -3 aims at 1.5.
  st.brakeCommandTarget = st.brakeNotch == -st.veh.brakeNotchCount ? 4.5 : -st.brakeNotch / 2.0;
  // Moves half the remaining distance per call: from 0 toward 1.5 it shows 0.75, then 1.125.
  st.brakeCommandGauge += (st.brakeCommandTarget - st.brakeCommandGauge) / 2.0;
}

namespace {

// Change per step of a per-second rate.
double perStep(const DrivingState& st, double ratePerSecond) {
  // A rate of 60 per second at 30 steps per second moves 2 per step.
  return safeDiv(ratePerSecond, st.stepsPerSecond);
}

bool anyDemand(const DrivingState& st) {
  // Any of these overrides the handle in updateAutomaticBrake and applies both cylinders at the
  // emergency rate.
  return st.atsEmergency || st.ebDeviceEmergency || st.atsServiceMax;
}

void clampAtZero(fixed4& p) {
  if (p < 0) p = 0.0;
}

// Releases a cylinder by the release rate divided by the release divisor at its pressure.
void release(fixed4& bc, double rate, double base) {
  // The amount taken per call depends on the cylinder's own pressure through powerCurve.
  bc -= rate / powerCurve(base, bc);
}

}  // namespace

bool serviceBrakeApplied(const DrivingState& st) {
  // Strictly between the emergency notch and release: with 8 notches, -7 to -1.
  return -st.veh.brakeNotchCount < st.brakeNotch && st.brakeNotch < 0;
}

void computeBrakeForce(DrivingState& st) {
  const auto& v = st.veh;
  const double speed = std::fabs(st.speedKmh);
  const double ref = v.shoeRefSpeed;
  st.shoeFactor = v.brakeRateMax;
  // At speed 0, or at exactly the reference speed, the factor stays brakeRateMax; above the
  // reference it is 1. Between the two it is the friction curve at the speed divided by its value
  // at the reference. With shoeCoeff 0.015 and reference 50, speed 20 gives 0.2308/0.2143, about
  // 1.08.
  if (speed > 0 && speed < ref) {
    auto mu = [&](double x) { return 0.25 * (1 + 0.01 * x) / (1 + v.shoeCoeff * x); };
    st.shoeFactor = safeDiv(mu(speed), mu(ref));
  } else if (speed > ref) {
    st.shoeFactor = 1.0;
  }
  // Force per unit pressure scaled by the shoe factor. Each cylinder's pressure is weighted by the
  // loaded mass of its cars.
  const double perKpa = safeDiv(v.brakeRateMax, st.ebPressMax) / 3.6 * 1000 * st.shoeFactor;
  double force =
      perKpa * st.bcMotor * st.loadedMotorMass + perKpa * st.bcTrailer * st.loadedTrailerMass;
  // An air-only vehicle ignores any electric brake current.
  if (v.brakeType2 != BrakeBlend::AirOnly && st.elecBrakeCurrent > 0) {
    force += st.elecBrakeCurrent * v.elecBrakeForceFactor * 9.8;
  }
  st.brakeForce = force;
}

void updateAutomaticBrake(DrivingState& st) {
  const auto& v = st.veh;
  if (v.brakeType != BrakeType::AutomaticAir) return;
  const double up = perStep(st, v.brakeUpRate);
  const double down = perStep(st, v.brakeDownRate);
  const double ret = perStep(st, v.bpReturnRate);
  const double sapUp = perStep(st, v.sapUpRate);
  const double sapDown = perStep(st, v.sapDownRate);
  // The pipes charge toward the main reservoir, but never above 490.
  st.feedPressure = std::min<double>(st.mrPressure, 490);
  const double feed = st.feedPressure;
  fixed4* cylinders[2] = {&st.bcTrailer, &st.bcMotor};

  if (!anyDemand(st)) {
    const int notch = st.brakeNotch;
    if (notch == 0 || (notch == -1 && v.pullMode == PullMode::FirstPositionReleases)) {
      for (fixed4* bc : cylinders) {
        if (*bc < st.bpPressure) release(*bc, down, 1.2);
      }
      if (st.bcTrailer < st.bpPressure) {
        // Cylinders still releasing: the pipe recharges slowly.
        if (st.bpPressure < feed) {
          st.bpPressure += ret / 2.5;
          st.mrPressure -= ret / 2.5 / 5;
        }
        if (st.erPressure < feed) st.erPressure += ret / 2.5;
      } else {
        // Fast recharge stops 1 below the feed, and the main reservoir gives up a fifth of what
        // the pipe gains.
        if (st.bpPressure < feed - 1) {
          st.bpPressure += ret;
          st.mrPressure -= ret / 5;
        }
        if (st.erPressure < feed - 1) st.erPressure += ret;
      }
    } else if (notch == -3) {
      // A pipe reduction of 140 kPa gives full service pressure; elbrPressure is a dead band.
      const double reduction = feed - st.bpPressure;
      for (fixed4* bc : cylinders) {
        // With feed 490 and pipe 420 the reduction is 70, so cylinders rise at most to half of
        // servicePressMax, and not at all while the reduction is within elbrPressure.
        if (*bc < st.servicePressMax && *bc < reduction * st.servicePressMax / 140.0 &&
            v.elbrPressure < reduction) {
          *bc += up;
          // The SAP pipe loses sapUp for each cylinder that rose this step.
          st.sapPipePressure -= sapUp;
        }
      }
      st.erPressure -= up / 4.6;
      st.bpPressure -= up / 4.6;
    } else if (notch == -2) {
      // Lap: cylinders may still catch up to the level set by the reduction, but the pipes are not
      // moved.
      const double reduction = feed - st.bpPressure;
      if (v.elbrPressure < reduction) {
        for (fixed4* bc : cylinders) {
          if (*bc < st.servicePressMax && *bc < reduction * st.servicePressMax / 140.0) *bc += up;
        }
      }
    } else if (notch == -1) {
      // The pipes recharge at down/2.5, and only the motor cylinder releases.
      if (st.erPressure < feed) st.erPressure += down / 2.5;
      if (st.bpPressure < feed) {
        st.bpPressure += down / 2.5;
        st.mrPressure -= up / 20;
      }
      if (st.bcMotor < st.bpPressure) release(st.bcMotor, down, 1.4);
    } else if (notch == -4) {
      // Emergency: cylinders rise at more than three times the service rate, up to ebPressMax,
      // while any pipe pressure is left, and the pipe vents at up/0.6. Notches -1 to -4 are fixed
      // values here; any other notch changes nothing but the clamps.
      for (fixed4* bc : cylinders) {
        if (*bc < st.ebPressMax && st.bpPressure > 0) {
          *bc += up / 0.3;
          if (bc == &st.bcTrailer) st.sapPipePressure -= sapDown / 3;
        }
      }
      st.erPressure -= up / 4.6;
      st.bpPressure -= up / 0.6;
    }
  } else {
    // A safety demand applies both cylinders whatever the handle; with the handle at 0 or -1 the
    // main reservoir drains further.
    if (st.bcTrailer < st.ebPressMax) {
      st.bcTrailer += up / 0.3;
      st.mrPressure -= up / 3.3;
      st.sapPipePressure -= sapDown / 3;
    }
    if (st.bcMotor < st.ebPressMax) st.bcMotor += up / 0.3;
    st.erPressure -= up / 0.6;
    st.bpPressure -= up / 0.6;
    if (st.brakeHandle == 0 || st.brakeHandle == -1) st.mrPressure -= up / 4.6;
  }
  // The clamps keep every pressure from going below zero after this step's subtractions.
  clampAtZero(st.mrPressure);
  clampAtZero(st.erPressure);
  if (st.bpPressure < 0) st.bpPressure = 0;
  clampAtZero(st.bcTrailer);
  clampAtZero(st.bcMotor);
  clampAtZero(st.sapPipePressure);
}

void updateCommandBrake(DrivingState& st) {
  const auto& v = st.veh;
  const int n = v.brakeNotchCount;
  if (v.brakeType != BrakeType::AutomaticAir) {
    const double up = perStep(st, v.brakeUpRate);
    const double down = perStep(st, v.brakeDownRate);
    const double ret = perStep(st, v.bpReturnRate);
    const double sapUp = perStep(st, v.sapUpRate);
    const double sapDown = perStep(st, v.sapDownRate);
    const bool ep = v.brakeType == BrakeType::ElectroPneumatic;
    if (ep) st.feedPressure = std::min<double>(st.mrPressure, 490);
    // The deceleration for the electric brake notch, negated.
    st.commandedDecel = -static_cast<double>(v.notchDecel.get(-st.elecBrakeNotch));
    // Releases of the electro-pneumatic brake wait for the equalising reservoir.
    const bool erCharged = st.erPressure >= st.ebPressMax - safeDiv(st.ebPressMax, n);

    if (ep && -n < st.sapNotch && st.sapNotch < 0) {
      // Each SAP notch adds an equal share: 400 over 9 notches gives 50 per notch. The pipe rises
      // only when more than 10 below the target.
      const double target = safeDiv(st.sapPressMax, n - 1) * -st.sapNotch;
      if (target > st.sapPipePressure + 10) st.sapPipePressure += sapUp;
      if (st.sapPipePressure > target) st.sapPipePressure -= sapDown;
    }

    if (-n < st.brakeNotch && st.brakeNotch < 0) {
      // With servicePressMax 420 and 8 notches each notch adds 60, so notch -3 aims at 180. A
      // cylinder rises only when it is more than 10 below the target, and each trailer rise drains
      // the main reservoir by up/15.
      const double target = safeDiv(st.servicePressMax, n - 1) * -st.brakeNotch;
      auto follow = [&](fixed4& bc, bool trailer, double base, bool mayRelease) {
        if (target > bc + 10) {
          bc += up;
          if (trailer) st.mrPressure -= up / 15;
        }
        if (bc > target && mayRelease) release(bc, down, base);
      };
      if (v.brakeType2 == BrakeBlend::AirOnly) {
        follow(st.bcTrailer, true, 1.5, true);
        follow(st.bcMotor, false, 1.5, true);
      } else if (v.brakeType2 == BrakeBlend::Blending) {
        // Blending: the motor cars keep elbrPressure while the electric brake works.
        const bool trailerMayRelease =
            !ep || st.bpPressure >= st.servicePressMax - safeDiv(st.servicePressMax, n);
        follow(st.bcTrailer, true, ep ? 1.2 : 1.5, trailerMayRelease);
        if (target > st.bcMotor + 10) {
          // The motor cylinder rises only while the current is under 50 or the cylinder is below
          // elbrPressure; a nonzero suppressLevel adds a second step.
          if (st.elecBrakeCurrent < 50 || st.bcMotor < v.elbrPressure) st.bcMotor += up;
          if (st.suppressLevel != 0) st.bcMotor += up;
        } else if (st.bcMotor > target) {
          release(st.bcMotor, down, 1.2);
        } else if (st.elecBrakeCurrent + 10 >= 50 && st.bcMotor >= v.elbrPressure + 5 &&
                   st.suppressLevel == 0) {
          // With current near 50 or more and no suppression, the motor cylinder bleeds down toward
          // elbrPressure.
          release(st.bcMotor, down, 1.5);
        }
      } else if (v.brakeType2 == BrakeBlend::DecelerationFeedback) {
        if (st.elecBrakeCurrent == 0) {
          const bool mayRelease = !ep || erCharged;
          follow(st.bcTrailer, true, 1.5, mayRelease);
          follow(st.bcMotor, false, 1.5, mayRelease);
        } else {
          // Deceleration feedback: air only while the achieved deceleration is too small.
          const double target2 = safeDiv(st.mrPressure, n - 1) * -st.brakeNotch;
          // Air rises only while the commanded deceleration is below tractionAccel, and otherwise
          // both cylinders release. The motor cylinder also waits until the trailer exceeds 90% of
          // main-reservoir pressure.
          const bool short_ = st.commandedDecel < st.tractionAccel;
          if (target2 > st.bcTrailer + 10 && short_) {
            st.bcTrailer += up;
            st.mrPressure -= up / 15;
          }
          if (!short_) release(st.bcTrailer, down, 1.5);
          if (target2 > st.bcMotor + 10 && short_ && st.bcTrailer > 0.9 * st.mrPressure) {
            st.bcMotor += up;
          }
          if (!short_) release(st.bcMotor, down, 1.5);
        }
      }
    }

    fixed4* cylinders[2] = {&st.bcTrailer, &st.bcMotor};
    if (st.brakeNotch == -n) {
      for (fixed4* bc : cylinders) {
        // This adds 1.3 times the service rate, and the low-pressure application below can add the
        // same again in this call.
        if (*bc < st.ebPressMax) *bc += 1.3 * up;
      }
      if (ep) {
        st.erPressure -= 3 * up;
        st.sapPipePressure -= 3 * sapUp;
        st.bpPressure -= 3 * up;
      }
    }

    if (st.mrPressure < 340) {
      // Automatic emergency application on low main-reservoir pressure.
      for (fixed4* bc : cylinders) {
        if (*bc < st.ebPressMax) *bc += 1.3 * up;
      }
    } else if (st.brakeNotch == 0) {
      // On the electro-pneumatic brake the cylinders release only once the reservoir is charged,
      // while the SAP pipe releases regardless.
      if (ep) {
        if (st.bcTrailer > 0 || st.sapPipePressure > 0) {
          if (erCharged) release(st.bcTrailer, down, 1.5);
          release(st.sapPipePressure, sapDown, 1.5);
        }
        if (st.bcMotor > 0 && erCharged) release(st.bcMotor, down, 1.5);
      } else {
        if (st.bcTrailer > 0) release(st.bcTrailer, down, 1.5);
        if (st.bcMotor > 0) release(st.bcMotor, down, 1.5);
      }
    }

    if (ep && st.brakeNotch >= -n + 1) {
      if (st.bpPressure < st.feedPressure) {
        // The pipe's recharge depends on its distance below 490 through powerCurve.
        st.bpPressure += ret / powerCurve(1.5, 490 - st.bpPressure);
        st.mrPressure -= ret / 5;
      }
      if (st.erPressure < st.feedPressure) st.erPressure += ret;
    }

    clampAtZero(st.bcTrailer);
    clampAtZero(st.bcMotor);
    clampAtZero(st.erPressure);
    clampAtZero(st.sapPipePressure);
    if (st.bpPressure < 0) st.bpPressure = 0;
  }
  // Leakage of the main reservoir.
  st.mrPressure -= perStep(st, 0.2);
}

void updateElecBrakeCurrent(DrivingState& st) {
  const auto& v = st.veh;
  const int n = v.brakeNotchCount;
  const double speed = std::fabs(st.speedKmh);
  double& current = st.elecBrakeCurrent;
  if (v.elecBrakeType == ElecBrakeType::NotchRate) {
    if (v.brakeType2 != BrakeBlend::AirOnly) {
      // The current aims at ammeterScale times the notch's deceleration. It rises by the up rate
      // only while every condition holds, and otherwise falls by the down rate.
      const double limit =
          v.ammeterScale * static_cast<double>(v.notchDecel.get(-st.elecBrakeNotch));
      if (-n < st.elecBrakeNotch && st.speedKmh >= v.elecBrakeMinSpeed &&
          current < v.elecBrakeMaxCurrent && limit > current) {
        current += perStep(st, v.elecBrakeUpRate);
      } else {
        current -= perStep(st, v.elecBrakeDownRate);
      }
      if (current < 0) current = 0;
      // At release or emergency the current falls a second time in the same call, twice the down
      // rate in all.
      if (current > 0 && (st.elecBrakeNotch == 0 || st.elecBrakeNotch == -n)) {
        current -= perStep(st, v.elecBrakeDownRate);
        if (current < 0) current = 0;
      }
    }
  } else if (v.elecBrakeType == ElecBrakeType::CurrentRows) {
    int& r = st.currentBRow;
    const auto& rows = v.currentCurveB;
    auto fromRow = [&](int row) {
      const CurrentBRow b = rows.get(row);
      // Current comes from speed as (speed - offsetB)/coeffA, so offset 10 and coefficient 0.2
      // give 200 at 50 km/h. A row with coeffA 0 leaves the current unchanged.
      if (b.coeffA != 0) current = safeDiv(speed - b.offsetB, b.coeffA);
    };
    if (st.suppressLevel > 0) {
      // Holding brake: the table runs down to the level's speed.
      const int levelSpeed = v.suppressSpeed.get(st.suppressLevel - 1);
      // The loop makes one pass per row, and each pass computes from the current row before
      // advancing by at most one. The result therefore comes from the last row evaluated, and
      // currentBRow carries on to the next call.
      for (int i = 0; i < rows.count(); ++i) {
        fromRow(r);
        if (r < i && current < 125 && r < levelSpeed) ++r;
      }
      if (current < 0) current = 0;
    } else if (doorsAllowTraction(st) && st.elecBrakeNotch < 0) {
      if (speed < v.elecBrakeMinSpeed) {
        current = 0;
      } else {
        const int limit = v.brakeCurrents.get(-st.elecBrakeNotch);
        for (int i = 0; i < rows.count(); ++i) {
          fromRow(r);
          // A current limit of zero for this notch drops the current and restarts the table at row
          // 0.
          if (limit == 0) {
            r = 0;
            current = 0;
          } else if (r < i && current < limit) {
            ++r;
          }
        }
      }
    }
    // Release resets the row, so the next application starts from row 0.
    if (st.elecBrakeNotch == 0) {
      r = 0;
      current = 0;
    }
    // While the brake table has moved past row 0, the power current table's row is reset.
    if (r > 0) st.currentPRow = 0;
  }
  // A non-finite current is stored as 0 before it reaches the ammeter or the brake force.
  if (!std::isfinite(current)) current = 0;
  // The ammeter target takes the rounded current negated, and is left as it was while no current
  // flows.
  if (current > 0) st.ammeterTarget = -RoundHalfAway(current);
}

}  // namespace rv
