// Lineside signals and road traffic signals.
#include "route/signals.h"

#include <array>
#include <cmath>

#include "route/protection.h"
#include "route/route_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

bool repeats(const SignalRow& r) {
  return r.headKind == 0 || r.headKind == -1;
}

// Held by the departure of its station: a station outside the table holds nothing.
bool stationNotDeparted(const DrivingState& st, int station) {
  if (!st.route.stations.valid(station)) return false;
  const auto& d = st.stationDeparted;
  return static_cast<size_t>(station) >= d.size() || d[station] == 0;
}

void clearSignalPlates(CabDisplay& d) {
  for (SignalPlate* p : {&d.signalHead, &d.signalSub, &d.signalLeft, &d.signalRight}) {
    p->pattern = 0;
  }
}

void showSignal(Cab s, const SignalRow& r) {
  auto& st = s.st;
  auto& d = st.display;
  const int ox = st.route.signalOffsetX, oy = st.route.signalOffsetY;
  clearSignalPlates(d);
  auto place = [&](SignalPlate& p, int x, int y) {
    p.x = static_cast<double>(x) + ox;
    p.y = static_cast<double>(y) + oy;
  };
  place(d.signalHead, r.headX, r.headY);
  place(d.signalLeft, r.leftX, r.leftY);
  place(d.signalRight, r.rightX, r.rightY);
  place(d.signalSub, r.subX, r.subY);
  const int now = st.signalShown.picture();
  if (st.veh.atsType != AtsType::CabSignal) {
    if (r.headKind < 9) {
      d.signalHead.pattern = now;
      d.signalSub.pattern = r.subImage;
      int left = r.leftImage >= 1 ? r.leftImage : 0;
      int right = r.rightImage >= 1 ? r.rightImage : 0;
      if (st.signalShown.meaning().stopForPlates) {
        if (left != 0 && r.leftStopImage != 0) left = r.leftStopImage;
        if (right != 0 && r.rightStopImage != 0) right = r.rightStopImage;
      }
      if (left != 0) d.signalLeft.pattern = left;
      if (right != 0) d.signalRight.pattern = right;
    }
  } else {
    startSound(s.st.sound, vehicleChannel(st, st.veh.soundAtc));
    if (r.headKind == 9) d.signalHead.pattern = now;
    d.signalSub.pattern = r.subImage;
    const int indication = st.signalShown.meaning().cabIndication;
    if (indication >= 0) {
      d.cabSignal.pattern = indication;
      d.cabSignal.shown = true;
    } else {
      d.cabSignal.shown = false;
    }
  }
  st.signalImagePrev = now;
  st.signalCalloutNow = r.calloutId;
}

// The pattern to this signal row is released when a proceed aspect is passed. The pattern names
// its target by its index in the target list; the target's own signal row is what is compared.
void releasePatternAt(DrivingState& st, int row) {
  const auto& targets = st.route.patternTargets;
  const int t = st.patternSignal;
  if (t < 0 || static_cast<size_t>(t) >= targets.size()) return;
  if (targets[t].kind != 2 || targets[t].signalIndex != row) return;
  st.patternState = PatternState::None;
  clearPattern(st);
}

}  // namespace

int passedSignalSpeed(const DrivingState& st, const SignalMeaning& meaning, int unchanged) {
  const auto& table = st.route.speedSignalTable;
  switch (meaning.passing) {
    case SignalSpeed::Stop:
      return 0;
    case SignalSpeed::Restricting:
      return table.get(1);
    case SignalSpeed::Caution:
      return table.get(2);
    case SignalSpeed::Reduced:
      return table.get(3);
    case SignalSpeed::Clear:
      return table.get(4);
    case SignalSpeed::NoRestriction:
      return 999;
    case SignalSpeed::Unchanged:
      break;
  }
  return unchanged;
}

