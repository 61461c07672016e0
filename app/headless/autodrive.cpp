#include "autodrive.h"

#include <algorithm>
#include <cmath>

#include "controls/keyboard.h"
#include "dynamics/handles.h"
#include "run/session.h"

namespace rv {
namespace {

constexpr double kDecel = 2.0;                // km/h/s the driver plans to brake with
constexpr double kSignalStopMarginCm = 3000;  // stops this far before a signal at stop
constexpr double kMargin = 3;                 // km/h below every limit

// The speed from which a train braking at kDecel comes down to `target` over `distanceCm`.
double brakingSpeed(double distanceCm, double target) {
  const double m = std::max(0.0, distanceCm / 100);
  return std::sqrt(target * target + 7.2 * kDecel * m);
}

}  // namespace

DriveMode parseDriveMode(const std::string& text) {
  if (text == "obey") return DriveMode::Obey;
  if (text == "ignore") return DriveMode::Ignore;
  return DriveMode::None;
}

void AutoDriver::setPower(DrivingSession& s, int notch) {
  if (power_ == notch && brake_ == 0) return;
  setPowerPosition(s, notch);
  power_ = notch;
  brake_ = 0;
}

void AutoDriver::setBrake(DrivingSession& s, int position) {
  if (brake_ == position) return;
  setBrakePosition(s, position);
  brake_ = position;
  power_ = 0;
}

double AutoDriver::allowedSpeed(DrivingSession& s) const {
  const DrivingState& st = s.st;
  const auto& r = st.route;
  double allowed = (st.sectionMaxSpeed > 0 ? st.sectionMaxSpeed : 60) - kMargin;
  // The next stop of the timetable.
  if (st.remainingCm > -100) allowed = std::min(allowed, brakingSpeed(st.remainingCm - 50, 0));
  // Speed limits: the one the train is in and those ahead.
  for (const SpeedLimit& l : r.speedLimits) {
    if (l.startFrame <= st.videoFrame && st.videoFrame < l.endFrame) {
      allowed = std::min(allowed, l.limit - kMargin);
    } else if (l.startCm > st.positionCm) {
      allowed = std::min(allowed, brakingSpeed(l.startCm - st.positionCm, l.limit - kMargin));
    }
  }
  // A road traffic signal ahead that shows a stop phase: wait at its stop line, unless the train
  // is too close to stop there with a firm brake.
  using T = TrafficSignalRow;
  for (const T& t : r.trafficSignals) {
    const double d = t.f[T::kStopLineCm] - st.positionCm;
    const int phase = std::clamp(t.f[T::kPhase], 1, 6);
    if (d <= 0 || d > 30000 || t.f[T::phaseBase(phase) + 2] != 1) continue;
    if (st.speedKmh > std::sqrt(7.2 * 3.5 * d / 100)) continue;
    allowed = std::min(allowed, brakingSpeed(d - 500, 0));
  }
  // The next signal: stop before it at stop, keep to its speed otherwise.
  for (const PatternTarget& t : r.patternTargets) {
    if (t.kind != 2 || t.posCm <= st.positionCm) continue;
    const SignalRow* sig = r.signals.at(t.signalIndex);
    if (!sig || sig->headKind == 0) continue;
    const double d = t.posCm - st.positionCm;
    if (sig->aspect == 0) {
      allowed = std::min(allowed, brakingSpeed(d - kSignalStopMarginCm, 0));
    } else {
      const int speed = r.speedSignalTable.get(sig->aspect);
      if (speed > 0) allowed = std::min(allowed, brakingSpeed(d, speed - kMargin));
    }
    break;
  }
  return allowed;
}

void AutoDriver::act(DrivingSession& s, double nowMs) {
  if (!due(nowMs)) return;
  nextActMs_ = nowMs + 100;
  DrivingState& st = s.st;
  const int fullPower = st.veh.powerNotchCount;
  const int fullService = st.veh.brakeNotchCount - 1;
  if (mode_ == DriveMode::Ignore) {
    if (power_ < 0) setPower(s, fullPower);
    return;
  }
  // A key now and then: the vigilance device counts the time without driver input.
  if (nowMs >= nextKeyMs_) {
    nextKeyMs_ = nowMs + 20000;
    if (st.atsAlarm == 0) typeChar(s, ' ');
  }
  // The bell: brake and confirm.
  if (st.atsAlarm == 1) {
    setBrake(s, std::max(brake_, std::min(3, fullService)));
    typeChar(s, ' ');
    return;
  }
  const double v = st.speedKmh;
  // Standing at a platform until the doors are closed.
  if (std::fabs(v) < 0.1 && (st.doorsOpen == 1 || st.doorsNotClosed == 1)) {
    setBrake(s, fullService);
    return;
  }
  const double allowed = allowedSpeed(s);
  if (allowed < 1 && v < 1) {
    setBrake(s, fullService);
  } else if (v > allowed) {
    const double step = std::clamp(2 + (v - allowed), 1.0, std::max(1.0, 0.0 + fullService));
    setBrake(s, static_cast<int>(step));
  } else if (v < allowed - 4) {
    setPower(s, fullPower);
  } else if (v < allowed - 1.5) {
    setPower(s, std::max(1, fullPower / 2));
  } else {
    setPower(s, 0);
  }
}

}  // namespace rv
