// Station stops: where the train is relative to the stations, the texts and stop boards the
// driver sees, arrivals, the doors, departures by the timetable and the end of the run.
#include <algorithm>
#include <cmath>

#include "dynamics/handles.h"
#include "platform/random.h"
#include "platform/ui_port.h"
#include "route/route_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

constexpr double kPlatformSoundReachCm = 2000;
constexpr int kSilentVolume = -10000;

// The per-station flags are sized when the run is set up; a table that grew since (or a session
// that skipped the set-up) gets zeroed room for every station, so indices below the station
// count are always valid and any other index reads as "none".
void sizeStationFlags(DrivingState& st, int stations) {
  const size_t n = static_cast<size_t>(std::max(stations, 0));
  for (auto* flags : {&st.stationArrivedFlag, &st.stationStopped, &st.stationDeparted,
                      &st.stationDoorsClosed, &st.stationOneManEvent, &st.signalStopAnnounced}) {
    if (flags->size() < n) flags->resize(n, 0);
  }
}

flag flagAt(const std::vector<flag>& flags, int i) {
  return i >= 0 && static_cast<size_t>(i) < flags.size() ? flags[i] : 0;
}

void setFlag(std::vector<flag>& flags, int i, flag value) {
  if (i >= 0 && static_cast<size_t>(i) < flags.size()) flags[i] = value;
}

// Length of a route sound in clock ticks (1/30 s), from its length in whole seconds.
int64_t routeSoundTicks(const DrivingState& st, int sound) {
  const auto& seconds = st.routeSoundSeconds;
  if (sound < 0 || static_cast<size_t>(sound) >= seconds.size()) return 0;
  return 30 * static_cast<int64_t>(seconds[sound]);
}

bool routeSoundPlaying(Cab s, int sound) {
  return s.st.sound.status(routeChannel(s.st, sound)) != 0;
}

void restartRouteSound(Cab s, int sound) {
  startSound(s.st.sound, routeChannel(s.st, sound));
}

void showStopMarker(Cab s, int pattern) {
  s.st.display.stopBoard.pattern = pattern;
}

int stopMarkerShown(Cab s) {
  return s.st.display.stopBoard.pattern;
}

// The stop boards before a stop: 30 m, 20 m, 15 m, 10 m and 5 m, each shown over a short stretch.
int stopBoardPattern(double remainingCm) {
  struct Board {
    double fromCm, toCm;
    int pattern;
  };
  static constexpr Board kBoards[] = {
      {27500, 30000, 5}, {17500, 20000, 4}, {12500, 15000, 3}, {7500, 10000, 2}, {3000, 5000, 1},
  };
  for (const Board& b : kBoards) {
    if (b.fromCm <= remainingCm && remainingCm < b.toCm) return b.pattern;
  }
  return 0;
}

std::string nextStationText(const DrivingState& st, const StationData& next) {
  const auto& set = st.settings;
  switch (next.trntype) {
    case StationKind::Stop:
      return "次は " + next.Name + set.textStop;
    case StationKind::Pass:
      return "次は " + next.Name + set.textPass;
    case StationKind::StopOther:
      return "次は " + next.Name + set.textStop2;
    case StationKind::Special:
      return set.infoLabels.get(0);
    default:
      return "次は " + next.Name;
  }
}

// The first station after i that the train stops at; the station count when there is none.
int nextStopAfter(const RouteData& r, int i) {
  int j = i + 1;
  while (j < r.stationCount() && r.stations[j].trntype == StationKind::Pass) ++j;
  return j;
}

void setNextStop(DrivingState& st, int from, int to) {
  const auto& stations = st.route.stations;
  st.stopTargetCm = stations[to].position;
  st.nextStation = to;
  st.text(kFromStationText) = stations.get(from).Name;
  st.text(kToStationText) = stations[to].Name;
}

