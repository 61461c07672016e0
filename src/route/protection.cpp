// Train protection. It acts only through the brake demands atsEmergency, atsServiceMax and
// ebDeviceEmergency: whoever changes one marks the handle delays and calls showHandlePositions, and
// the dynamics do the braking.
#include "route/protection.h"

#include <algorithm>
#include <cmath>

#include "dynamics/engine.h"
#include "dynamics/handles.h"
#include "route/route_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

// The pattern system's fixed figures.
constexpr double kDecel = 3.5;            // km/h/s
// With the deceleration this turns metres of distance into (km/h)^2, so the curve in patternCurve
// is v = sqrt(v_target^2 + 2·3.6·3.5·metres).
constexpr double kSquareFactor = 7.2;     // 2 x 3.6: km/h/s and metres into (km/h)^2
// P reaches the target speed this far before the target position; inside the margin P is the
// target speed itself.
constexpr double kTargetMarginCm = 1000;  // before stop and speed-limit targets
// Q lies this much further back than P for speed-check and signal targets, and this far back from
// the position itself for station targets, so Q always falls below P.
constexpr double kApproachOffsetCm = 5000;
// patternScan ignores targets at or beyond this distance, which is also the far edge of the
// outermost beacon window.
constexpr double kScanReachCm = 60000;

// The "no pattern" speed, compared for equality by clearPattern, patternCurve and patternStates; a
// section maximum of 120 gives 130.
int noPatternSpeed(const DrivingState& st) {
  return saturateToInt32(int64_t{st.sectionMaxSpeed} + 10);
}

std::string metres(double cm) {
  return std::to_string(Round(cm / 100));
}

// Sound channels of the four protection sounds, resolved from the vehicle's sound numbers on each
// call.
struct Channels {
  int bell, chime, confirm, atc;
};
Channels channels(const DrivingState& st) {
  const auto& v = st.veh;
  return {vehicleChannel(st, v.soundAts1), vehicleChannel(st, v.soundAts2),
          vehicleChannel(st, v.soundAts3), vehicleChannel(st, v.soundAtc)};
}

bool playing(Cab s, int channel) {
  return s.st.sound.status(channel) != 0;
}

// The emergency position is the last brake notch, so with 8 notches the handle must read -8.
bool brakeAtEmergency(const DrivingState& st) {
  return st.brakeHandle == -st.veh.brakeNotchCount;
}

// Sets a brake demand and lets the handles take it up.
void demandBrake(Cab s, flag& demand, bool allDelays) {
  // Only the vigilance device and cab signalling mark every handle delay; the other demands mark
  // the brake delays alone.
  demand = 1;
  if (allDelays) {
    markAllDelays(s.st);
  } else {
    markBrakeDelays(s.st);
  }
  showHandlePositions(s);
}

// The bell starts with its timer already run out: the emergency brake follows in the bell
// timeout of this tick or the next.
void ringExpired(DrivingState& st) {
  st.atsAlarm = 1;
  st.atsChime = 0;
  st.atsAlarmTicks = saturateToInt32(int64_t{10} * st.veh.atsTime);
}

void cabSignalling(Cab s) {
  auto& st = s.st;
  // An indication outside the vehicle's cab signal table leaves any earlier demand as it is.
  const int k = st.signalShown.meaning().cabIndication;
  if (k < 0 || k >= st.veh.cabSignalCount) return;
  const int limit = st.veh.cabSignalTable.get(k);
  // Braking starts 0.4 km/h under the table speed: with a limit of 45, above 44.6. The atcBraking
  // flag makes the demand once per overspeed, with indication 0 taking the emergency brake and the
  // others the service maximum.
  if (st.speedKmh > limit - 0.4) {
    if (st.atcBraking != 1) {
      demandBrake(s, k == 0 ? st.atsEmergency : st.atsServiceMax, true);
      st.atcBraking = 1;
    }
  } else if (st.atcBraking == 1) {
    st.atsServiceMax = 0;
    markAllDelays(st);
    showHandlePositions(s);
    st.atcBraking = 0;  // an emergency brake stays until Reset
  }
}

