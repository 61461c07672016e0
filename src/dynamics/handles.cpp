/*
 * Carries out the driver's control commands: power and brake handles in one-handle and two-handle
 * forms, the hold position, reverser, suppression and constant speed. powerHandle is 1-based
 * (handle h is notch row h − 1); brakeHandle is 0 at release, negative per notch and
 * −brakeNotchCount at emergency. Each handle command marks pending delays and calls
 * showHandlePositions; updatePowerDelay and updateBrakeDelays later copy the handles into the
 * effective notches once each vehicle delay has passed, with brakeOverride imposing protection
 * demands.
 */
#include "dynamics/handles.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "state/channels.h"

namespace rv {
namespace {

// Rows up to powerNotchCount that the file does not give (a diesel car has no notch table) read
// as empty rows of group 0.
bool rowInGroup(const VehicleData& v, int row, int group) {
  return row >= 0 && row < v.powerNotchCount && row < Table<NotchRow, 11>::kCapacity &&
         v.notches.get(row).mode == group;
}

// Step 1 of the power-side step: the next row of the selected group, or the group's first row
// from power off.
void stepPowerUp(DrivingState& st) {
  // Checking row powerHandle, the next position's row, keeps the handle in its group: with group 1
  // on rows 4–6, power off jumps to 5, then goes 6 and 7 and stops, as row 7 is outside the group.
  const auto& v = st.veh;
  if (st.powerHandle >= v.powerNotchCount) return;
  if (rowInGroup(v, st.powerHandle, st.powerMode)) {
    ++st.powerHandle;
  } else if (st.powerHandle == 0 && st.powerMode > 0) {
    st.powerHandle = v.powerModeFirstRow.get(st.powerMode) + 1;
  }
}

// The power side of a step towards brake.
void stepPowerDown(DrivingState& st) {
  const auto& v = st.veh;
  // Steps back while the row below (powerHandle − 2) is in the group; the group's first position
  // goes straight to off, 5 → 0 in that example.
  if (st.powerHandle > 1 && rowInGroup(v, st.powerHandle - 2, st.powerMode)) {
    --st.powerHandle;
  } else if (st.powerHandle > 0 && st.powerMode >= 0 &&
             v.powerModeFirstRow.get(st.powerMode) + 1 == st.powerHandle) {
    st.powerHandle = 0;
  }
}

// One step of the brake side towards brake; `oneHandle` adds the one-handle conditions.
void stepBrakeApply(DrivingState& st, bool oneHandle) {
  const int n = st.veh.brakeNotchCount;
  const int holdMode = st.veh.holdMode;
  // With holdMode 1, hold sits between release and notch 1: from 0 a step enters hold with
  // brakeHandle still 0, and the next leaves it at −1, justLeftHold keeping the later decrement
  // from stepping twice in one call.
  if (st.holdPosition == 1) {
    st.holdPosition = 0;
    st.brakeHandle = -1;
    st.justLeftHold = 1;
  }
  // Service steps stop at −n + 1; emergency comes only from emergencyBrake, setBrakePosition or
  // brakeOverride. One-handle steps also need power off.
  bool allowed = st.brakeHandle > -n + 1;
  if (oneHandle) allowed = allowed && st.powerHandle == 0 && st.holdPosition == 0;
  if (!allowed) return;
  if (holdMode == 1 && st.brakeHandle == 0) st.holdPosition = 1;
  if (holdMode == 1 && st.brakeHandle < 0 && st.justLeftHold == 0) --st.brakeHandle;
  if (holdMode != 1) --st.brakeHandle;
  if (holdMode == 1 && st.justLeftHold == 1) st.justLeftHold = 0;
}

// Pattern of a brake notch image for the handle position.
int brakeImagePattern(const DrivingState& st) {
  // With holdMode 1 images shift by one: release 0, hold 1, brakeHandle −2 shows 3.
  if (st.veh.holdMode != 1) return -st.brakeHandle;
  if (st.holdPosition == 1) return 1;
  return st.brakeHandle == 0 ? 0 : -st.brakeHandle + 1;
}

}  // namespace

// Negative requests are brake positions clamped at −c; positive ones count within group key,
// position a being handle first + a capped at the group's last handle: with rows 4–6, a = 2 gives
// 6 and a = 9 gives 7.
int clampHandlePosition(const VehicleData& v, int a, int c, int key) {
  if (a < 0) return std::max(a, -c);
  if (a == 0) return 0;
  int first = -1, last = -1;
  for (int i = 0; i < v.powerNotchCount; ++i) {
    if (!rowInGroup(v, i, key)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return 0;  // the group has no row: power stays off
  const int count = last - first + 1;
  if (a <= count && rowInGroup(v, first + a - 1, key)) return first + a;
  return first + count;
}

void markAllDelays(DrivingState& st) {
  st.powerDelayPending = 1;
  markBrakeDelays(st);
}

void markBrakeDelays(DrivingState& st) {
  st.brakeDelayPending = 1;
  st.sapDelayPending = 1;
  st.elecBrakeDelayPending = 1;
}

// The ATS service maximum yields the last service notch, unless the handle already stands at
// emergency.
int brakeOverride(const DrivingState& st) {
  const int n = st.veh.brakeNotchCount;
  if (st.atsEmergency == 1 || st.ebDeviceEmergency != 0) return -n;
  if (st.atsServiceMax == 1 && st.brakeHandle != -n) return -n + 1;
  return st.brakeHandle;
}

void setReverser(Cab s, int p) {
  auto& st = s.st;
  const auto& v = st.veh;
  const bool interlockOk =
      v.interlockMode == InterLock::Free ||
      (v.interlockMode == InterLock::AtEmergencyOnly && st.brakeHandle == -v.brakeNotchCount);
  // The reverser moves only at 1 km/h or less with the interlock satisfied; the display refreshes
  // even on refusal.
  if (std::fabs(st.speedKmh) <= 1 && interlockOk) {
    if (p != st.reverser) {
      // One sound per position: forward, reverse, neutral.
      const int sound = p == 1    ? v.soundRev.get(0)
                        : p == -1 ? v.soundRev.get(1)
                                  : v.soundRev.get(2);
      s.st.sound.play(vehicleChannel(st, sound));
    }
    st.reverser = p;
  }
  showHandlePositions(s);
}

void powerStep(Cab s) {
  auto& st = s.st;
  // A one-handle step towards power leaves the brake first: −1 goes to 0 (into hold with holdMode
  // 1), hold goes to release, and power rises only from release without hold; clearing hold first
  // keeps hold → release a single step.
  if (st.brakeHandle == 0 && st.holdPosition == 0) stepPowerUp(st);
  if (st.holdPosition == 1) st.holdPosition = 0;  // leaving the hold position
  if (st.powerHandle == 0 && st.brakeHandle < 0 && st.holdPosition == 0) {
    ++st.brakeHandle;
    if (st.veh.holdMode == 1 && st.brakeHandle == 0) st.holdPosition = 1;
  }
  if (st.suppressLevel > 0 && st.powerHandle > 0) st.suppressLevel = 0;
  markAllDelays(st);
  showHandlePositions(s);
}

void brakeStep(Cab s) {
  auto& st = s.st;
  // The brake side applies before power steps down, so while power is on this call only lowers
  // power and braking starts on a later step.
  stepBrakeApply(st, true);
  stepPowerDown(st);
  markAllDelays(st);
  showHandlePositions(s);
}

void powerUp(Cab s) {
  auto& st = s.st;
  stepPowerUp(st);
  if (st.suppressLevel > 0 && st.powerHandle > 0) st.suppressLevel = 0;
  // Two-handle power commands mark only the power delay.
  st.powerDelayPending = 1;
  showHandlePositions(s);
}

void powerDown(Cab s) {
  stepPowerDown(s.st);
  s.st.powerDelayPending = 1;
  showHandlePositions(s);
}

void brakeRelease(Cab s) {
  auto& st = s.st;
  // Hold is cleared first, so from hold this releases fully; −1 returns to 0 and, with holdMode 1,
  // into hold again.
  st.holdPosition = 0;
  if (st.brakeHandle < 0) {
    ++st.brakeHandle;
    if (st.veh.holdMode == 1 && st.brakeHandle == 0) st.holdPosition = 1;
  }
  markBrakeDelays(st);
  showHandlePositions(s);
}

void brakeApply(Cab s) {
  stepBrakeApply(s.st, false);
  markBrakeDelays(s.st);
  showHandlePositions(s);
}

void emergencyBrake(Cab s, bool resetPower) {
  auto& st = s.st;
  st.holdPosition = 0;
  st.brakeHandle = -st.veh.brakeNotchCount;
  if (resetPower) {
    st.powerHandle = 0;
    markAllDelays(st);
  } else {
    markBrakeDelays(st);
  }
  showHandlePositions(s);
}

void neutralAll(Cab s) {
  auto& st = s.st;
  st.powerHandle = 0;
  st.brakeHandle = 0;
  st.holdPosition = 0;
  markAllDelays(st);
  showHandlePositions(s);
}

void setPowerPosition(Cab s, int n) {
  auto& st = s.st;
  st.powerHandle = clampHandlePosition(st.veh, n, st.veh.brakeNotchCount, st.powerMode);
  st.brakeHandle = 0;
  markAllDelays(st);
  showHandlePositions(s);
}

void setBrakePosition(Cab s, int n) {
  auto& st = s.st;
  st.powerHandle = 0;
  // A request at or beyond brakeNotchCount gives emergency.
  st.brakeHandle = clampHandlePosition(st.veh, -n, st.veh.brakeNotchCount, 0);
  markAllDelays(st);
  showHandlePositions(s);
}

void suppressUp(Cab s) {
  auto& st = s.st;
  // Raising suppression cuts power and marks its delay; it needs an electric car with suppression
  // levels.
  if (st.veh.engineType == EngineType::ElectricCar && st.veh.suppressCount() > 0) {
    if (st.suppressLevel < st.veh.suppressCount()) ++st.suppressLevel;
    if (st.powerHandle > 0) {
      st.powerHandle = 0;
      st.powerDelayPending = 1;
    }
  }
  showHandlePositions(s);
}

void suppressDown(Cab s) {
  if (s.st.suppressLevel > 0) --s.st.suppressLevel;
  showHandlePositions(s);
}

void requestConstSpeed(Cab s) {
  auto& st = s.st;
  const auto& v = st.veh;
  // For constNotch 1, constant speed starts at full power at or above constMinSpeed.
  if (st.powerHandle == v.powerNotchCount && st.speedKmh >= v.constMinSpeed &&
      st.constSpeedActive == 0 && v.constNotch == 1) {
    st.constSpeedActive = 1;
    st.text(kPowerText) = st.settings.textConstSpeed;
  }
  showHandlePositions(s);
}

void gearText(DrivingState& st) {
  if (st.veh.engineType != EngineType::DieselRailcar) return;
  const auto& g = st.settings.textGears;
  std::string& mode = st.text(kModeText);
  switch (st.gearLever) {
    case 0:
      mode = g[0];
      break;
    case 1:
      mode = g[1];
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      // Levers 2–5 show the label with lever − 1 appended (lever 3 → label + 2), but a three-row
      // engine shows lever 2 bare; other levers keep the text.
      if (st.gearLever == 2 && st.veh.engineRowCount() == 3) {
        mode = g[2];
      } else {
        mode = g[2] + std::to_string(st.gearLever - 1);
      }
      break;
    default:
      break;
  }
}

void showHandlePositions(Cab s) {
  auto& st = s.st;
  auto& d = st.display;
  const auto& v = st.veh;
  const auto& set = st.settings;
  const int n = v.brakeNotchCount;
  const bool demand = st.atsEmergency || st.ebDeviceEmergency || st.atsServiceMax;

  d.setLamp(PanelLamp::Forward, st.reverser == 1);
  d.setLamp(PanelLamp::Neutral, st.reverser == 0);
  d.setLamp(PanelLamp::Back, st.reverser == -1);

  // Moving a handle off the effective notches ends constant speed, and the effective power notch
  // takes the handle at once instead of after the delay.
  if (st.constSpeedActive == 1 &&
      (st.brakeHandle != st.brakeNotch || st.powerHandle != st.powerNotch)) {
    st.constSpeedActive = 0;
    st.powerNotch = st.powerHandle;
  }
  // Notching back one step from constNotch + 1 at speed engages constant speed.
  if (st.speedKmh >= v.constMinSpeed && st.constSpeedActive == 0 && v.constNotch >= 2 &&
      st.powerHandle == v.constNotch && st.powerNotch == v.constNotch + 1) {
    st.constSpeedActive = 1;
  }
  // For holdMode 2 and up, the handle at 1 − holdMode while the effective notch is −holdMode means
  // hold.
  if (v.holdMode >= 2 && st.brakeHandle == 1 - v.holdMode && st.brakeNotch == -v.holdMode) {
    st.holdPosition = 1;
  }
  if (st.constSpeedActive == 1 && demand) {
    st.constSpeedActive = 0;
    st.powerNotch = st.powerHandle;
  }

  std::string& brakeText = st.text(kBrakeText);
  // Brake text changes only for the positions handled here, others keep theirs; later assignments
  // win, so hold and the automatic-air labels override the notch text.
  if (st.brakeHandle == -n) brakeText = set.textEmergency;
  if (st.brakeHandle == 0) brakeText = set.textBrakeOff;

  std::string& powerText = st.text(kPowerText);
  if (st.constSpeedActive == 1) {
    powerText = set.textConstSpeed;
  } else if (st.powerHandle == 0) {
    powerText = set.textPowerOff;
  } else if (st.powerHandle > 0 && st.powerHandle <= v.powerNotchCount && st.powerMode >= 0) {
    powerText = v.powerModeLabels.get(st.powerMode).powerModePrefix +
                std::to_string(st.powerHandle - v.powerModeFirstRow.get(st.powerMode));
  }

  if (v.brakeType != BrakeType::AutomaticAir && -n < st.brakeHandle && st.brakeHandle < 0 &&
      st.holdPosition == 0) {
    brakeText = "B" + std::to_string(-st.brakeHandle);
  }
  if (st.holdPosition == 1) brakeText = set.textHold2;
  if (v.brakeType == BrakeType::AutomaticAir) {
    if (st.brakeHandle == -3) brakeText = set.textApply;
    if (st.brakeHandle == -2) brakeText = set.textHold;
    if (st.brakeHandle == -1) brakeText = set.textMaintain;
  }

  st.text(kReverserText) = st.reverser == 1    ? set.textForward
                           : st.reverser == -1 ? set.textReverse
                                               : set.textNeutral;

  // Notch images.
  const bool oneHandle = v.handleType == HandleType::OneHandle;
  d.gearLever.pattern = st.gearLever;
  d.notchP.pattern = st.powerHandle;
  // Changed only when the vehicle has that many images.
  if (-st.brakeHandle - 1 <= d.notchB.patterns) d.notchB.pattern = brakeImagePattern(st);
  if (oneHandle) d.notchP.shown = st.brakeHandle >= 0;

  // The second handle display shows the protection demand.
  const int b2Count = d.notchB2.patterns;
  if (!demand) {
    d.notchP2.pattern = st.powerHandle;
    d.notchB2.pattern = brakeImagePattern(st);
    d.notchP2.shown = oneHandle ? st.brakeHandle >= 0 && st.holdPosition == 0 : true;
  } else {
    // Under a protection demand the second display shows the last brake image for emergency and
    // the one before it for the service maximum.
    if (st.atsEmergency || st.ebDeviceEmergency) {
      d.notchB2.pattern = std::max(b2Count - 1, 0);
    } else {
      d.notchB2.pattern = std::max(b2Count - 2, 0);
    }
    d.notchP2.pattern = 0;
    d.notchP2.shown = false;
  }

  updateModeText(st);

  // The first power notch after a station stop, with the doors closed: the departure call-out.
  if (st.doorsNotClosed == 0 && st.powerHandle > 0 && st.stoppedAtStation == 1) {
    st.stoppedAtStation = 0;
    s.callouts.stationEvent(4);
  }
}

void updateModeText(DrivingState& st) {
  const VehicleData& v = st.veh;
  if (v.engineType == EngineType::DieselRailcar) {
    gearText(st);
  } else if (v.suppressCount() == 0) {
    st.text(kModeText) = v.powerModeLabels.get(st.powerMode).powerModeLabel;
  } else {
    st.text(kModeText) =
        st.suppressLevel > 0 ? "抑速" + std::to_string(st.suppressLevel) : std::string();
  }
}

void updatePowerDelay(DrivingState& st, int stepMs) {
  // A move while pending only sets the flag, so the delay runs from the first move, not the last.
  if (!st.powerDelayPending) return;
  st.powerDelayElapsed += stepMs;
  if (st.powerDelayElapsed < st.veh.powerDelayMs) return;
  st.powerDelayPending = 0;
  st.powerDelayElapsed = 0;
  // In other movie modes the delay ends without moving the effective notch.
  if (st.movieMode != MovieMode::RouteVideo && st.movieMode != MovieMode::SideRunning) return;
  // A step back below notchBackMin to a non-zero notch is not followed.
  if (st.powerHandle >= st.powerNotch || st.powerHandle >= st.veh.notchBackMin ||
      st.powerHandle == 0) {
    // With notchBackMin 3, from notch 5 handle 2 is ignored, while handle 3 or 0 is followed.
    st.powerNotch = st.powerHandle;
  }
}

bool updateBrakeDelays(DrivingState& st, int stepMs) {
  const auto& v = st.veh;
  if (st.brakeDelayPending) {
    st.brakeDelayElapsed += stepMs;
    // An already charged brake is released and re-applied 30 % quicker.
    const bool charged = st.bcTrailer > 0;
    // With brakeDelayMs 1000, a charged brake completes at 700 ms.
    const bool done = charged ? st.brakeDelayElapsed >= 0.7 * v.brakeDelayMs
                              : st.brakeDelayElapsed >= v.brakeDelayMs;
    if (done) {
      st.brakeDelayPending = 0;
      st.brakeDelayElapsed = 0;
      st.brakeNotch = brakeOverride(st);
    }
  }
  if (st.sapDelayPending) {
    st.sapDelayElapsed += stepMs;
    if (st.sapDelayElapsed >= v.sapDelayMs) {
      st.sapDelayPending = 0;
      st.sapDelayElapsed = 0;
      st.sapNotch = brakeOverride(st);
    }
  }
  if (st.elecBrakeDelayPending) {
    // Below elecBrakeLoseSpeed an electric brake not yet on does not start: the change is dropped,
    // the only false return.
    if (st.elecBrakeNotch == 0 && st.speedKmh < v.elecBrakeLoseSpeed) {
      st.elecBrakeDelayPending = 0;
      return false;
    }
    if (st.elecBrakeNotch == 0) {
      st.elecBrakeDelayElapsed += stepMs;
    } else {
      // An acting electric brake changes notch without delay.
      st.elecBrakeDelayElapsed = v.elecBrakeDelayMs;
    }
    if (st.elecBrakeDelayElapsed >= v.elecBrakeDelayMs) {
      st.elecBrakeDelayPending = 0;
      st.elecBrakeDelayElapsed = 0;
      st.elecBrakeNotch = brakeOverride(st);
    }
  }
  return true;
}

}  // namespace rv