void updatePlatformSound(Cab s, const StationData& station, bool& nearPlatform) {
  const double d = std::fabs(s.st.positionCm - station.position);
  if (d > kPlatformSoundReachCm) return;
  nearPlatform = true;
  if (station.bcksound == 0) return;
  const int ch = routeChannel(s.st, station.bcksound);
  if (s.st.sound.status(ch) == 0) s.st.sound.loopPlay(ch);
  // Fades in over the last 20 m before the stop position and out again after it; at the edge
  // the logarithm runs to minus infinity, which is silence.
  const double level = (kPlatformSoundReachCm - d) / kPlatformSoundReachCm;
  const int volume =
      level > 0 ? std::max(Round(2000 * std::log10(level)), kSilentVolume) : kSilentVolume;
  s.st.sound.setVolume(ch, volume);
}

void stopPlatformSounds(Cab s) {
  for (const StationData& station : s.st.route.stations) {
    if (station.bcksound == 0) continue;
    const int ch = routeChannel(s.st, station.bcksound);
    if (s.st.sound.status(ch) != 0) s.st.sound.stop(ch);
  }
}

// Arrival, doors, departure and the end of the run at station i, while the train is in its stop
// window and the conductor has not yet closed the doors there. False ends the tick at once.
bool serveStation(Cab s, int i) {
  auto& st = s.st;
  const RouteData& r = st.route;
  const StationData& here = r.stations[i];
  const int roundedSpeed = Round(st.speedKmh);
  const bool standing = std::fabs(st.speedKmh) < 0.1;
  const bool oneMan = r.oneMan >= 1;

  // The start station: the train stands there from the beginning of the run.
  if ((here.trntype == StationKind::Stop || here.trntype == StationKind::StopOther) &&
      (st.currentStation == 0 || st.currentStation == st.startStationIndex) && roundedSpeed == 0 &&
      st.stationStopped[i] == 0) {
    restartRouteSound(s, 0);
    st.lastStationEventTicks = st.clockTicks;
    st.stationStopped[i] = 1;
    st.stoppedAtStation = 1;
  }

  // The announcement after a stop at a signal, once the train stands at the platform.
  if (st.signalStopAnnounced[i] == 1 && here.trntype == StationKind::Stop &&
      st.doorsNotClosed == 1 && roundedSpeed == 0) {
    s.st.sound.play(routeChannel(st, r.signalStopFollowUp));
    st.signalStopAnnounced[i] = 0;
  }

  if (here.trntype == StationKind::Stop && oneMan && st.doorsNotClosed == 0 && roundedSpeed == 0 &&
      st.stationOneManEvent[i] == 0) {
    st.stationOneManEvent[i] = 1;
    s.callouts.stationEvent(0);
  }

  // One-man arrival: the driver has opened the doors.
  if (here.trntype == StationKind::Stop && oneMan && st.doorsNotClosed == 1 &&
      st.stationStopped[i] == 0 && roundedSpeed == 0) {
    restartRouteSound(s, here.arrsound);
    st.lastStationEventTicks = st.clockTicks;
    st.stationStopped[i] = 1;
    s.callouts.stationEvent(1);
    st.stoppedAtStation = 1;
    const int j = nextStopAfter(r, i);
    if (j >= r.stationCount()) return false;  // no stop follows: the target stays
    setNextStop(st, i, j);
  }

  // Conductor operation: the conductor opens the doors as soon as the train stands.
  if (here.trntype == StationKind::Stop && !oneMan && st.doorsNotClosed == 0 && standing) {
    s.callouts.stationEvent(0);
    operateDoors(s);
    st.stationStopped[i] = 1;
    restartRouteSound(s, here.arrsound);
    st.lastStationEventTicks = st.clockTicks;
    s.callouts.stationEvent(1);
    st.stoppedAtStation = 1;
  }

  // A stop without doors.
  if (here.trntype == StationKind::StopOther && st.stationStopped[i] == 0 && roundedSpeed == 0) {
    restartRouteSound(s, here.arrsound);
    st.lastStationEventTicks = st.clockTicks;
    st.stationStopped[i] = 1;
    st.stoppedAtStation = 1;
  }

  // Departure by the timetable: the departure sound ends at the departure time, and never
  // before the arrival sound has ended.
  if (st.movieMode != MovieMode::SideStanding) {
    const bool due = here.deptime - routeSoundTicks(st, here.depsound) < st.clockTicks &&
                     st.stationDeparted[i] == 0 &&
                     st.clockTicks - static_cast<int64_t>(st.lastStationEventTicks) >
                         routeSoundTicks(st, here.arrsound);
    if (due && ((here.trntype >= StationKind::StopOther && st.speedKmh < 0.1) ||
                (here.trntype == StationKind::Stop && st.doorsNotClosed == 1))) {
      const int j = nextStopAfter(r, i);
      if (j < r.stationCount()) setNextStop(st, i, j);
      restartRouteSound(s, here.depsound);
      st.stationDeparted[i] = 1;
      st.display.crossingWarning = false;
      st.lastStationEventTicks = st.clockTicks;
      s.callouts.stationEvent(2);
    }
    if (due && here.trntype == StationKind::StopOther) {
      startSound(s.st.sound, vehicleChannel(st, st.veh.soundDepSign));
    }
  }

  // Conductor operation: the doors close once the departure time has passed and the departure
  // sound has ended.
  if (!oneMan && st.movieMode != MovieMode::SideStanding && here.deptime < st.clockTicks &&
      st.doorsNotClosed == 1 && st.stationDeparted[i] == 1 && st.stationStopped[i] == 1 &&
      st.clockTicks - static_cast<int64_t>(st.lastStationEventTicks) >
          routeSoundTicks(st, here.depsound)) {
    operateDoors(s);
    st.stationDoorsClosed[i] = 1;
    s.st.sound.stop(routeChannel(st, here.arrsound));
    s.callouts.stationEvent(5);
  }

  // The end of the run: standing at the last station or at the chosen end station, once the
  // arrival sound has ended.
  const bool lastStop = i == r.stationCount() - 1 || i == st.endStationIndex;
  if (roundedSpeed == 0 && lastStop && st.runEnded == 0 && !routeSoundPlaying(s, here.arrsound) &&
      ((here.trntype == StationKind::Stop && st.doorsNotClosed == 1) ||
       here.trntype >= StationKind::StopOther)) {
    leaveRun(s);
    st.runEnded = 1;
  }
  return true;
}

}  // namespace

