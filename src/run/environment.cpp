#include "run/environment.h"

#include <algorithm>

#include "data/route_reader.h"
#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "route/route_tick.h"
#include "run/session.h"

namespace rv {
namespace {

constexpr const char* kTooFewBrakePositions = "ブレーキの段数を3段以上に設定してください";

void setCheck(UiPort& ui, MenuItem item, int option) {
  if (option == 1) ui.setMenuChecked(item, true);
  if (option == 0) ui.setMenuChecked(item, false);
}

void clearRunFlags(DrivingState& st) {
  auto& r = st.route;
  for (auto& e : r.environmentSounds) e.started = false;
  for (auto& a : r.announcements) {
    a.played = false;
    a.calloutQueued = false;
  }
  for (auto& w : r.switches) w.played = false;
  const size_t stations = r.stations.count();
  for (auto* flags : {&st.stationDeparted, &st.stationDoorsClosed, &st.stationStopped,
                      &st.stationOneManEvent, &st.stationArrivedFlag, &st.signalStopAnnounced}) {
    flags->assign(stations, 0);
  }
  for (auto& m : r.movieSwitches) m.done = false;
}

}  // namespace

std::optional<LoadError> setUpEnvironment(DrivingSession& s) {
  auto& st = s.st;
  auto& v = st.veh;
  auto& r = st.route;
  const auto& set = st.settings;
  deriveRoutePositions(r, set.videoFps);
  // The brake maxima must be known before the trailer cylinder is charged to emergency pressure.
  applyLoadCompensation(st);

  // The video starts at the route's start frame, or at the chosen station's frame.
  const StationData start = r.stations.get(st.startStationIndex);
  st.videoFrame = st.startStationIndex >= 1 ? start.Start : r.startPosition;
  st.movieMode = 0;

  if (r.stations.valid(st.startStationIndex) && start.trntype == StationKind::Stop) {
    st.doorsNotClosed = 1;  // the run starts at the platform with the doors open
    st.doorsOpen = 1;
    st.display.setLamp(PanelLamp::Door, false);  // so the door pilot lamp is dark
  }
  st.manualAnnounceIndex = st.startStationIndex + 1;
  st.frameAccum = 0;
  st.frameAccumRest = 0;
  if (v.brakeType == BrakeType::AutomaticAir) v.brakeNotchCount = 4;
  const int n = v.brakeNotchCount;
  st.powerHandle = 0;
  st.brakeHandle = -n;
  st.brakeNotch = -n;
  st.sapNotch = -n;
  st.speedKmh = 0;
  st.atsEmergency = st.ebDeviceEmergency = st.atsServiceMax = 0;
  st.atsAlarm = st.atsChime = 0;
  st.reverser = 1;
  st.bcTrailer = st.ebPressMax;
  st.mrPressure = v.compressorStop;
  st.compressorOn = 0;
  st.predictedSpeed = 0.0;
  st.signImageShown = st.signalImagePrev = st.signalCalloutNow = 999;
  st.signalShown.clear();

  st.text(kAdviceText).clear();
  st.text(kModeText) = v.engineType == EngineType::DieselRailcar ? set.textGears[1] : std::string();
  st.runEnded = 0;
  st.text(kDoorSideText) = r.oneMan >= 1 && r.oneMan2 == 1 ? set.textDoors[0] : std::string();

  st.signalSpeed = 999;
  st.tickCount = 0;
  st.tractionForce = 0.0;
  st.lineVoltageShown = 0.0;
  st.lineVoltage = 1500.0;
  st.remainingCm = 0;
  st.engineRow = 0;
  st.gearLever = 1;
  st.videoFrameCount =
      s.video().isOpen()
          ? saturateToInt32(static_cast<int64_t>(s.video().length()) * set.videoLengthFactor)
          : 0;
  st.speedUnitIndex = -1;
  st.movieMode = 0;
  st.movieDirection = 0;
  st.engineState = 1;
  st.atsOn = st.options.optAts == 1 ? 0 : 1;
  st.engineSwitchTicks = 0;
  st.powerMode = 0;
  st.display.setLamp(PanelLamp::Ele, false);

  st.text(kStationText) = "ただいま " + start.Name;
  st.text(kReverserText) = set.textForward;
  st.stationsPassed = st.startStationIndex;
  st.precedingTrainFrame = r.preTrainStartFrame;
  st.text(kBoardingText) =
      r.oneMan != 0 ? std::string() : std::to_string(v.carCount) + set.textCars;
  st.bodyPitch = 0.5;
  masconupdate(s.cab());

  if (v.brakeType != BrakeType::AutomaticAir && n < 3) {
    return LoadError{{kTooFewBrakePositions},
                     st.vehicleFolder + st.vehicleFileName,
                     0,
                     "",
                     "[Brake] gives " + std::to_string(n) +
                         " positions; an electric or straight-air brake needs at least 3"};
  }

  st.decodedFrame = 1;
  st.crossingShown = -1;
  st.doorSideSelect = 0;
  st.subMovieFrame = 0;
  st.positionCm = start.position;
  fillGradientHistory(st);
  st.stopTargetCm = start.position;

  for (int i = 0; i < r.stations.count(); ++i) {
    if (r.stations[i].position <= st.positionCm && r.stations.get(i + 1).position > st.positionCm &&
        r.stations.valid(i + 1)) {
      st.sectionMaxSpeed = r.stations[i].maxspeed;
      st.text(kMaxSpeedText) = "最高" + std::to_string(st.sectionMaxSpeed);
    }
  }
  st.patternSpeed = saturateToInt32(int64_t{st.sectionMaxSpeed} + 10);  // no pattern

  for (auto& c : r.speedChecks1) {
    if (c.checkCm < st.positionCm) c.done = true;
  }
  st.crossingQueue.fill(-1);
  clearRunFlags(st);

  using T = TrafficSignalRow;
  for (auto& t : r.trafficSignals) {
    t.f[26] = 1;  // current phase
    t.f[T::phaseBase(1) + 3] = t.f[T::phaseBase(1) + 1];
  }
  st.bcHistory.fill(240);

  const auto& o = st.options;
  setCheck(s.ui(), MenuItem::OFF1, o.optKanko);
  setCheck(s.ui(), MenuItem::D1, o.optInformation);
  setCheck(s.ui(), MenuItem::OFF2, o.optAts);
  setCheck(s.ui(), MenuItem::OFFV1, o.optTunnel);
  setCheck(s.ui(), MenuItem::OFFC1, o.optMoji);
  st.display.setLamp(PanelLamp::Ats1, st.atsOn == 1);
  return std::nullopt;
}

}  // namespace rv