void bell(Cab s) {
  auto& st = s.st;
  const Channels c = channels(st);
  // Raised again on each tick while the signal speed is 0 or 998 and the handle is not at
  // emergency; the bell below starts only when its channel is silent.
  if (!brakeAtEmergency(st) && st.veh.atsAlert == 0 &&
      (st.signalSpeed == 998 || st.signalSpeed == 0)) {
    st.atsAlarm = 1;
    st.atsChime = 0;
  }
  if (st.atsAlarm == 1 && !playing(s, c.bell)) {
    // Logged only when the signal speed changed or the timer is at 0, so a bell restarted for the
    // same signal adds no line.
    if (st.atsAlarmSpeed != st.signalSpeed || st.atsAlarmTicks == 0) logProtection(st, "ATSベル");
    st.atsAlarmSpeed = st.signalSpeed;
    s.st.sound.stop(c.bell);
    s.st.sound.stop(c.chime);
    s.st.sound.loopPlay(c.bell);
    st.display.setLamp(PanelLamp::Ats1, true);
    st.display.setLamp(PanelLamp::Ats2, true);
    for (PanelLamp l : {PanelLamp::Ats3, PanelLamp::YG, PanelLamp::Y, PanelLamp::YY}) {
      st.display.setLamp(l, false);
    }
    // A passed stop signal gets the emergency brake at once instead of after the bell timeout.
    if (st.signalSpeed == 0 && st.atsEmergency == 0) {
      logProtection(st, "停止信号通過 非常ブレーキ");
      demandBrake(s, st.atsEmergency, false);
    }
  }
  // After a confirm the chime replaces the bell: looped when the vehicle's atsCount is 0, played
  // once otherwise.
  if (st.atsChime == 1 && !playing(s, c.chime)) {
    s.st.sound.stop(c.bell);
    if (st.veh.atsCount == 0) {
      s.st.sound.loopPlay(c.chime);
    } else {
      startSound(s.st.sound, c.chime);
    }
    st.atsChime = 0;
    st.display.setLamp(PanelLamp::Ats1, true);
    st.display.setLamp(PanelLamp::Ats2, false);
    st.display.setLamp(PanelLamp::Ats3, true);
  }
}

void bellTimeout(Cab s) {
  auto& st = s.st;
  if (st.atsAlarm != 1) return;
  if (st.atsAlarmTicks < INT32_MAX) ++st.atsAlarmTicks;
  // With atsTime 5 the brake comes 50 ticks after the bell; the power notch is cut and the timer
  // restarts, and atsEmergency keeps this from repeating.
  if (int64_t{st.atsAlarmTicks} >= int64_t{10} * st.veh.atsTime && st.atsEmergency == 0) {
    logProtection(st, "ATS確認なし 非常ブレーキ");
    st.powerNotch = 0;
    demandBrake(s, st.atsEmergency, false);
    st.atsAlarmTicks = 0;
  }
}

