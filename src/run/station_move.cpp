#include "run/station_move.h"

#include <cmath>

#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/session.h"
#include "view/video_frames.h"

namespace rv {

namespace {

// The length of route sound `sound` in ticks of the clock (1/30 s); 0 for no sound.
int64_t announcementTicks(const DrivingState& st, int sound) {
  if (sound < 0 || sound >= static_cast<int>(st.routeSoundSeconds.size())) return 0;
  return 30 * int64_t{st.routeSoundSeconds[sound]};
}

}  // namespace

namespace moving {

void backToRouteVideo(DrivingSession& s) {
  DrivingState& st = s.st;
  if (st.movieMode <= 0) return;
  st.movieReady = 0;
  s.video().open(routeVideoPath(st));
  st.movieMode = 0;
  st.subMovieFrame = 0;
  st.movieReady = 1;
  s.ui().setMenuEnabled(MenuItem::Move, true);
  st.decodedFrame = -1;
}

void clearStationFlags(DrivingState& st) {
  const size_t stations = st.route.stations.count();
  for (auto* flags : {&st.stationDeparted, &st.stationDoorsClosed, &st.stationStopped,
                      &st.stationOneManEvent, &st.stationArrivedFlag, &st.signalStopAnnounced}) {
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
  for (int j = 0; j < crossings.count() && queued < st.crossingQueue.size(); ++j) {
    if (crossings[j].enterFrame <= st.videoFrame && st.videoFrame < crossings[j].leaveFrame) {
      st.crossingQueue[queued++] = j;
    }
  }
}

bool signalAround(const DrivingState& st) {
  for (const auto& sig : st.route.signals) {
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
  if (station->deptime != 0) return saturateToInt32(station->deptime - announcements);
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
  const double span = static_cast<double>(after.position) - before.position;
  // Neighbours at one position (or a route without any time) leave nothing to interpolate.
  if (span == 0) return current;
  const double t = (static_cast<double>(after.deptime) - before.deptime) / span *
                       (static_cast<double>(station->position) - before.position) +
                   before.deptime;
  if (!std::isfinite(t) || std::fabs(t) > 2e9) return current;
  return saturateToInt32(int64_t{Round(t)} - announcements);
}

void StationClick(DrivingSession& s, int station) {
  DrivingState& st = s.st;
  auto& r = st.route;
  const StationData* target = r.stations.at(station);
  if (!target) return;
  const StationData sd = *target;

  // The one-man announcement index: the first announcement of this station or later on the
  // announcement side 0.
  for (int k = 1; k <= r.announcementCount(); ++k) {
    const AnnounceRow& a = r.announcements[k - 1];
    if (a.station >= station && a.side == 0) {
      st.manualAnnounceIndex = k;
      break;
    }
  }
  moving::backToRouteVideo(s);
  s.ui().setCaption(boundedText(r.lineName, 100));
  st.speedKmh = 0;

  moving::clearStationFlags(st);
  moving::silenceChannels(s);
  for (auto& w : r.switches) w.played = false;
  for (auto& e : r.environmentSounds) e.started = false;
  for (auto& a : r.announcements) {
    a.played = false;
    a.calloutQueued = false;
  }

  st.doorsNotClosed = 0;
  st.doorsOpen = 0;
  st.display.setLamp(PanelLamp::Door, true);
  st.videoFrame = sd.Start;
  st.decodedFrame = st.videoFrame - 1;
  st.text(kStationText) = "ただいま " + sd.Name;

  st.clockTicks = stationClock(st, station, st.clockTicks);
  if (const PrecedingTrain* pt = r.precedingTrains.at(station)) {
    st.clockTicks = saturateToInt32(int64_t{st.clockTicks} + pt->ptDelay);
  }
  if (r.oneMan == 0) st.stationStopped[station] = 1;

  // The preceding train stands where its timetable has it at this clock.
  st.precedingTrainFrame = 0;
  for (int i = 0; i < r.precedingTrains.count(); ++i) {
    const PrecedingTrain next = r.precedingTrains.get(i + 1);
    if (r.precedingTrains[i].ptDeparture <= st.clockTicks && st.clockTicks < next.ptDeparture) {
      st.precedingTrainFrame = r.stations.get(next.ptStation).tail;
    }
  }
  st.stationsPassed = station;

  // Display trackers: drawn afresh by the next tick.
  st.signalImagePrev = st.trafficLightShown = st.trafficRepeaterShown = 1000;
  st.headGradient = 0.0;
  st.signImageShown = 999;
  st.limitSignBlink = 0;
  st.gradientPermil = 0.0;

  // Standing at the last service position, one step before emergency.
  const int service = 1 - st.veh.brakeNotchCount;
  st.powerHandle = 0;
  st.powerNotch = 0;
  st.brakeHandle = st.brakeNotch = st.sapNotch = service;

  st.positionCm = sd.position;
  fillGradientHistory(st);
  st.remainingCm = 0;
  st.stopTargetCm = sd.position;
  st.nextStation = station;
  st.runEnded = 0;
  st.lineEndReached = st.lineEndReported = 0;
  st.cabIndicatorShown = -1;
  st.signalSpeed = 999;
  st.text(kTrafficSignalText).clear();
  st.text(kTrafficWaitText).clear();

  // Point speed checks behind the train count as passed.
  for (auto& c : r.speedChecks1) c.done = st.positionCm > c.checkCm;
  st.stepDistanceCm = 0;
  st.frameAccum = st.frameAccumRest = 0;  // no part of a frame run elsewhere
  st.speedUnitIndex = -1;
  if (r.oneMan >= 1) st.text(kBoardingText).clear();

  moving::requeueCrossings(s);
  s.callouts().clearQueue();
  runReportTrainPlaced(st, RunLeg::Kind::Move);
  st.movieMode = 0;
  st.movieDirection = 0;
  st.signTicks = 0;

  if (!moving::signalAround(st)) moving::blankSignals(s);
  if (!moving::trafficSignalAround(st)) {
    moving::blankTrafficSignal(s);
    st.trafficPhaseShown = 999;
  }

  masconupdate(s.cab());
}

}  // namespace rv