bool updateStations(Cab s, RandomSource& random) {
  auto& st = s.st;
  const RouteData& r = st.route;
  const int n = r.stationCount();
  sizeStationFlags(st, n);
  bool nearPlatform = false;
  for (int i = 0; i < n; ++i) {
    const StationData& here = r.stations[i];
    const StationData next = r.stations.get(i + 1);  // past the last row: an empty row

    // Between this station and the next.
    if (st.positionCm > here.position_e && (st.positionCm < next.position_s || i == n - 1)) {
      st.text(kStationText) = nextStationText(st, next);
      showStopMarker(s, stopBoardPattern(st.remainingCm));
      setFlag(st.stationArrivedFlag, i, 0);
      setFlag(st.stationArrivedFlag, i + 1, 0);
      st.display.monitor.pattern = 2 * i + 1;
    }

    // In the stop window of a station the train stops at.
    if (here.position_s <= st.positionCm && st.positionCm <= here.position_e &&
        here.trntype != StationKind::Pass) {
      if (st.stationArrivedFlag[i] == 0) {
        showStopMarker(s, i + 10);
        st.boardingDoorProb = here.doorprob;
        // Seeded from the run's clock, so that a scripted run repeats itself.
        random.reseed(static_cast<uint32_t>(st.clockTicks));
        st.boardingRoll = random.next(100);
      }
      st.text(kStationText) = "ただいま " + here.Name;
      st.currentStation = i;
      st.stationArrivedFlag[i] = 1;
      st.display.monitor.pattern = 2 * i;
    }

    updatePlatformSound(s, here, nearPlatform);

    // One-man operation: boarding is shown once the arrival announcement has ended.
    if (st.stationArrivedFlag[i] == 1 && r.oneMan >= 1 && st.stationStopped[i] == 1 &&
        st.doorsOpen == 1 && !routeSoundPlaying(s, here.arrsound)) {
      st.text(kBoardingText) = st.settings.infoLabels.get(1);
    }

    if (st.stationArrivedFlag[i] == 1 && st.stationDoorsClosed[i] == 0) {
      if (!serveStation(s, i)) return false;
    }
  }
  if (!nearPlatform) stopPlatformSounds(s);
  return true;
}