// Walks the target list; returns the index at which the scan ended (the list's size when it
// found nothing).
size_t patternScan(DrivingState& st) {
  const auto& targets = st.route.patternTargets;
  const int alert = st.veh.atsAlert;
  size_t t = 0;
  // Targets are taken in list order and the first one within reach that breaks the loop decides
  // the curve; a signal target that is clear and not named lets the scan go on to the next target.
  for (; t < targets.size(); ++t) {
    const PatternTarget& e = targets[t];
    const double d = e.posCm - st.positionCm;
    if (d <= 0 || d >= kScanReachCm) continue;
    const std::string index = std::to_string(t);
    if (e.kind == 2) {
      const SignalRow* sig = st.route.signals.at(e.signalIndex);
      if (!sig || sig->headKind == 0) continue;
      // At a stop aspect the pattern is set only inside a beacon window, but the scan stops here
      // either way, so no target beyond a stop signal is looked at.
      if (sig->aspect == 0) {
        if (inBeaconWindow(d)) {
          st.patternSpeed = e.speed;
          st.patternPosCm = e.posCm;
          st.patternSignal = static_cast<int32_t>(t);
          logProtection(st, "停止信号" + index + "まで" + metres(d) + "m");
        }
        break;
      }
      // Taken before the clear so the D-P log line appears only when a pattern was really
      // released.
      const bool active = st.patternPosCm != 0;
      // Below alert 2 a cleared signal releases its pattern only at a beacon and only when it is
      // the named signal.
      if (alert < 2) {
        if (inBeaconWindow(d) && st.patternSignal == static_cast<int32_t>(t)) {
          clearPattern(st);
          logProtection(st, "パターン" + index + "消去: 信号まで" + metres(d) + "m");
        }
      } else if (st.patternSignal == static_cast<int32_t>(t)) {
        // D-P: released at once, without a beacon; the target stays named.
        clearPattern(st);
        st.patternSignal = static_cast<int32_t>(t);
        if (active) logProtection(st, "パターン消去: 信号まで" + metres(d) + "m");
      }
      if (st.patternSignal == static_cast<int32_t>(t)) break;
      continue;
    }
    // A station target counts only while moving forward; an index outside the station or door
    // tables skips the target.
    if (e.kind == 3 && st.speedKmh > 0) {
      const auto& closed = st.stationDoorsClosed;
      if (!st.route.stations.valid(e.stationIndex) ||
          static_cast<size_t>(e.stationIndex) >= closed.size()) {
        continue;
      }
      if (closed[e.stationIndex] == 0 && inBeaconWindow(d)) {
        st.patternSpeed = 0;
        st.patternPosCm = e.posCm;
        logProtection(st, "停車駅まで" + metres(d) + "m");
      }
      // Once the doors have closed, the stop pattern set at this station's position is released.
      if (closed[e.stationIndex] == 1 && st.patternPosCm == e.posCm) {
        clearPattern(st);
        logProtection(st, "停車駅パターン消去");
      }
      break;
    }
    if (e.kind == 1) {
      if (inBeaconWindow(d)) {
        // A speed check is enforced 5 km/h above its figure: 45 becomes 50.
        st.patternSpeed = saturateToInt32(int64_t{e.speed} + 5);
        st.patternPosCm = e.posCm;
        logProtection(st, std::to_string(st.patternSpeed) + "km/h照査まで" + metres(d) + "m");
      }
      // The check pattern is released in the last 500 cm before its position.
      if (0 < d && d < 500 && st.patternPosCm == e.posCm) {
        clearPattern(st);
        logProtection(st, "速度照査パターン消去");
      }
      break;
    }
  }
  // The caller reads targets[t].kind, and a t equal to the size there means no target and kind 0.
  return t;
}

void enterState(DrivingState& st, PatternState state, const std::string& line) {
  // The state is always set, but a line is logged only on a change.
  if (st.patternState != state && !line.empty()) logProtection(st, line);
  st.patternState = state;
}

