/*
 * Puts a loaded run into its start state: route positions first, then load compensation, then the
 * start values that placeTrain and the later steps read, then the placement at the start station
 * with the brake at emergency. Only after placement is the brake count checked, so a failing
 * vehicle still leaves a placed train. The section speed limit, the traffic signal phases, the
 * menu checks and the protection lamp follow.
 */
#include "run/environment.h"

#include <algorithm>

#include "data/route_reader.h"
#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "route/route_tick.h"
#include "run/place_train.h"
#include "run/session.h"

namespace rv {
namespace {

constexpr const char* kTooFewBrakePositions = "ブレーキの段数を3段以上に設定してください";

// 1 checks the item, 0 clears it, and any other value leaves the menu as it is.
void setCheck(UiPort& ui, MenuItem item, int option) {
  if (option == 1) ui.setMenuChecked(item, true);
  if (option == 0) ui.setMenuChecked(item, false);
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

  // An automatic air brake is always given 4 positions, so the count check below never rejects it.
  if (v.brakeType == BrakeType::AutomaticAir) v.brakeNotchCount = 4;
  const int n = v.brakeNotchCount;
  st.atsEmergency = st.ebDeviceEmergency = st.atsServiceMax = 0;
  st.atsAlarm = st.atsChime = 0;
  st.reverser = 1;
  st.bcTrailer = st.ebPressMax;
  st.mrPressure = v.compressorStop;
  st.compressorOn = 0;
  st.predictedSpeed = 0.0;

  st.text(kAdviceText).clear();
  st.text(kModeText) = v.engineType == EngineType::DieselRailcar ? set.textGears[1] : std::string();
  st.text(kDoorSideText) = r.oneMan >= 1 && r.oneMan2 == 1 ? set.textDoors[0] : std::string();

  st.tickCount = 0;
  st.tractionForce = 0.0;
  st.lineVoltageShown = 0.0;
  st.lineVoltage = 1500.0;
  st.engineRow = 0;
  st.gearLever = 1;
  // The video's length scaled by the settings' factor, saturated to the int32 range; 0 without an
  // open video.
  st.videoFrameCount =
      s.video().isOpen()
          ? saturateToInt32(static_cast<int64_t>(s.video().length()) * set.videoLengthFactor)
          : 0;
  st.engineState = EngineState::Running;
  // An optAts of 1 turns protection off; any other value turns it on.
  st.atsOn = st.options.optAts == 1 ? 0 : 1;
  st.engineSwitchTicks = 0;
  st.powerMode = 0;
  st.display.setLamp(PanelLamp::Ele, false);
  st.text(kReverserText) = set.textForward;
  st.text(kBoardingText) =
      r.oneMan != 0 ? std::string() : std::to_string(v.carCount) + set.textCars;
  st.bodyPitch = 0.5;
  st.doorSideSelect = 0;

  // The train at its start: the route's start frame or the chosen station's, standing with the
  // brake at emergency, the doors open at a platform.
  const StationData start = r.stations.get(st.startStationIndex);
  Placement p;
  p.kind = Placement::Kind::Start;
  // Station index 0 starts at the route's start frame; any later station starts at its own start
  // frame.
  p.frame = st.startStationIndex >= 1 ? start.Start : r.startPosition;
  p.positionCm = start.position;
  // The most negative handle position, e.g. -4 for a 4-position brake: emergency at the start.
  p.brakeHandle = -n;
  // Doors open only for a valid start station whose kind is Stop.
  p.doorsOpen = r.stations.valid(st.startStationIndex) && start.trntype == StationKind::Stop;
  p.stopTargetCm = start.position;
  p.precedingTrainFrame = r.preTrainStartFrame;
  p.manualAnnounceIndex = st.startStationIndex + 1;
  p.stationsPassed = st.startStationIndex;
  p.stationText = std::string("ただいま ").append(start.Name);
  placeTrain(s, p);

  // Checked after placeTrain, so the state is already placed when this error is returned.
  if (v.brakeType != BrakeType::AutomaticAir && n < 3) {
    return LoadError{{kTooFewBrakePositions},
                     st.vehicleFolder + st.vehicleFileName,
                     0,
                     "",
                     "[Brake] gives " + std::to_string(n) +
                         " positions; an electric or straight-air brake needs at least 3"};
  }

  // Finds the station section that holds the train and takes its limit; a section counts only if
  // the next station is valid, and the last match wins. Example: stations at 0, 50000 and 120000
  // cm with the train at 60000 cm give section 1.
  for (int i = 0; i < r.stations.count(); ++i) {
    if (r.stations[i].position <= st.positionCm && r.stations.get(i + 1).position > st.positionCm &&
        r.stations.valid(i + 1)) {
      st.sectionMaxSpeed = r.stations[i].maxspeed;
      st.text(kMaxSpeedText) = "最高" + std::to_string(st.sectionMaxSpeed);
    }
  }
  // Set 10 above the section limit, e.g. 100 gives 110; saturated so that a limit near the int32
  // maximum cannot overflow.
  st.patternSpeed = saturateToInt32(int64_t{st.sectionMaxSpeed} + 10);  // no pattern

  using T = TrafficSignalRow;
  for (auto& t : r.trafficSignals) {
    t.f[26] = 1;  // current phase
    t.f[T::phaseBase(1) + 3] = t.f[T::phaseBase(1) + 1];
  }
  st.bcHistory.fill(240);

  const auto& o = st.options;
  setCheck(s.ui(), MenuItem::CalloutsOff, o.optCallouts);
  setCheck(s.ui(), MenuItem::AdviceOff, o.optInformation);
  setCheck(s.ui(), MenuItem::StopLinesOff, o.optAts);
  setCheck(s.ui(), MenuItem::EffectsOff, o.optTunnel);
  setCheck(s.ui(), MenuItem::TextMode, o.optMoji);
  // Lit exactly when protection was turned on above.
  st.display.setLamp(PanelLamp::Ats1, st.atsOn == 1);
  return std::nullopt;
}

}  // namespace rv