void operateDoors(Cab s) {
  auto& st = s.st;
  const bool oneMan = st.route.oneMan >= 1;
  st.doorsOpen = 0;
  if (oneMan) st.text(kBoardingText).clear();
  // Away from a stop (no board or station marker) the doors are not worked.
  if (stopMarkerShown(s) == 0) return;
  // In one-man operation the door sounds belong to the station's draw.
  const bool sounds = !oneMan || st.boardingRoll <= st.boardingDoorProb;
  const bool standing = std::fabs(st.speedKmh) < 0.1;
  if (st.doorsNotClosed == 1) {
    if (sounds) startSound(s.st.sound, vehicleChannel(st, st.veh.soundDoorClose));
  } else if (standing) {
    st.doorsOpen = 1;
    st.doorsNotClosed = 1;
    if (sounds) startSound(s.st.sound, vehicleChannel(st, st.veh.soundDoorOpen));
  } else {
    return;  // a moving train cannot open its doors
  }
  st.display.setLamp(PanelLamp::Door, false);  // dark until the closing completes
}

void updateDoorSideLamps(Cab s) {
  auto& st = s.st;
  const auto& stations = st.route.stations;
  bool first = false, second = false;
  if (st.doorsOpen == 1) {
    for (int i = 0; i < stations.count(); ++i) {
      if (flagAt(st.stationArrivedFlag, i) != 1) continue;
      if (stations[i].door == 1) {
        second = true;
      } else {
        first = true;
      }
    }
  }
  st.display.setOther(0, first);
  st.display.setOther(1, second);
  if (st.doorsNotClosed == 1) st.display.setLamp(PanelLamp::Door, false);
}

void updateStopApproachAlarm(Cab s) {
  auto& st = s.st;
  SoundDesk& m = s.st.sound;
  const int ch = vehicleChannel(st, st.veh.soundStop);
  const double v = st.speedKmh;
  if (v < 1) {
    m.stop(ch);
    m.setVolume(ch, kSilentVolume);
    st.display.setLamp(PanelLamp::Stop, false);
    st.stopAlarmLatched = 0;
  } else if (v / 5 * v / 3.6 > st.remainingCm / 100 - 125 && m.status(ch) == 0 &&
             (st.veh.stopSoundMode == 1 || st.stopAlarmLatched == 0)) {
    // The braking distance at a comfortable deceleration reaches within 125 m of the target
    // (also once the target is passed). Mode 0 sounds once per approach, mode 1 every time the
    // sound has ended.
    m.setVolume(ch, 0);  // the last stop muted it
    startSound(m, ch);
    st.stopAlarmLatched = 1;
  }
  if (m.status(ch) != 0) {
    st.display.setLamp(PanelLamp::Stop,
                       blinkVisibility(st.tickCount, st.display.lamp(PanelLamp::Stop)));
  }
}

void leaveRun(Cab s) {
  if (s.st.fadeOutStep <= 0) s.st.fadeOutStep = 1;
}

namespace {

int remainBarY(double H, double scale, double d) {
  return saturateToInt32(int64_t{static_cast<int>(H)} - RoundHalfAway(scale * d) - 900 + 30);
}

}  // namespace

void updateRemainingBar(DrivingState& st) {
  ShownPattern& bar = st.display.remainBar;
  const double r = st.remainingCm;
  const double H = st.settings.videoHeight;
  if (r >= 0 && r < 3000) {
    bar.shown = true;
    bar.pattern = 0;
    st.display.remainBarY = remainBarY(H, H / 3000, r);
  } else if (r > -3000 && r < 0) {
    bar.shown = true;
    bar.pattern = 1;
    st.display.remainBarY = remainBarY(H, H / 3000, r);
  } else if (st.stopMarkCm > 0) {
    // Counting down the train length from the mark the driver set.
    const double L = static_cast<double>(st.veh.trainLength) * st.veh.carCount * 100;
    const double d = r - (st.stopMarkCm - L);
    if (L <= 0 || d < 0) {
      bar.shown = false;
      st.stopMarkCm = 0;
      return;
    }
    bar.shown = true;
    bar.pattern = 2;
    st.display.remainBarY = remainBarY(H, H / L, d);
  } else {
    bar.shown = false;
  }
}