void patternStates(DrivingState& st) {
  const double v = st.speedKmh;
  const int r = RoundHalfAway(v);
  const int alert = st.veh.atsAlert;
  // In real arithmetic: speeds from a file may lie at the ends of the integer range.
  const double ps = st.patternSpeed, p = st.patternP, q = st.patternQ;
  const bool noBrake = st.atsServiceMax == 0 && st.atsEmergency == 0;
  const int none = noPatternSpeed(st);
  const std::string check = std::to_string(st.patternSpeed) + "km/h照査によって";
  const std::string figures =
      " 速度" + std::to_string(r) + " パターン" + std::to_string(st.patternP);
  // The first matching branch wins, so brake states take precedence over approach and release. A
  // target of 10 km/h or less counts as a stop.
  if (alert <= 1 && ps <= 10 && v > ps && v > p) {
    enterState(st, PatternState::StopBrake, check + "停止ブレーキ" + figures);
  } else if (alert <= 1 && ps > 10 && v > ps && v > p) {
    enterState(st, PatternState::Brake, check + "ブレーキ" + figures);
  } else if (alert == 2 && v > ps && v > p) {
    enterState(st, PatternState::Brake, check + "ブレーキ" + figures);
  } else if (alert == 0 && noBrake && (v >= q - 0.5 || v >= p - 5)) {
    enterState(st, PatternState::Approach,
               "パターン接近" + std::to_string(st.patternQ) + "/" + std::to_string(st.patternP));
  } else if (alert == 1 && noBrake && p < none && v >= p - 15) {
    st.patternState = PatternState::Approach;
    logProtection(st, "ATS-PTパターン接近");
  } else if (alert == 1 && noBrake && st.patternP == none && v >= p - 5) {
    st.patternState = PatternState::Approach;
    logProtection(st, "ATS-PT最高速パターン接近");
  } else if (alert == 2 && noBrake && v >= p - 8) {
    enterState(st, PatternState::Approach, "D-ATS-Pパターン接近");
  } else if (alert == 2 && st.patternState == PatternState::Brake && (r < p - 8 || r < 10)) {
    enterState(st, PatternState::None, "ブレーキ緩解");
  } else if (st.patternState == PatternState::Brake && ps >= 10 && r < ps - 10) {
    enterState(st, PatternState::None, "ブレーキ緩解");
  } else if (noBrake) {
    enterState(st, PatternState::None, "パターンなし");
  }
}

void patternEffects(Cab s) {
  auto& st = s.st;
  const Channels c = channels(st);
  using P = PatternState;
  // Every effect below acts only on a change from the state recorded on the previous tick.
  const PatternState state = st.patternState, prev = st.patternStatePrev;
  const int alert = st.veh.atsAlert;
  if (state == P::Approach && prev != P::Approach) {
    st.display.setLamp(PanelLamp::Atsp1, true);
    st.display.setLamp(PanelLamp::Atsp2, false);
    s.st.sound.play(c.atc);
  }
  // Entering a brake state picks the demand by alert: 0 the service maximum, 1 the emergency
  // brake, 2 the emergency brake for a stop target or at 25 km/h or less and the service maximum
  // otherwise.
  if (state >= P::Brake && prev < P::Brake) {
    startSound(s.st.sound, c.atc);
    if (alert == 0) {
      st.atsServiceMax = 1;
    } else if (alert == 1) {
      st.atsEmergency = 1;
    } else if (st.patternSpeed == 0 || st.speedKmh <= 25) {
      st.atsEmergency = 1;
      s.st.sound.loopPlay(c.bell);
    } else {
      st.atsServiceMax = 1;
    }
    markBrakeDelays(st);
    st.display.setLamp(PanelLamp::Atsp1, true);
    st.display.setLamp(PanelLamp::Atsp2, true);
  }
  if (state == P::None && prev != P::None) {
    if (alert == 0) startSound(s.st.sound, c.atc);
    // When a service maximum is released with pressure in the brake cylinder, the air release
    // sound of the current notch plays.
    if (st.atsServiceMax == 1 && st.bcTrailer > 0) {
      startSound(s.st.sound, vehicleChannel(st, st.veh.soundBR.get(-st.brakeNotch).air));
    }
    // Only the service maximum is lifted; an emergency demand stays until atsReset.
    st.atsServiceMax = 0;
    markBrakeDelays(st);
    st.display.setLamp(PanelLamp::Atsp1, false);
    st.display.setLamp(PanelLamp::Atsp2, false);
  }
  st.patternStatePrev = state;
  if (state != prev) showHandlePositions(s);
}

}  // namespace

