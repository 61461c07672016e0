#include "sound/callouts.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "route/route_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

constexpr int kNone = 999;
constexpr int kTimeSign = 900;          // the sign shown by a "[Time]" row
constexpr int64_t kOnTimeTicks = 300;   // 10 s in clock ticks: the step of the time call-out
constexpr int64_t kLatestTicks = 3900;  // 130 s
constexpr int kFirstLateClip = 5;       // clip 5 + k: late by 10 k ... 10 (k + 1) s

// A wave of a clip list, or -1 for an index outside it.
int waveAt(const std::vector<int>& waves, int i) {
  return i >= 0 && static_cast<size_t>(i) < waves.size() ? waves[i] : SoundDesk::kNoWave;
}
bool inList(const std::vector<int>& waves, int i) {
  return i >= 0 && static_cast<size_t>(i) < waves.size();
}

void queueFromList(DrivingState& st, CalloutClip::List list, const std::vector<int>& waves, int i) {
  if (!inList(waves, i)) return;
  queueCalloutClip(st, CalloutClip{list, i, waves[i]});
}

// What identifies a sign or limit call-out of the key: its picture number offset by the counts of
// the sound channels and the call-out clips (a reset to -1 or 0 then never matches a picture).
int32_t calloutId(const DrivingState& st, int picture) {
  return saturateToInt32(int64_t{picture} + st.veh.driveSoundCount() + st.route.routeSoundCount() +
                         st.route.calloutClipCount());
}

// A "[StationKanko]" value: a clip, the call-out key, or a clock time for the time call-out.
void stationValue(Cab s, int value) {
  if (value < kCalloutKeyValue) {
    queueCallout(s.st, value);
  } else if (value == kCalloutKeyValue) {
    driverCallout(s);
  } else if (value >= kCalloutTimeValue) {
    queueTimeCallout(s.st, value);
  }
}

// The sign beside the line: its own clip, or the time call-out at a time sign.
bool callOutSign(Cab s) {
  auto& st = s.st;
  const int sign = st.signImageShown;
  if (sign == kNone) return false;
  const bool timeSign = sign == kTimeSign;
  if (!timeSign && waveAt(st.otherCalloutWaves, sign) == SoundDesk::kNoWave) return false;
  const int32_t id = calloutId(st, sign);
  if (id == st.lastCalloutId) return false;
  if (timeSign) {
    checkTimetable(s, 0);
  } else {
    queueFromList(st, CalloutClip::Sign, st.otherCalloutWaves, sign);
  }
  st.lastCalloutId = id;
  return true;
}

// The limit sign ahead (blinking) or the end of a limit.
bool callOutLimit(DrivingState& st) {
  if (st.signImageShown != kNone || Round(st.speedKmh) == 0) return false;
  const int image = st.limitSignImage;
  const bool coming = st.limitSignBlink == 1 && !st.route.limitCalloutFiles.get(image).empty();
  if (!coming && st.limitEndSign != 1) return false;
  const int32_t id = calloutId(st, image);
  if (id == st.lastCalloutId) return false;
  queueFromList(st, CalloutClip::Limit, st.limitCalloutWaves, image);
  st.lastCalloutId = id;
  return true;
}

// The level crossing at the head of the crossing queue, once its warning is off.
bool callOutCrossing(Cab s) {
  auto& st = s.st;
  if (st.crossingShown == -1 || Round(st.speedKmh) <= 0 || st.display.crossingWarning) {
    return false;
  }
  auto& q = st.crossingQueue;
  if (q[0] == -1) return true;
  if (const Crossing* c = st.route.crossings.at(q[0])) queueCallout(st, c->calloutClip);
  std::move(q.begin() + 1, q.end(), q.begin());
  q.back() = -1;
  if (q[0] == -1) st.crossingShown = -1;
  return true;
}

// The signal in view: the rows before its clip, its clip, its aspect's clip, the rows after.
void callOutSignal(DrivingState& st) {
  const SignalShown& shown = st.signalShown;
  for (int k = 0; k < st.route.calloutClips.count(); ++k) {
    if (shown.meaning().cabIndication >= 0) return;  // the key does not call out cab signals
    if (!shown.none() && k == st.signalCalloutNow) {
      queueSignalCallouts(st, 1);
      queueCallout(st, 22 + k);
    }
  }
  const int clip = shown.meaning().calloutClip;
  if (clip >= 0) queueCallout(st, clip);
  queueSignalCallouts(st, 2);
}

}  // namespace