void updateStopLines(DrivingState& st) {
  const double r = st.remainingCm;
  const double P = st.route.perspectiveDepth;
  const double Q = st.route.perspectiveScale;
  const double H = st.settings.videoHeight;
  const double g = st.route.stations.get(st.nextStation).genkai;
  const double distances[] = {r - g, r, r + g};  // S, M, E
  const bool shown = r < 2000 && P != 0;
  for (int k = 0; k < 3; ++k) {
    StopLineShown& line = st.display.stopLines[k];
    if (!shown || distances[k] <= 0) {
      line.y = -100;
      continue;
    }
    // Perspective: distant lines approach H - Q and get thinner.
    const double m = distances[k] / 100;
    line.height = RoundHalfAway(r / 100 * (-0.05) + 2.0);
    line.set = true;
    line.y = RoundHalfAway(H - m / (m + P) * Q);
  }
}

void updateSectionMaxSpeed(DrivingState& st) {
  const auto& stations = st.route.stations;
  for (int i = 0; i + 1 < stations.count(); ++i) {
    if (stations[i].position <= st.positionCm && st.positionCm < stations[i + 1].position) {
      st.sectionMaxSpeed = stations[i].maxspeed;
      st.text(kMaxSpeedText) = "最高" + std::to_string(st.sectionMaxSpeed);
    }
  }
}

void countDoorClosingTicks(DrivingState& st) {
  if (st.doorsNotClosed == 1 && st.doorsOpen == 0) {
    ++st.doorClosingTicks;
  } else if (st.doorsNotClosed == 0 && st.doorsOpen == 0) {
    st.doorClosingTicks = 0;
  }
}

void detectDoorsClosed(Cab s) {
  DrivingState& st = s.st;
  int open = vehicleChannel(st, st.veh.soundDoorOpen);
  int close = vehicleChannel(st, st.veh.soundDoorClose);
  // The door pilot lamp is dark exactly while the doors are not closed. A vehicle without the
  // lamp reads as dark on the same terms, so that its closing completes too (and only once).
  const bool lampDark = !st.display.lamp(PanelLamp::Door);
  if (st.doorsOpen == 0 && st.sound.status(open) == 0 && st.sound.status(close) == 0 && lampDark) {
    st.display.setLamp(PanelLamp::Door, true);
    st.doorsNotClosed = 0;
    startSound(st.sound, vehicleChannel(st, st.veh.soundDepSign));
    ++st.stationsPassed;
    s.callouts.queueClip(19);
    s.callouts.stationEvent(3);
  }
}

void updateStopRequestLamp(DrivingState& st) {
  if (st.manualAnnounceIndex >= 1 && st.stopRequestPending == 1) {
    int wait = 3 * st.route.stations.get(st.manualAnnounceIndex - 1).time;
    if (st.clockTicks > static_cast<int64_t>(st.stopRequestTicks) + wait) {
      st.display.setOther(4, true);
      st.stopRequestPending = 0;
    }
  }
}

void closeDoorsWhenMoving(Cab s, UiPort& ui) {
  DrivingState& st = s.st;
  if (std::fabs(st.speedKmh) > 5 && st.doorsOpen == 1 && st.doorsNotClosed == 1) {
    operateDoors(s);
  }
  // At an end of the line: the emergency brake holds the train, and the driver is told once.
  if (st.lineEndReached == 1 && st.lineEndReported == 0) {
    st.lineEndReported = 1;
    emergencyBrake(s, st.veh.handleType == HandleType::OneHandle);
    ui.showMessage("線路の終端に達しました。非常ブレーキをかけました。");
  }
}

void offerOverrun(DrivingState& st, UiPort& ui) {
  if (st.overrunStation < 0 || st.overrunOffered) return;
  st.overrunOffered = 1;
  const StationData* station = st.route.stations.at(st.overrunStation);
  ui.offerOverrunRetry(station ? station->Name : std::string());
}

}  // namespace rv