void computeSignalAspects(DrivingState& st) {
  auto& rows = st.route.signals;
  const int n = rows.count();
  if (n == 0) return;
  const int clear = st.route.speedSignalTable.count() - 1;
  for (auto& r : rows) r.aspect = clear;

  // The block signal just behind the preceding train shows stop.
  int b = 0;
  if (st.precedingTrainFrame != 0) {
    for (int i = n - 1; i >= 1; --i) {
      if (rows[i - 1].showTo < st.precedingTrainFrame && st.precedingTrainFrame <= rows[i].showTo) {
        b = i - 1;
        break;
      }
    }
  }
  while (b > 0 && repeats(rows[b])) --b;
  if (b != 0) rows[b].aspect = 0;

  // The signals behind it follow their chain until one shows clear.
  int a = 0;
  for (int i = b - 1; i >= 0; --i) {
    if (a == clear) break;
    if (repeats(rows[i])) {
      rows[i].aspect = rows[i + 1].aspect;
    } else if (a >= 0 && a <= 4) {
      const Signal2Row chain = st.route.signal2.get(i);
      rows[i].aspect = st.signalSuppress == 1 ? chain.supp[a] : chain.next[a];
      a = rows[i].aspect;
    }
  }

  for (auto& r : rows) {
    if (r.holdType == 1 && st.clockTicks < r.clearTime) {
      r.aspect = r.heldAspect;
    } else if (st.movieMode == MovieMode::SideStanding) {
      r.aspect = r.heldAspect;
    } else if (r.holdType >= 3 &&
               (stationNotDeparted(st, r.holdStation) || st.clockTicks < r.clearTime)) {
      r.aspect = r.heldAspect;
    } else if (r.forcedAspect != 0) {
      r.aspect = r.forcedAspect;
    } else if (r.holdType == 2) {
      r.aspect = r.heldAspect;
    }
  }
}

void updateSignals(Cab s) {
  auto& st = s.st;
  computeSignalAspects(st);
  auto& rows = st.route.signals;
  const int vf = st.videoFrame;
  const bool lineside = st.veh.atsType != AtsType::CabSignal;
  const bool protection = lineside && st.atsOn == 1;
  for (int i = 0; i < rows.count(); ++i) {
    SignalRow& r = rows[i];
    const bool inView = r.showFrom <= vf && vf < r.showTo;
    r.image =
        inView ? signalPicture(r.headKind, r.aspect, st.veh.maxSpeed) : (r.aspect == 0 ? 0 : 12);
    if (inView) {
      st.signalShown.set(r.image);
      st.signalInView = i;
      st.signalAspectInView = r.aspect;
      if (st.signalShown.picture() != st.signalImagePrev) showSignal(s, r);
    }
    // The alarm point acts once per passage of its window, so that a prompt confirmation is not
    // undone in the next tick.
    const bool inAlarmWindow = std::abs(int64_t{vf} - r.alarmFrame) < 15;
    if (!inAlarmWindow) r.alarmActed = false;
    if (protection && inAlarmWindow && !r.alarmActed && st.veh.atsType == AtsType::WarningBell &&
        st.veh.atsAlert == 0 && r.headKind >= 1 && r.aspect == 0) {
      st.signalSpeed = 998;
      r.alarmActed = true;
    }
    // Passing restricts, rings and releases once per passage: a train that stopped inside the
    // window would otherwise be braked again after every Reset. The signal just passed leaves
    // the view on every tick of the window, so that neither the call-out key nor the advice
    // sees it again.
    const bool inPassWindow = r.passFrame <= vf && int64_t{vf} < int64_t{r.passFrame} + 20;
    if (!inPassWindow) r.passActed = false;
    if (protection && inPassWindow) {
      if (!r.passActed) {
        r.passActed = true;
        st.signalSpeed = passedSignalSpeed(st, st.signalShown.meaning(), st.signalSpeed);
        if (st.veh.atsAlert == 1 && st.speedKmh > st.signalSpeed) {
          st.atsAlarm = 1;
          st.atsChime = 0;
        }
        if (st.signalSpeed != 0) releasePatternAt(st, i);
      }
      st.signalShown.clear();
      st.signalImagePrev = st.signalCalloutNow = 999;
    }
    if (r.showTo <= vf && int64_t{vf} < int64_t{r.showTo} + 20) {
      clearSignalPlates(st.display);
      if (lineside) {
        st.signalShown.clear();
        st.signalImagePrev = 999;
      }
      st.signalCalloutNow = st.signalInView = st.signalAspectInView = 999;
    }
  }
}