void queueCalloutClip(DrivingState& st, const CalloutClip& clip) {
  st.calloutQueueBusy = 1;
  auto& q = st.calloutQueue;
  auto free = std::find_if(q.begin(), q.end(), [](const CalloutClip& c) { return !c.filled(); });
  if (free != q.end()) *free = clip;  // a full queue drops the clip
  st.calloutQueueBusy = 0;
}

void queueCallout(DrivingState& st, int clip) {
  queueFromList(st, CalloutClip::Fixed, st.calloutWaves, clip);
}

std::optional<std::string> playCalloutQueue(Cab s) {
  auto& st = s.st;
  auto& q = st.calloutQueue;
  if (st.calloutQueueBusy == 1) return std::nullopt;
  const int ch = calloutChannel(st);
  if (s.st.sound.status(ch) == SoundDesk::kPlaying) return std::nullopt;
  if (st.calloutHeadStarted == 1) {
    st.calloutHeadStarted = 0;
    std::move(q.begin() + 1, q.end(), q.begin());
    q.back() = CalloutClip{};
  }
  if (!q[0].filled()) return std::nullopt;
  try {
    s.st.sound.bindWave(ch, q[0].wave);
    // With call-outs off the clips still leave the queue, one per tick, without sound.
    if (st.options.optCallouts != 1) {
      s.st.sound.play(ch);
      st.calloutClipStarted = q[0];
      st.calloutStarts = st.calloutStarts < INT32_MAX ? st.calloutStarts + 1 : 0;
    }
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("不明なエラーが発生しました");
  }
  st.calloutHeadStarted = 1;
  return std::nullopt;
}

void calloutRefused(DrivingState& st) {
  st.calloutHeadStarted = 0;
}

void clearCalloutQueue(DrivingState& st) {
  st.calloutQueue.fill(CalloutClip{});
  st.calloutHeadStarted = 0;
}

void queueTimeCallout(DrivingState& st, int64_t scheduled) {
  const int64_t late = int64_t{st.clockTicks} - scheduled;
  if (-kOnTimeTicks <= late && late <= kOnTimeTicks) {
    queueCallout(st, kCalloutOnTime);
    return;
  }
  if (late > kLatestTicks || late <= kOnTimeTicks) return;
  // 300 k < late <= 300 (k + 1), k = 1 ... 12.
  const int64_t k = (late - 1) / kOnTimeTicks;
  queueCallout(st, static_cast<int>(kFirstLateClip + k));
}

void queueSignalCallouts(DrivingState& st, int kind) {
  for (const SignalCallout& row : st.route.signalCallouts) {
    if (row.signalRow != st.signalInView) continue;
    if (row.mode == 1 && st.signalShown.meaning().stopForCallouts) return;
    if (kind == 1) {
      if (row.kind == 0) queueCallout(st, row.clip);
    } else if (kind == 2) {
      if (row.kind == 2) queueCallout(st, row.clip);
      if (row.kind == 1) {
        if (row.clip < kCalloutKeyValue) {
          queueCallout(st, row.clip);
        } else {
          queueTimeCallout(st, row.clip);
        }
      }
    }
  }
}

void stationCallout(Cab s, int event) {
  auto& st = s.st;
  const auto& rows = st.route.stationCallouts;
  if (rows.empty()) return;
  // The rows of each event.
  static constexpr int kKindOfEvent[] = {4, 0, 1, 2, 3, 5};
  if (event < 0 || event > 5) return;
  const int kind = kKindOfEvent[event];
  if (event == 4) queueCallout(st, kCalloutDeparture);
  for (int i = 0; i < rows.count(); ++i) {
    const StationCallout row = rows[i];
    if (row.stationRow != st.currentStation || row.kind != kind) continue;
    if (event == 0) {
      queueCallout(st, row.clip);
    } else {
      stationValue(s, row.clip);
    }
  }
}

void driverCallout(Cab s) {
  if (callOutSign(s)) return;
  if (callOutLimit(s.st)) return;
  if (callOutCrossing(s)) return;
  callOutSignal(s.st);
}

std::string calloutClipName(const CalloutClip& clip) {
  switch (clip.list) {
    case CalloutClip::Fixed:
      return std::to_string(clip.index);
    case CalloutClip::Sign:
      return "sign " + std::to_string(clip.index);
    case CalloutClip::Limit:
      return "limit " + std::to_string(clip.index);
    default:
      return {};
  }
}

}  // namespace rv
