#include "run/place_train.h"

#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/session.h"
#include "run/station_move.h"

namespace rv {

void placeTrain(DrivingSession& s, const Placement& p) {
  using K = Placement::Kind;
  DrivingState& st = s.st;
  auto& r = st.route;
  if (p.kind == K::Jump) {
    // A jump of the video for testing a route: the picture moves, the train runs on.
    st.videoFrame = p.frame;
    return;
  }
  const bool start = p.kind == K::Start;

  // The route video, back from a station or side video (at the start it was just opened).
  if (!start) {
    moving::backToRouteVideo(s);
    s.ui().setCaption(boundedText(r.lineName, 100));
  }
  st.movieMode = MovieMode::RouteVideo;
  st.movieDirection = 0;
  if (start) st.subMovieFrame = 0;

  // The station, door and lineside-sound progress starts afresh; what sounds stops. A restored
  // state keeps the lineside sounds' and the announcements' flags as they were.
  moving::clearStationFlags(st);
  for (auto& w : r.switches) w.played = false;
  if (p.kind != K::Restore) {
    for (auto& e : r.environmentSounds) e.started = false;
    for (auto& a : r.announcements) {
      a.played = false;
      a.calloutQueued = false;
    }
  }
  if (!start) moving::silenceChannels(s);
  st.doorsNotClosed = st.doorsOpen = p.doorsOpen ? 1 : 0;
  st.display.setLamp(PanelLamp::Door, !p.doorsOpen);  // the pilot lamp is dark while open

  // Where it stands and what it runs to.
  st.videoFrame = p.frame;
  st.decodedFrame = start ? 1 : st.videoFrame - 1;
  st.positionCm = p.positionCm;
  st.speedKmh = p.speedKmh;
  fillGradientHistory(st);
  st.headGradient = 0.0;
  if (p.nextStation) st.nextStation = *p.nextStation;
  st.stopTargetCm = p.stopTargetCm;
  st.remainingCm = p.remainingCm;
  if (p.clockTicks) st.clockTicks = *p.clockTicks;
  st.precedingTrainFrame = p.precedingTrainFrame;
  st.manualAnnounceIndex = p.manualAnnounceIndex;
  if (p.stationsPassed) st.stationsPassed = *p.stationsPassed;
  if (p.currentStation) st.currentStation = *p.currentStation;
  if (p.stationText) st.text(kStationText) = *p.stationText;
  // Nothing of the motion before: no part of a frame, no row of the speed profile.
  st.stepDistanceCm = 0;
  st.frameAccum = st.frameAccumRest = 0;
  st.speedUnitIndex = -1;
  st.runEnded = 0;
  st.lineEndReached = st.lineEndReported = 0;

  // The handles: power off, the brake where the placement puts it.
  st.powerHandle = 0;
  st.powerNotch = 0;
  st.brakeHandle = st.brakeNotch = st.sapNotch = p.brakeHandle;

  // What the run shows: drawn afresh by the next tick (a start has nothing drawn yet).
  st.signalShown.clear();
  st.signalCalloutNow = 999;
  st.signalImagePrev = start ? 999 : 1000;
  if (!start) st.trafficLightShown = st.trafficRepeaterShown = 1000;
  st.signImageShown = 999;
  st.limitSignBlink = 0;
  st.signalSpeed = 999;
  if (!start) {
    st.cabIndicatorShown = -1;
    st.text(kTrafficSignalText).clear();
    st.text(kTrafficWaitText).clear();
    st.signTicks = 0;
  }
  if (p.kind == K::Restore) {
    st.stoppedAtStation = 0;
    st.display.slopePost.pattern = 0;
    st.statusTexts[17].assign(1, 'L');
    st.display.stopBoard.pattern = 0;
  }

  // Point speed checks behind the train count as passed (a restored state keeps them).
  if (p.kind != K::Restore) {
    for (auto& c : r.speedChecks1) c.done = st.positionCm > c.checkCm;
  }
  if (start) {
    st.crossingShown = -1;
    st.crossingQueue.fill(-1);
  } else {
    moving::requeueCrossings(s);
  }
  if (p.kind == K::Move) {
    if (r.oneMan >= 1) st.text(kBoardingText).clear();
    s.callouts().clearQueue();
  }
  if (!start) {
    runReportTrainPlaced(st, p.kind == K::Move ? RunLeg::Kind::Move : RunLeg::Kind::Load);
  }

  // The signals and the road traffic signal around the new place are drawn by the next tick;
  // away from them their pictures go. A restored state blanks both only when neither is there.
  if (p.kind == K::Move) {
    if (!moving::signalAround(st)) moving::blankSignals(s);
    if (!moving::trafficSignalAround(st)) {
      moving::blankTrafficSignal(s);
      st.trafficPhaseShown = 999;
    }
  } else if (p.kind == K::Restore) {
    if (!moving::signalAround(st) && !moving::trafficSignalAround(st)) {
      moving::blankSignals(s);
      moving::blankTrafficSignal(s);
    }
    // The film speed of the speed profile row the frame is in (the last matching row counts).
    for (int i = 0; i < r.speedUnits.count(); ++i) {
      const SpeedUnit& u = r.speedUnits[i];
      if (u.fromFrame <= st.videoFrame && st.videoFrame < u.toFrame) {
        st.filmSpeedKmh =
            Round(u.fromSpeed + (u.toSpeed - u.fromSpeed) / (u.toFrame - u.fromFrame) *
                                    (st.videoFrame - u.fromFrame));
        st.speedUnitIndex = i;
      }
    }
  }
  showHandlePositions(s.cab());
}

}  // namespace rv
