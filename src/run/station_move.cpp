/*
 * Puts the run at a station as if the train had just stopped there. moveToStation fills a
 * Placement with the station's start frame, its position, a brake notch and a clock from
 * stationClock, then hands it to placeTrain. The helpers in moving reset video, per-station flags,
 * sound channels, the crossing queue and signal trackers, and restoring a saved state shares them.
 * moveMenuStations lists the stations a move may target.
 */
#include "run/station_move.h"

#include <cmath>

#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/place_train.h"
#include "run/session.h"
#include "view/video_frames.h"

namespace rv {

namespace {

// The length of route sound `sound` in ticks of the clock (1/30 s); 0 for no sound.
int64_t announcementTicks(const DrivingState& st, int sound) {
  // Any index outside the table, negative ones included, gives 0; otherwise seconds become ticks,
  // so a 4-second sound is 120 ticks.
  if (sound < 0 || sound >= static_cast<int>(st.routeSoundSeconds.size())) return 0;
  return 30 * int64_t{st.routeSoundSeconds[sound]};
}

}  // namespace

namespace moving {

void backToRouteVideo(DrivingSession& s) {
  DrivingState& st = s.st;
  // Only modes above RouteVideo are side videos; when the route video is already playing nothing
  // is reopened.
  if (st.movieMode <= MovieMode::RouteVideo) return;
  // movieReady stays 0 while the route video reopens and returns to 1 after the mode and sub-frame
  // are reset; decodedFrame -1 marks no frame as decoded.
  st.movieReady = 0;
  s.video().open(routeVideoPath(st));
  st.movieMode = MovieMode::RouteVideo;
  st.subMovieFrame = 0;
  st.movieReady = 1;
  s.ui().setMenuEnabled(MenuItem::Move, true);
  st.decodedFrame = -1;
}

void clearStationFlags(DrivingState& st) {
  const size_t stations = st.route.stations.count();
  for (auto* flags : {&st.stationDeparted, &st.stationDoorsClosed, &st.stationStopped,
                      &st.stationOneManEvent, &st.stationArrivedFlag, &st.signalStopAnnounced}) {
    // Each vector is resized to one zeroed entry per station, so a route of any length starts from
    // all-clear flags.
    flags->assign(stations, 0);
  }
  for (auto& m : st.route.movieSwitches) m.done = false;
}

void silenceChannels(DrivingSession& s) {
  for (int ch = 1; ch < SoundDesk::kChannelCount; ++ch) {
    if (s.st.sound.hasWave(ch)) s.st.sound.stop(ch);
  }
}

void requeueCrossings(DrivingSession& s) {
  DrivingState& st = s.st;
  st.crossingQueue.fill(-1);
  st.crossingShown = -1;
  st.display.crossingLamp.pattern = 0;
  st.display.crossingWarning = false;
  size_t queued = 0;
  const auto& crossings = st.route.crossings;
  // The frame range is half-open (enter inclusive, leave exclusive); once the queue is full, later
  // matching crossings are dropped.
  for (int j = 0; j < crossings.count() && queued < st.crossingQueue.size(); ++j) {
    if (crossings[j].enterFrame <= st.videoFrame && st.videoFrame < crossings[j].leaveFrame) {
      st.crossingQueue[queued++] = j;
    }
  }
}

bool signalAround(const DrivingState& st) {
  for (const auto& sig : st.route.signals) {
    // Both bounds are exclusive here, unlike the crossing test.
    if (sig.showFrom < st.videoFrame && st.videoFrame < sig.showTo) return true;
  }
  return false;
}

bool trafficSignalAround(const DrivingState& st) {
  for (const auto& t : st.route.trafficSignals) {
    if (t.f[TrafficSignalRow::kShowFrom] < st.videoFrame &&
        st.videoFrame < t.f[TrafficSignalRow::kShowTo]) {
      return true;
    }
  }
  return false;
}

void blankSignals(DrivingSession& s) {
  DrivingState& st = s.st;
  auto& d = st.display;
  for (SignalPlate* p : {&d.signalHead, &d.signalSub, &d.signalLeft, &d.signalRight}) {
    p->pattern = 0;
  }
  st.signalShown.clear();
  st.signalImagePrev = st.signalCalloutNow = st.signalInView = 999;
  st.signalAspectInView = 999;
  st.signalSpeed = 999;
}

void blankTrafficSignal(DrivingSession& s) {
  DrivingState& st = s.st;
  st.trafficLightShown = st.trafficRepeaterShown = 999;
  st.signalInView = 999;
}

}  // namespace moving

std::vector<MoveMenuItem> moveMenuStations(const DrivingState& st) {
  std::vector<MoveMenuItem> items;
  const auto& stations = st.route.stations;
  // The condition i + 1 < count leaves out the last station, so a one-station route offers
  // nothing; start is included and end excluded.
  for (int i = 0; i + 1 < stations.count(); ++i) {
    const StationKind k = stations[i].trntype;
    if (k != StationKind::Stop && k != StationKind::StopOther) continue;
    if (i < st.startStationIndex || i >= st.endStationIndex) continue;
    items.push_back({i, stations[i].Name});
  }
  return items;
}

int32_t stationClock(const DrivingState& st, int s, int32_t current) {
  const auto& stations = st.route.stations;
  const StationData* station = stations.at(s);
  if (!station) return current;
  const int64_t announcements =
      announcementTicks(st, station->arrsound) + announcementTicks(st, station->depsound);
  // A station with its own departure time uses it directly; for example, 3000 less 60 and 90
  // announcement ticks gives 2850.
  if (station->deptime != 0) return saturateToInt32(station->deptime - announcements);
  // With no earlier or later timed station, p or n stays 0, so station 0 serves as that neighbour.
  int p = 0, n = 0;
  for (int i = s - 1; i >= 0; --i) {
    if (stations[i].deptime != 0) {
      p = i;
      break;
    }
  }
  for (int i = s + 1; i < stations.count(); ++i) {
    if (stations[i].deptime != 0) {
      n = i;
      break;
    }
  }
  const StationData& before = stations[p];
  const StationData& after = stations[n];
  // Linear in position: before at 0 cm leaving at 1000 and after at 10000 cm leaving at 2000 give
  // a station at 2500 cm the time 1250.
  const double span = static_cast<double>(after.position) - before.position;
  // Neighbours at one position (or a route without any time) leave nothing to interpolate.
  if (span == 0) return current;
  const double t = (static_cast<double>(after.deptime) - before.deptime) / span *
                       (static_cast<double>(station->position) - before.position) +
                   before.deptime;
  // NaN, infinity and values beyond about two billion keep the current clock rather than
  // saturating.
  if (!std::isfinite(t) || std::fabs(t) > 2e9) return current;
  return saturateToInt32(int64_t{Round(t)} - announcements);
}

void moveToStation(DrivingSession& s, int station) {
  DrivingState& st = s.st;
  auto& r = st.route;
  const StationData* target = r.stations.at(station);
  if (!target) return;
  const StationData sd = *target;

  Placement p;
  p.kind = Placement::Kind::Move;
  p.frame = sd.Start;
  p.positionCm = sd.position;
  // Standing at the last service position, one step before emergency.
  p.brakeHandle = 1 - st.veh.brakeNotchCount;
  p.nextStation = station;
  p.stopTargetCm = sd.position;
  p.stationsPassed = station;
  p.stationText = std::string("ただいま ").append(sd.Name);
  // The one-man announcement index: the first announcement of this station or later on the
  // announcement side 0.
  p.manualAnnounceIndex = st.manualAnnounceIndex;
  // Announcement indices are 1-based; when no row matches, the current index is kept.
  for (int k = 1; k <= r.announcementCount(); ++k) {
    const AnnounceRow& a = r.announcements[k - 1];
    if (a.station >= station && a.side == 0) {
      p.manualAnnounceIndex = k;
      break;
    }
  }
  // The clock of the station's departure, and the preceding train where its timetable has it
  // at that clock.
  int32_t clock = stationClock(st, station, st.clockTicks);
  if (const PrecedingTrain* pt = r.precedingTrains.at(station)) {
    // The preceding train's delay at this station shifts the clock.
    clock = saturateToInt32(int64_t{clock} + pt->ptDelay);
  }
  p.clockTicks = clock;
  // The loop does not stop at a match, so the last interval holding the clock decides the
  // preceding train's frame, which is the tail of that interval's next station.
  for (int i = 0; i < r.precedingTrains.count(); ++i) {
    const PrecedingTrain next = r.precedingTrains.get(i + 1);
    if (r.precedingTrains[i].ptDeparture <= clock && clock < next.ptDeparture) {
      p.precedingTrainFrame = r.stations.get(next.ptStation).tail;
    }
  }
  placeTrain(s, p);
  // Without one-man operation the station is marked as stopped at, after placeTrain has run.
  if (r.oneMan == 0) st.stationStopped[station] = 1;
}

}  // namespace rv