void logProtection(DrivingState& st, std::string text) {
  // The log keeps at most kProtectionLogLines lines, dropping the oldest, while the total counts
  // every line ever added.
  st.protectionLog.push_back({st.tickCount, std::move(text)});
  while (st.protectionLog.size() > kProtectionLogLines) st.protectionLog.pop_front();
  ++st.protectionLogTotal;
}

void clearPattern(DrivingState& st) {
  // Position 0 marks "no pattern" for patternScan, and signal 999 names no signal.
  st.patternSpeed = noPatternSpeed(st);
  st.patternPosCm = 0;
  st.patternSignal = 999;
}

// Windows of distance to the target in cm, open at both ends: 5100 lies in one, 5300 in none, and
// exactly 60000 in none.
bool inBeaconWindow(double d) {
  static constexpr double kWindows[][2] = {{59500, 60000}, {28000, 28500}, {18000, 18300},
                                           {13000, 13300}, {8500, 8700},   {5000, 5200},
                                           {2000, 2200}};
  for (const auto& w : kWindows) {
    if (w[0] < d && d < w[1]) return true;
  }
  return false;
}

PatternSpeeds patternCurve(const DrivingState& st, int kind, int start) {
  const int none = noPatternSpeed(st);
  // Without a pattern both figures are the no-pattern speed; a target at or above the section
  // maximum leaves both at the start speed.
  if (st.patternSpeed == none) return {none, none};
  if (st.patternSpeed >= st.sectionMaxSpeed) return {start, start};
  PatternSpeeds r{start, start};
  const double d = st.patternPosCm - st.positionCm;
  const double v = st.patternSpeed;
  auto curve = [&](double x) {
    // Example, target 50 and d 11000 cm: P = curve(10000) = round(sqrt(100·3.5·7.2 + 2500)) =
    // round(sqrt(5020)) = 71, and Q = curve(5000) = round(sqrt(3760)) = 61.
    return RoundHalfAway(std::sqrt(x / 100 * kDecel * kSquareFactor + v * v));
  };
  const int target = st.patternSpeed;
  const int below = saturateToInt32(int64_t{target} - 10);
  // At or past the target position both figures stay at the start speed, then get the floors and
  // caps below.
  if (d > 0) {
    const double approach = kTargetMarginCm + kApproachOffsetCm;
    switch (kind) {
      case 1:
        r.p = d > kTargetMarginCm ? curve(d - kTargetMarginCm) : target;
        r.q = d > approach ? curve(d - approach) : target;
        break;
      case 2:
        r.p = d > kTargetMarginCm ? curve(d - kTargetMarginCm) : target;
        r.q = d > approach ? curve(d - approach) : below;
        break;
      case 3:
        r.p = curve(d);
        r.q = d > kApproachOffsetCm ? curve(d - kApproachOffsetCm) : below;
        break;
      default:
        break;
    }
  }
  // A signal target's P never drops under 10 and a station's under 1; both figures are capped at
  // the no-pattern speed.
  if (kind == 2) r.p = std::max(r.p, 10);
  if (kind == 3) r.p = std::max(r.p, 1);
  r.p = std::min(r.p, none);
  r.q = std::min(r.q, none);
  return r;
}

void setProtectionOn(Cab s, bool on) {
  auto& st = s.st;
  st.atsOn = on ? 1 : 0;
  // Switching on clears optAts; switching off leaves it alone.
  if (on) st.options.optAts = 0;
  st.display.setLamp(PanelLamp::Ats1, on);
}