void updateTrafficSignals(Cab s) {
  auto& st = s.st;
  using T = TrafficSignalRow;
  auto& rows = st.route.trafficSignals;
  const int vf = st.videoFrame;
  ListPicture& light = st.display.trafficLight;
  ListPicture& repeater = st.display.trafficRepeater;
  // A picture number k shows traffic picture k of the route's list; 0 or a number outside the
  // list shows nothing.
  auto draw = [&](ListPicture& sprite, int picture) {
    if (picture <= 0 || picture >= st.route.trafficSignalImageFiles.count()) {
      sprite.shown = false;
      return;
    }
    sprite.picture = picture;
    sprite.shown = true;
  };
  auto show = [&](ListPicture& sprite, int picture, int32_t& shown) {
    shown = picture;
    draw(sprite, picture);
  };
  for (T& t : rows) {
    auto& f = t.f;
    int phase = f[T::kPhase];
    if (phase < 1 || phase > 6) phase = f[T::kPhase] = 1;
    // The countdown of the current phase; when it runs out the next phase starts.
    int& count = f[T::phaseBase(phase) + 3];
    if (count > 1) {
      --count;
    } else {
      count = f[T::phaseBase(phase) + 1];
      phase = f[T::kPhase] = phase % 6 + 1;
      f[T::phaseBase(phase) + 3] = f[T::phaseBase(phase) + 1];
    }
    const int base = T::phaseBase(phase);
    const bool stopPhase = f[base + 2] == 1;
    const bool approachSet = f[T::kApproachFrame] != 0;
    if (f[T::kShowFrom] <= vf && vf < f[T::kShowTo] && phase != st.trafficPhaseShown) {
      st.trafficPhaseShown = phase;
      if (f[base + 1] != 0) show(light, f[base], st.trafficLightShown);
      // The repeater's go picture for a train still approaching; what the repeater showed a
      // waiting train is kept, so that the change to go below tells the driver.
      if (approachSet) draw(repeater, f[T::kGoImage]);
    }
    const double mid = (static_cast<double>(f[T::kStopLineCm]) + f[T::kApproachCm]) / 2;
    if (st.positionCm > mid && vf <= f[T::kEndFrame]) {
      if (stopPhase) {
        if (st.trafficRepeaterShown != f[T::kStopImage]) {
          show(repeater, f[T::kStopImage], st.trafficRepeaterShown);
        }
      } else if (st.trafficRepeaterShown != f[T::kGoImage]) {
        show(repeater, f[T::kGoImage], st.trafficRepeaterShown);
        st.text(kTrafficWaitText) = st.settings.textTrafficSignal;
      }
    }
    if (std::abs(int64_t{vf} - f[T::kShowTo]) < 15) {
      light.shown = false;
      repeater.shown = false;
      st.trafficPhaseShown = st.trafficLightShown = st.trafficRepeaterShown = 999;
    }
    // At the end of the stretch the wait text goes, and so does the repeater: nothing else
    // would take it off the view once the train has passed.
    if (approachSet && std::abs(int64_t{vf} - f[T::kEndFrame]) < 15) {
      st.text(kTrafficWaitText).clear();
      repeater.shown = false;
      st.trafficRepeaterShown = 999;
    }
  }
  if (rows.empty()) return;
  // The distance text: an approach point ahead, or the stop line of a signal that shows go.
  std::string text;
  auto metres = [](double cm) { return std::to_string(static_cast<long long>(Round(cm / 100))); };
  for (const T& t : rows) {
    const auto& f = t.f;
    const double toApproach = f[T::kApproachCm] - st.positionCm;
    const double toStopLine = f[T::kStopLineCm] - st.positionCm;
    if (f[T::kNoApproachText] == 0 && 0 < toApproach && toApproach < 9900) {
      text = st.settings.textStops[0] + " " + metres(toApproach) + "m";
    } else if (-500 < toStopLine && toStopLine < 9900) {
      int phase = f[T::kPhase];
      if (phase < 1 || phase > 6) phase = 1;
      if (f[T::phaseBase(phase) + 2] != 1) {
        text = st.settings.textStops[1] + " " + metres(toStopLine) + "m";
      }
      break;
    }
  }
  st.text(kTrafficSignalText) = text;
}

}  // namespace rv
