// Lineside events: the gradient under the train, the upcoming speed limits and the limit sign,
// the signs, timed events, animations and level crossings, the guidance texts and the tunnels.
#include <algorithm>
#include <cmath>

#include "data/route_reader.h"
#include "route/route_tick.h"

namespace rv {
namespace {

constexpr int kNoStopFrame = 999999;
constexpr int kNone = 999;
constexpr int kTimeSign = 900;

// The first "[MovieStop]" frame after the current frame.
int nextMovieStop(const DrivingState& st) {
  for (int frame : st.route.movieStops) {
    if (frame > st.videoFrame) return frame;
  }
  return kNoStopFrame;
}

// Braking distance (cm) from the current speed down to a limit.
int32_t brakeDistanceCm(double v, int limit) {
  if (v > limit) {
    const double d = (limit + v) * (v - limit) / 21.6 + v;
    return saturateToInt32(int64_t{Round(d)} * 100);
  }
  return saturateToInt32(int64_t{RoundHalfAway(v)} * 200);
}

// The first row whose position is ahead of the train (a row exactly at the train is behind it);
// the row count when none is.
template <typename Rows, typename Pos>
int firstAhead(const Rows& rows, double positionCm, Pos pos) {
  const int n = rows.count();
  for (int i = 0; i < n; ++i) {
    if (pos(rows[i]) > positionCm) return i;
  }
  return n;
}

void fillSlot(LimitSlot& slot, int row, int speed, double rowCm, const DrivingState& st,
              int32_t state) {
  slot.row = row;
  slot.speed = speed;
  slot.remainCm = Round(rowCm - st.positionCm);
  slot.brakeDistCm = brakeDistanceCm(st.speedKmh, speed);
  slot.state = state;
}

bool signalShowsStop(const DrivingState& st, int signalRow) {
  const SignalRow* sig = st.route.signals.at(signalRow);
  return sig && sig->aspect == 0;
}

void showSign(ShownPattern& sign, int pattern) {
  sign.shown = true;
  sign.pattern = pattern;
}

// "[Sign]" and "[Time]": the sign beside the line, changing after a time.
void updateSigns(Cab s) {
  auto& st = s.st;
  ShownPattern& sign = st.display.otherSign;
  bool active = false;
  for (const Sign& row : st.route.signs) {
    if (!(row.fromFrame <= st.videoFrame && st.videoFrame < row.toFrame)) continue;
    active = true;
    if (st.signImageShown == kNone) {
      showSign(sign, row.pattern);
      st.signImageShown = row.pattern;
      st.signTicks = 0;
      st.lastCalloutId = -1;  // a new sign may be called out
      continue;
    }
    const bool byTicks = row.changeValue >= 1 && int64_t{10} * row.changeValue < st.signTicks;
    const bool byClock = row.changeValue >= 1000 && row.changeValue < st.clockTicks;
    if (byTicks || byClock) {
      const int next = saturateToInt32(int64_t{row.pattern} + 1);
      if (st.signImageShown != next) {
        showSign(sign, next);
        st.signImageShown = next;
      }
    } else {
      st.signTicks = saturateToInt32(int64_t{st.signTicks} + 1);
    }
  }
  for (const TimeEvent& row : st.route.timeEvents) {
    if (row.fromFrame < st.videoFrame && st.videoFrame < row.toFrame && st.speedKmh > 1 &&
        st.remainingCm > 10000) {
      active = true;
      if (st.signImageShown == kNone) {
        showSign(sign, 0);
        st.signImageShown = kTimeSign;
        st.lastCalloutId = -1;
      }
    }
  }
  if (!active) {
    sign.shown = false;
    st.signImageShown = kNone;
  }
}

// "[Anim]": a picture of the animation list shown in turn while the train is in the stretch.
void updateAnimations(Cab s) {
  auto& st = s.st;
  bool active = false;
  for (const Animation& row : st.route.animations) {
    if (!(row.fromFrame <= st.videoFrame && st.videoFrame < row.toFrame)) continue;
    active = true;
    if (row.interval < st.animTicks) {
      st.animStep = st.animStep >= 13 ? 0 : st.animStep + 1;
      st.animTicks = 0;
    }
    if (st.animStep != st.animStepShown) {
      st.animStepShown = st.animStep;
      showAnimationPicture(st, saturateToInt32(int64_t{row.firstPattern} + st.animStep));
    }
    st.animTicks = saturateToInt32(int64_t{st.animTicks} + 1);
  }
  // Outside every stretch the sprite shows pattern 0, the blank picture: the animation goes from
  // the view (the list's own first picture is a picture like the others).
  if (!active) {
    if (st.animStepShown != kNone) st.display.animation.shown = false;
    st.animStepShown = kNone;
  }
}

// "[Cross]": the queue of level crossings ahead and the crossing lamp of its head.
void updateCrossings(Cab s) {
  auto& st = s.st;
  auto& q = st.crossingQueue;
  const auto& rows = st.route.crossings;
  bool entering = false;
  for (int j = 0; j < rows.count(); ++j) {
    const Crossing& c = rows[j];
    const int64_t vf = st.videoFrame;
    if (c.enterFrame <= vf && vf < int64_t{c.enterFrame} + 20) {
      entering = true;
      if (std::find(q.begin(), q.end(), j) == q.end()) {
        auto free = std::find(q.begin(), q.end(), -1);
        if (free != q.end()) *free = j;  // a full queue takes no more crossings
      }
    }
    if (c.leaveFrame <= vf && vf < int64_t{c.leaveFrame} + 20) {
      if (q[0] >= 0 && j < q[0]) return;  // this crossing left the queue already
      if (q[0] >= 0) {
        std::move(q.begin() + 1, q.end(), q.begin());
        q.back() = -1;
      }
      if (q[0] < 0) st.crossingShown = -1;
    }
  }
  if (q[0] < 0) {
    st.display.crossingLamp.pattern = 0;
    st.display.crossingWarning = false;
    return;
  }
  if (entering || q[0] == st.crossingShown) return;
  const Crossing* head = rows.at(q[0]);
  if (!head) return;
  const int station = head->stationRow;
  const bool waiting = station >= 1 && static_cast<size_t>(station) < st.stationDeparted.size() &&
                       st.stationDeparted[station] == 0;
  st.display.crossingWarning = waiting;
  st.display.crossingLamp.pattern = head->pattern;
  st.crossingShown = q[0];
}

}  // namespace

void showAnimationPicture(DrivingState& st, int picture) {
  ListPicture& shown = st.display.animation;
  if (picture < 0 || picture >= st.route.animImageFiles.count()) {
    shown.shown = false;  // no such picture in the list
    return;
  }
  shown.picture = picture;
  shown.shown = true;
}

namespace {

// The gradient the head finds at a frame: the last "[Slope]" row around it, 0 between rows.
int gradientAtFrame(const DrivingState& st, int frame) {
  fixed4 g = 0.0;
  for (const Slope& row : st.route.slopes) {
    if (row.fromFrame < frame && frame < row.toFrame) g = row.gradient;
  }
  return Round(g);
}

}  // namespace

void fillGradientHistory(DrivingState& st) {
  const int cars = std::clamp(st.veh.carCount, 1, kMaxCars);
  const double carCm = 100.0 * st.veh.trainLength;
  auto& h = st.gradientHistory;
  h.fill(0);
  int64_t sum = 0;
  for (int k = 0; k < cars; ++k) {
    const int frame = frameAtPosition(st.route, st.positionCm - k * carCm, st.settings.videoFps);
    h[k] = frame < 0 ? 0 : gradientAtFrame(st, frame);
    sum += h[k];
  }
  st.gradientPermil = static_cast<double>(sum) / cars;
  st.gradientSamplePos = st.positionCm;
}

void updateGradientAverage(Cab s) {
  auto& st = s.st;
  if (!(std::fabs(st.positionCm - st.gradientSamplePos) > 100.0 * st.veh.trainLength)) return;
  st.gradientSamplePos = st.positionCm;
  // A car count outside the range a vehicle file may give is held to it here too, so the
  // history is never written past its end nor averaged over no car.
  const int cars = std::clamp(st.veh.carCount, 1, kMaxCars);
  auto& h = st.gradientHistory;
  for (int k = cars - 1; k >= 1; --k) h[k] = h[k - 1];
  h[0] = Round(st.headGradient);
  int64_t sum = 0;
  for (int k = 0; k < cars; ++k) sum += h[k];
  st.gradientPermil = static_cast<double>(sum) / cars;
}

void updateSlopeUnderHead(Cab s) {
  auto& st = s.st;
  const auto& rows = st.route.slopes;
  const int vf = st.videoFrame;
  ShownPattern& post = st.display.slopePost;
  for (int i = 0; i < rows.count(); ++i) {
    const Slope& row = rows[i];
    if (row.fromFrame < vf && vf < row.toFrame) {
      if (row.gradient.raw() != 0 && !(row.gradient == st.headGradient)) post.pattern = i + 1;
      st.headGradient = row.gradient;
    }
    const Slope* next = rows.at(i + 1);
    const bool between = next && row.toFrame < vf && vf < next->fromFrame;
    const bool pastLast = !next && row.toFrame < vf;
    if (between || pastLast) {
      post.pattern = 0;
      st.headGradient = 0.0;
    }
  }
}

void updateUpcomingLimits(Cab s) {
  auto& st = s.st;
  const auto& limits = st.route.speedLimits;
  const auto& checks = st.route.speedChecks1;
  const int stopFrame = nextMovieStop(st);

  const int k = firstAhead(limits, st.positionCm, [](const SpeedLimit& r) { return r.startCm; });
  for (int i = 0; i < 3; ++i) {
    LimitSlot& slot = st.limitSlots[i];
    const SpeedLimit* row = limits.at(k + i);
    if (row && row->startFrame < stopFrame) {
      fillSlot(slot, k + i, row->limit, row->startCm, st, LimitSlot::ActiveLimit);
    } else {
      slot.state = LimitSlot::Empty;
    }
  }
  const int kc = firstAhead(checks, st.positionCm, [](const SpeedCheck1& r) { return r.checkCm; });
  for (int i = 0; i < 3; ++i) {
    LimitSlot& slot = st.limitSlots[3 + i];
    const SpeedCheck1* row = checks.at(kc + i);
    if (row && (row->signalRow == 0 || signalShowsStop(st, row->signalRow))) {
      fillSlot(slot, kc + i, row->checkSpeed, row->checkCm, st, LimitSlot::ActiveCheck);
    } else {
      slot.state = LimitSlot::Empty;
    }
  }

  // The limit sign: the limit the train is in, or the coming one within braking distance
  // (blinking), or the end sign after a limit.
  ShownPattern& sign = st.display.limitSign;
  const int vf = st.videoFrame;
  bool shown = false;
  if (!withinBrakingDistance(st.limitSlots[0])) {
    for (const SpeedLimit& row : limits) {
      if (!(row.startFrame <= vf && vf < row.endFrame)) continue;
      sign.shown = true;
      st.limitSignBlink = 0;
      st.limitEndSign = 0;
      if (row.limit != st.limitSignSpeed) sign.pattern = row.signPattern;
      st.limitSignSpeed = row.limit;
      shown = true;
    }
  } else if (const SpeedLimit* row = limits.at(st.limitSlots[0].row)) {
    if (row->signPattern != st.limitSignImage) {
      sign.pattern = row->signPattern;
      st.lastCalloutId = 0;  // the limit ahead may be called out
    }
    st.limitSignImage = row->signPattern;
    st.limitSignBlink = 1;
    st.limitEndSign = 0;
    shown = true;
  }
  if (shown) return;
  for (const SpeedLimit& row : limits) {
    if (row.endSignPattern == 0 || st.limitSignBlink != 0) continue;
    const int64_t end = row.endFrame;
    if (end < vf && vf < end + 200) {
      sign.shown = true;
      sign.pattern = row.endSignPattern;
      st.limitEndSign = 1;
      st.limitSignImage = row.endSignPattern;
    } else if (end + 200 <= vf && vf < end + 400) {
      st.limitEndSign = 0;
    }
  }
  if (sign.pattern != 0 && st.limitEndSign == 0) {
    sign.pattern = 0;
    st.limitSignSpeed = 0;
    st.limitSignImage = kNone;
  }
}

bool withinBrakingDistance(const LimitSlot& slot) {
  return slot.state != LimitSlot::Empty && slot.remainCm < slot.brakeDistCm;
}

void updateLinesideObjects(Cab s) {
  updateAnimations(s);
  updateSigns(s);
  updateCrossings(s);
}

void updateGuidanceTexts(Cab s) {
  auto& st = s.st;
  std::string& text = st.text(kGuidanceText);
  std::string& text2 = st.text(kGuidanceText2);
  text.clear();
  text2.clear();
  const auto& labels = st.settings.infoLabels;
  const int P = st.patternP;
  const double v = st.speedKmh;
  if (P - v < 30 && st.patternSpeed == 10 && v > 10 && st.patternPosCm > st.positionCm) {
    text = "10km/h " + labels.get(3) +
           std::to_string(Round((st.patternPosCm - st.positionCm - 1000) / 100)) + "m";
    return;
  }
  // The second text names the next limit or check within braking distance (a check wins).
  auto second = [&](const std::string& closing) {
    for (int i : {4, 1}) {
      if (withinBrakingDistance(st.limitSlots[i])) {
        text2 = labels.get(5) + std::to_string(st.limitSlots[i].speed) + "km/h " +
                labels.get(closing == "limit" ? 7 : 6) + ")";
        return;
      }
    }
  };
  const LimitSlot& limit = st.limitSlots[0];
  if (withinBrakingDistance(limit) && Round(limit.remainCm / 100.0) != 999) {
    text = std::to_string(limit.speed) + "km/h " + labels.get(4) +
           std::to_string(Round(limit.remainCm / 100.0)) + "m";
    second("limit");
    return;
  }
  const LimitSlot& check = st.limitSlots[3];
  if (withinBrakingDistance(check) && Round(check.remainCm / 100.0) != 999) {
    text = std::to_string(check.speed) + "km/h 照査まで" +
           std::to_string(Round(check.remainCm / 100.0)) + "m";
    second("check");
  }
}

void updateTunnel(Cab s) {
  auto& st = s.st;
  st.inTunnel = 0;
  st.tunnelLevel = 0;
  const double x = st.positionCm;
  for (const Tunnel& t : st.route.tunnels) {
    if (!(t.tunnelStartCm < x && x < t.tunnelEndCm)) continue;
    st.inTunnel = 1;
    st.tunnelLevel = t.level;
    if (t.level == 0) continue;
    // The darkness ramps up over the first 1500 cm and down over the last; in a tunnel shorter
    // than 3000 cm the two ramps meet and the lower one holds, so the level never overshoots.
    const double ramp = 1500.0 / t.level;
    const double in = x - t.tunnelStartCm, out = t.tunnelEndCm - x;
    if (in < 1500 || out < 1500) st.tunnelLevel = Round(std::min(in, out) / ramp);
  }
  st.display.tunnelShade = st.tunnelLevel != 0 && st.options.optTunnel != 1;
}

void checkTimetable(Cab s, int mode) {
  if (mode != 0) return;
  const auto& st = s.st;
  for (const TimeEvent& row : st.route.timeEvents) {
    if (row.fromFrame < st.videoFrame && st.videoFrame < row.toFrame) {
      s.callouts.timeCallout(row.calloutValue);
    }
  }
}

void blinkLimitSign(DrivingState& st) {
  if (st.limitSignBlink != 1) return;
  ShownPattern& sign = st.display.limitSign;
  sign.shown = blinkVisibility(st.tickCount, sign.shown);
}

}  // namespace rv