void updateTrainProtection(Cab s) {
  auto& st = s.st;
  const AtsType type = st.veh.atsType;
  // P and Q start every tick from the clear aspect's speed, so that no figure of an earlier
  // tick stays in the guidance text or the value display while protection is off. A route
  // whose speed table has no clear aspect starts them at no pattern, not at standstill.
  const auto& speeds = st.route.speedSignalTable;
  const int start = speeds.valid(4) ? speeds.get(4) : noPatternSpeed(st);
  st.patternP = st.patternQ = start;
  // Cab signalling runs even while protection is switched off.
  if (type == AtsType::CabSignal) cabSignalling(s);
  if (st.atsOn != 1) return;
  if (type == AtsType::WarningBell) bell(s);
  bellTimeout(s);

  // Only the pattern system has targets and curves; the states and their brakes work for every
  // system, with P and Q at their start for the bell and cab signalling.
  if (type == AtsType::Pattern) {
    size_t t = st.route.patternTargets.size();
    // Targets are scanned only with the reverser at 1; otherwise kind 0 leaves P and Q at the
    // start speed.
    if (st.reverser == 1) t = patternScan(st);
    const auto& targets = st.route.patternTargets;
    const int kind = t < targets.size() ? targets[t].kind : 0;
    const PatternSpeeds ps = patternCurve(st, kind, start);
    st.patternP = ps.p;
    st.patternQ = ps.q;
  }
  // The states and their brakes run for every protection type, after the curve figures of this
  // tick are known.
  patternStates(st);
  patternEffects(s);
  // A stop signal was passed: the emergency brake at once.
  if (st.signalSpeed == 0 && st.atsEmergency == 0) {
    logProtection(st, "停止信号通過 非常ブレーキ");
    startSound(s.st.sound, channels(st).atc);
    st.patternState = PatternState::StopBrake;
    demandBrake(s, st.atsEmergency, false);
  }
}

void updateSpeedChecks(Cab s) {
  auto& st = s.st;
  if (st.atsOn != 1) return;
  auto& r = st.route;
  for (SpeedCheck1& c : r.speedChecks1) {
    // A point check is tested once the train is at or past its position, and only with no signal
    // linked or the linked signal at stop; it is then marked done even if the speed was fine.
    if (c.done || st.positionCm < c.checkCm) continue;
    const SignalRow* sig = c.signalRow == 0 ? nullptr : r.signals.at(c.signalRow);
    if (!sig || sig->aspect == 0) {
      if (st.speedKmh > c.triggerSpeed) {
        logProtection(st, std::to_string(c.triggerSpeed) + "km/h速度照査 非常ブレーキ");
        // The bell starts with its timer run out, so the emergency brake follows from bellTimeout.
        ringExpired(st);
      }
      c.done = true;
    }
  }
  // Cab signal trains get no section checks and no indicator handling here.
  if (st.veh.atsType == AtsType::CabSignal) return;

  // Check sections: the first section around the train stricter than the signal shows its limit
  // on the cab indicator; elsewhere the indicator shows the signal's speed.
  ShownPattern& cab = st.display.cabSignal;
  bool shown = false;
  auto indicate = [&](int speed) {
    // Only the first 12 table entries are searched, for an exact speed match.
    for (int k = 0; k < st.veh.cabSignalCount && k < 12; ++k) {
      if (st.veh.cabSignalTable.get(k) != speed) continue;
      cab.pattern = k;
      cab.shown = true;
      st.cabIndicatorShown = k + 1;
      shown = true;
      return;
    }
    // No indication for this speed: nothing rather than a wrong one.
  };
  // Returns the limit of the section around the train (999 when none).
  auto sections = [&](const Table<SpeedCheckSection, 501>& rows) {
    bool outside = false;
    // The first section around the train that is stricter than the signal wins; the signal's own
    // speed is shown only when some row lies outside the train's position.
    for (const SpeedCheckSection& c : rows) {
      const bool inSection = c.fromFrame < st.videoFrame && st.videoFrame < c.toFrame;
      if (inSection && c.limit < st.signalSpeed) {
        indicate(c.limit);
        return c.limit;
      }
      if (!inSection) outside = true;
    }
    if (outside && st.signalSpeed < 999) indicate(st.signalSpeed);
    return 999;
  };
  // Sections of the second table start the bell with its timer run out; the third table and
  // maximum-speed mode 1 demand the service maximum, mode 2 the emergency brake.
  const int limit2 = sections(r.speedChecks2);
  if (limit2 != 999 && st.speedKmh > limit2) {
    if (st.atsAlarm == 0) logProtection(st, std::to_string(limit2) + "km/h区間照査 ベル");
    ringExpired(st);
  }
  const int limit3 = sections(r.speedChecks3);
  const bool overMax = st.speedKmh > st.sectionMaxSpeed;
  if (st.speedKmh > limit3 || (r.maxSpeedCheck == 1 && overMax)) {
    if (st.atsServiceMax == 0) {
      logProtection(st, "速度超過 常用最大ブレーキ");
      demandBrake(s, st.atsServiceMax, false);
    }
  } else if (r.maxSpeedCheck == 2 && overMax) {
    st.atsAlarm = 1;
    if (st.atsEmergency == 0) {
      logProtection(st, "最高速度超過 非常ブレーキ");
      demandBrake(s, st.atsEmergency, false);
    }
  } else if (st.atsServiceMax == 1 && st.patternState < PatternState::Brake) {
    st.atsServiceMax = 0;
    markBrakeDelays(st);
    showHandlePositions(s);
  }
  if (!shown) {
    cab.shown = false;
    st.cabIndicatorShown = 0;
  }
}

void updateVigilanceDevice(Cab s) {
  auto& st = s.st;
  auto& v = st.veh;
  // Auto run or frozen speed turns the device off for good by zeroing the vehicle's ebValue.
  if (st.autoRun == 1 || st.freezeSpeed == 1) v.ebValue = 0;
  if (v.ebValue != 1) return;
  const int ring = vehicleChannel(st, v.soundEBring);
  // Time counts only while moving faster than 1 km/h: at 601 ticks the ring and lamp start, at 651
  // the emergency brake is demanded and the count restarts.
  if (st.speedKmh > 1 && st.ebDeviceTicks < INT32_MAX) ++st.ebDeviceTicks;
  if (st.ebDeviceTicks >= 601) {
    if (!playing(s, ring)) s.st.sound.loopPlay(ring);
    st.display.setLamp(PanelLamp::EB, true);
  }
  if (st.ebDeviceTicks >= 651) {
    st.ebDeviceTicks = 0;
    logProtection(st, "EB装置 非常ブレーキ");
    demandBrake(s, st.ebDeviceEmergency, true);
  }
  // Moving the handle to emergency acknowledges the device's brake: the demand, ring and lamp are
  // cleared.
  if (st.ebDeviceEmergency == 1 && brakeAtEmergency(st)) {
    st.ebDeviceEmergency = 0;
    s.st.sound.stop(ring);
    st.display.setLamp(PanelLamp::EB, false);
    markAllDelays(st);
    showHandlePositions(s);
  }
}

void updateRollBackProtection(Cab s) {
  auto& st = s.st;
  if (st.veh.backValue != 1) return;
  // Rolling against the reverser: reverser 1 at -8 km/h gives -8 < -7; reverser 0 never triggers.
  if (st.reverser * st.speedKmh < -7 && st.atsEmergency == 0) {
    logProtection(st, "転動防止 非常ブレーキ");
    startSound(s.st.sound, channels(st).atc);
    demandBrake(s, st.atsEmergency, false);
  }
}

// The bell lights the lamp when it rings; a brake demanded without the bell (a point check or
// the roll-back protection on a pattern train, a passed stop signal, a check section) would
// otherwise stop the train with every lamp dark. The lamp goes dark when the brake is released,
// unless the bell still rings.
void updateProtectionBrakeLamp(Cab s) {
  auto& st = s.st;
  auto& d = st.display;
  if (st.atsEmergency == 1 || st.atsServiceMax == 1) {
    if (!d.lamp(PanelLamp::Ats2)) {
      d.setLamp(PanelLamp::Ats2, true);
      // The flag records that this function lit the lamp, so it darkens only a lamp it lit.
      st.protectionBrakeLampLit = 1;
    }
  } else if (st.protectionBrakeLampLit == 1) {
    st.protectionBrakeLampLit = 0;
    if (st.atsAlarm != 1) d.setLamp(PanelLamp::Ats2, false);
  }
}

bool atsConfirm(Cab s) {
  auto& st = s.st;
  const Channels c = channels(st);
  // The chime gives way to the confirm sound unless the signal speed is 998 with the train moving.
  if ((st.signalSpeed == 998 && Round(st.speedKmh) == 0) || st.signalSpeed != 998) {
    if (playing(s, c.chime)) {
      s.st.sound.stop(c.chime);
      s.st.sound.play(c.confirm);
    }
  }
  // A pending chime is cleared together with the alarm, so the confirm below does not run in the
  // same call.
  if (st.atsChime == 1) {
    st.atsChime = 0;
    st.atsAlarm = 0;
  }
  // A confirm needs the brake applied and no emergency demand; it stops the bell's countdown,
  // resets the signal speed to 999 and queues the chime.
  if (st.atsAlarm == 1 && st.brakeHandle < 0 && st.atsEmergency == 0) {
    // An automatic brake at its first position is not applied far enough.
    if (st.veh.brakeType == BrakeType::AutomaticAir && st.brakeHandle == -1) return false;
    st.atsAlarm = 0;
    st.atsChime = 1;
    st.atsAlarmTicks = 0;
    st.signalSpeed = 999;
    logProtection(st, "ATS確認");
  }
  return true;
}

void atsReset(Cab s) {
  auto& st = s.st;
  // Reset needs a standing train, and either an emergency demand with the handle at emergency or
  // only a service demand with any brake notch.
  const bool standing = std::fabs(st.speedKmh) < 0.1;
  const bool emergencyReset = st.atsEmergency == 1 && brakeAtEmergency(st);
  const bool serviceReset = st.atsEmergency == 0 && st.atsServiceMax == 1 && st.brakeHandle < 0;
  if (!standing || !(emergencyReset || serviceReset)) return;
  const Channels c = channels(st);
  st.atsEmergency = 0;
  st.atsServiceMax = 0;
  st.patternState = PatternState::None;
  if (playing(s, c.bell)) s.st.sound.play(c.confirm);
  s.st.sound.stop(c.bell);
  st.atsChime = 1;
  st.atsAlarm = 0;
  st.atsAlarmTicks = 0;
  st.signalSpeed = 999;
  st.display.setLamp(PanelLamp::Ats1, true);
  st.display.setLamp(PanelLamp::Ats2, false);
  st.display.setLamp(PanelLamp::Ats3, false);
  logProtection(st, "ATS復帰");
  markAllDelays(st);
  showHandlePositions(s);
}

void updateOtherLamps(Cab s) {
  DrivingState& st = s.st;
  auto& d = st.display;
  d.setOther(6, true);
  // Lamp 7 blinks while the train stands with bcTrailer under 200.
  if (RoundHalfAway(st.speedKmh) == 0 && st.bcTrailer < 200) {
    d.setOther(7, blinkVisibility(st.tickCount, d.other(7)));
  } else {
    d.setOther(7, false);
  }
  d.setOther(5, st.veh.atsType == AtsType::Pattern);
  // The stall check runs before lamp 3 is set and the start/stop handling after it; the brake lamp
  // comes last so it sees this tick's roll-back demand.
  engineStallCheck(s);
  d.setOther(3, st.engineState == EngineState::Running || st.engineState == EngineState::Starting ||
                    st.engineState == EngineState::Stopping);
  engineStartStop(s);
  updateRollBackProtection(s);
  updateProtectionBrakeLamp(s);
}

}  // namespace rv
