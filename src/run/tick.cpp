// The 100 ms tick: everything that depends on the state the dynamics left, in a fixed order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "controls/game_controller.h"
#include "dynamics/brakes.h"
#include "dynamics/engine.h"
#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/session.h"
#include "sound/sound_tick.h"
#include "state/channels.h"
#include "view/aux_windows.h"
#include "view/video_frames.h"

namespace rv {

namespace {

constexpr const char* kAppTitle = "鉄道運転シミュレータ";

std::string format1(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() == 1 ? "0" + s : s;
}

}  // namespace

void DrivingSession::Timer1Timer() {
  // A failing step shows one message box; no tick runs while it is open.
  if (tickErrorBoxOpen_) return;
  bool completed = false;
  try {
    if (!runTickSteps()) return;  // an early end skips the label update
    completed = true;
  } catch (const std::exception& e) {
    reportTickError(e.what());
  } catch (...) {
    reportTickError("不明なエラーが発生しました");
  }
  if (completed) lastTickError_.clear();
  step(static_cast<int>(tickSteps().size()) + 1);
  updateLabels();
}

void DrivingSession::reportTickError(const std::string& message) {
  // The same failure repeated tick after tick is reported once.
  if (message == lastTickError_) return;
  lastTickError_ = message;
  tickErrorBoxOpen_ = true;
  try {
    ui().showMessage(message);
  } catch (...) {
  }
  tickErrorBoxOpen_ = false;
}

const std::vector<TickStep>& DrivingSession::tickSteps() {
  using S = DrivingSession;
  // Every step is built; a step that is not would be marked TickStep::Partly or NotBuilt with what
  // is missing, which the README then lists.
  constexpr auto kBuilt = TickStep::Built;
  // Steps return false when the tick must end at once (its labels are not updated then).
  static const std::vector<TickStep> steps = {
      {"ATS warning sound", kBuilt, "", [](S& s) { return s.updateAtsWarningSound(), true; }},
      {"section maximum speed", kBuilt, "", [](S& s) { return s.updateSectionMaxSpeed(), true; }},
      {"preceding train reset", kBuilt, "",
       [](S& s) { return s.resetPrecedingTrainAtEnd(), true; }},
      {"tick count", kBuilt, "", [](S& s) { return ++s.st.tickCount, true; }},
      {"speed and remaining-distance texts", kBuilt, "",
       [](S& s) { return s.updateSpeedTexts(), true; }},
      {"brake squeak sound", kBuilt, "", [](S& s) { return updateBrakeSqueak(s.cab()), true; }},
      {"doors closed", kBuilt, "", [](S& s) { return s.detectDoorsClosed(), true; }},
      {"panel lamps", kBuilt, "", [](S& s) { return s.updatePanelLamps(), true; }},
      {"speed-limit sign blinking", kBuilt, "", [](S& s) { return s.blinkLimitSign(), true; }},
      {"clock", kBuilt, "", [](S& s) { return s.timecalc(s.st.clockTicks), true; }},
      {"brake sounds", kBuilt, "", [](S& s) { return updateBrakeSounds(s.cab()), true; }},
      {"gauge smoothing", kBuilt, "", [](S& s) { return s.smoothGauges(), true; }},
      {"compressor", kBuilt, "", [](S& s) { return updateCompressor(s.cab()), true; }},
      {"lineside sounds", kBuilt, "", [](S& s) { return updateLinesideSounds(s.cab()), true; }},
      {"gradient averaging", kBuilt, "", [](S& s) { return updateGradientAverage(s.cab()), true; }},
      {"gradient under the head", kBuilt, "",
       [](S& s) { return updateSlopeUnderHead(s.cab()), true; }},
      {"signals", kBuilt, "", [](S& s) { return updateSignals(s.cab()), true; }},
      {"road traffic signals", kBuilt, "",
       [](S& s) { return updateTrafficSignals(s.cab()), true; }},
      {"train protection", kBuilt, "", [](S& s) { return updateTrainProtection(s.cab()), true; }},
      {"upcoming speed limits", kBuilt, "",
       [](S& s) { return updateUpcomingLimits(s.cab()), true; }},
      {"speed checks", kBuilt, "", [](S& s) { return updateSpeedChecks(s.cab()), true; }},
      {"stations", kBuilt, "", [](S& s) { return updateStations(s.cab(), s.random()); }},
      {"vigilance device", kBuilt, "", [](S& s) { return updateVigilanceDevice(s.cab()), true; }},
      {"stop approach alarm", kBuilt, "",
       [](S& s) { return updateStopApproachAlarm(s.cab()), true; }},
      {"animations, signs, timed events, crossings", kBuilt, "",
       [](S& s) { return updateLinesideObjects(s.cab()), true; }},
      {"running sounds and door-closing counter", kBuilt, "",
       [](S& s) {
         updateRunningSounds(s.cab());
         s.countDoorClosingTicks();
         return true;
       }},
      {"video switches", kBuilt, "", [](S& s) { return updateMovieSwitches(s.playback()); }},
      {"automatic gearbox", kBuilt, "", [](S& s) { return updateGearbox(s.cab()), true; }},
      {"simplified control window", kBuilt, "", [](S& s) { return s.updateSimpleCab(), true; }},
      {"guidance texts", kBuilt, "", [](S& s) { return updateGuidanceTexts(s.cab()), true; }},
      {"other lamps, engine, roll-back protection", kBuilt, "",
       [](S& s) { return s.updateOtherLamps(), true; }},
      {"tunnels", kBuilt, "", [](S& s) { return updateTunnel(s.cab()), true; }},
      {"door side lamps and notch step sound", kBuilt, "",
       [](S& s) {
         updateDoorSideLamps(s.cab());
         playNotchStepSound(s.cab());
         return true;
       }},
      {"window caption", kBuilt, "", [](S& s) { return s.updateCaption(), true; }},
      {"value display", kBuilt, "", [](S& s) { return s.updateValueDisplay(), true; }},
      {"stop request lamp", kBuilt, "", [](S& s) { return s.updateStopRequestLamp(), true; }},
      {"automatic door closing and the end of the line", kBuilt, "",
       [](S& s) { return s.closeDoorsWhenMoving(), true; }},
      {"advice", kBuilt, "", [](S& s) { return s.applyAdvice(), true; }},
      {"run report and overrun", kBuilt, "",
       [](S& s) {
         updateRunReport(s.st);
         s.offerOverrun();
         return true;
       }},
      {"game controller and call-out queue", kBuilt, "",
       [](S& s) {
         if (s.controllerSelected()) USBScan(s);
         s.playCallouts();
         return true;
       }},
      {"value display grid", kBuilt, "", [](S& s) { return s.updateValueGrids(), true; }},
  };
  return steps;
}

bool DrivingSession::runTickSteps() {
  const auto& steps = tickSteps();
  for (size_t i = 0; i < steps.size(); ++i) {
    step(static_cast<int>(i) + 1);
    if (!steps[i].run(*this)) return false;
  }
  return true;
}

void DrivingSession::countDoorClosingTicks() {
  if (st.doorsNotClosed == 1 && st.doorsOpen == 0) {
    ++st.doorClosingTicks;
  } else if (st.doorsNotClosed == 0 && st.doorsOpen == 0) {
    st.doorClosingTicks = 0;
  }
}

void DrivingSession::playCallouts() {
  if (auto error = kanko_queue_play(cab())) {
    ui().showMessage("喚呼の再生エラー");
    ui().showMessage(*error);
  }
}

void DrivingSession::updateSimpleCab() {
  // Whether the window is shown or not.
  const SimpleCabColours colours = simpleCabColours(st);
  if (showSimpleCab) showSimpleCab(colours);
  ui().setSimpleCabStatus(colours.status);
}

void DrivingSession::updateValueDisplay() {
  // The log lines go to the list whether the window is shown or not.
  if (appendLogLine) {
    const auto& log = st.protectionLog;
    const int64_t fresh =
        std::min<int64_t>(st.protectionLogTotal - logLinesShown_, static_cast<int64_t>(log.size()));
    for (int64_t i = static_cast<int64_t>(log.size()) - std::max<int64_t>(fresh, 0);
         i < static_cast<int64_t>(log.size()); ++i) {
      appendLogLine(log[i].text);
    }
  }
  logLinesShown_ = st.protectionLogTotal;
  if (valueDisplayShown && valueDisplayShown() && showValues) {
    // A hardware decoder that failed on the first pictures has given way to software since the
    // video opened.
    st.videoDecoder = decoderText(video().decoderInfo());
    showValues(composeValueDisplay(st));
  }
}

void DrivingSession::updateValueGrids() {
  if (valueDisplayShown && valueDisplayShown() && showValueGrids) {
    showValueGrids(composeValueGrids(st, mixer()));
  }
}

void DrivingSession::updateAtsWarningSound() {
  int ch = vehicleChannel(st, st.veh.soundAtsWarn);
  if (st.atsOn == 0 && st.options.optAts == 0 && st.powerHandle >= 2) {
    if (mixer().status(ch) == 0) mixer().loopPlay(ch);
  } else if (mixer().status(ch) != 0) {
    mixer().stop(ch);
  }
}

void DrivingSession::updateSectionMaxSpeed() {
  const auto& stations = st.route.stations;
  for (int i = 0; i + 1 < stations.count(); ++i) {
    if (stations[i].position <= st.positionCm && st.positionCm < stations[i + 1].position) {
      st.sectionMaxSpeed = stations[i].maxspeed;
      st.text(kMaxSpeedText) = "最高" + std::to_string(st.sectionMaxSpeed);
    }
  }
}

void DrivingSession::resetPrecedingTrainAtEnd() {
  if (st.precedingTrainFrame > st.route.preTrainEndFrame) st.precedingTrainFrame = 0;
}

void DrivingSession::updateSpeedTexts() {
  st.text(kSpeedText) = format1("%5.1f", st.speedKmh) + " km/h";
  double r = std::fabs(st.remainingCm);
  const char* fmt = r > 1000 ? "%5.0f" : r <= 500 ? "%5.2f" : "%5.1f";
  st.text(kRemainingText) = format1(fmt, st.remainingCm / 100.0) + " m";
}

void DrivingSession::detectDoorsClosed() {
  int open = vehicleChannel(st, st.veh.soundDoorOpen);
  int close = vehicleChannel(st, st.veh.soundDoorClose);
  // The door pilot lamp is dark exactly while the doors are not closed. A vehicle without the
  // lamp reads as dark on the same terms, so that its closing completes too (and only once).
  const bool lampDark = scene.sprite(st.sprites.lampDoor) ? !scene.visible(st.sprites.lampDoor)
                                                          : st.doorsNotClosed == 1;
  if (st.doorsOpen == 0 && mixer().status(open) == 0 && mixer().status(close) == 0 && lampDark) {
    scene.setVisible(st.sprites.lampDoor, true);
    st.doorsNotClosed = 0;
    startSound(mixer(), vehicleChannel(st, st.veh.soundDepSign));
    ++st.stationsPassed;
    callouts().queueClip(19);
    callouts().stationEvent(3);
  }
}

void DrivingSession::updatePanelLamps() {
  auto& sp = st.sprites;
  scene.setVisible(sp.lampPower, st.driveState == 2);
  scene.setVisible(sp.lampGen, st.driveState == 1);
  if (doorsAllowTraction(st)) {
    scene.setVisible(sp.lampEle,
                     st.powerNotch >= 1 || (serviceBrakeApplied(st) && st.elecBrakeCurrent > 0));
  }
  // The resistor-step lamp: the current row is neither the first nor the last, and its current
  // differs from the next row's.
  const auto& rows = st.veh.currentCurveP;
  bool fin = false;
  if (st.currentPRow > 0 && st.currentPRow < rows.count() - 1) {
    fin = rows[st.currentPRow].coeffK != rows[st.currentPRow + 1].coeffK;
  }
  scene.setVisible(sp.lampFin, fin);
  scene.setVisible(sp.lampAir, serviceBrakeApplied(st));
  scene.setVisible(sp.lampConst, st.constSpeedActive == 1);
}

void DrivingSession::blinkLimitSign() {
  if (st.limitSignBlink != 1) return;
  int id = st.sprites.limit;
  scene.setVisible(id, blinkVisibility(st.tickCount, scene.visible(id)));
}

void DrivingSession::timecalc(int32_t clockTicks) {
  int h = clockTicks / 108000;
  int s = clockTicks / 30 - 3600 * h;
  int m = s / 60;
  int seconds = s - 60 * m;
  if (seconds == st.lastClockSeconds) return;
  st.lastClockSeconds = seconds;
  st.text(kClockText) = twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(seconds);
  const auto& g = st.veh.clockGeometry;
  if (g[0] > 0 && g[1] > 0) {
    const int r = g[2];
    auto end = [](double degrees, double length, int& x, int& y) {
      double t = degrees * M_PI / 180.0;
      x = saturateToInt32(25 + int64_t{Round(std::sin(t) * length)});
      y = saturateToInt32(25 - int64_t{Round(std::cos(t) * length)});
    };
    auto& hands = st.clockHands;
    end(m * 0.5 + h * 30, RoundHalfAway(0.6 * r), hands.hourX, hands.hourY);
    end(seconds * 0.1 + m * 6, r, hands.minuteX, hands.minuteY);
    end(seconds * 6, r, hands.secondX, hands.secondY);
    ++hands.version;
  }
}

void DrivingSession::smoothGauges() {
  if (st.lineVoltageShown != st.lineVoltage) {
    if (st.lineVoltageShown > st.lineVoltage) st.lineVoltageShown -= 250;
    if (st.lineVoltageShown < st.lineVoltage) st.lineVoltageShown += 250;
  }
  updateBrakeCommandGauge(st);
}

void DrivingSession::updateOtherLamps() {
  auto& sp = st.sprites;
  scene.setVisible(sp.other(6), true);
  if (RoundHalfAway(st.speedKmh) == 0 && st.bcTrailer < 200) {
    scene.setVisible(sp.other(7), blinkVisibility(st.tickCount, scene.visible(sp.other(7))));
  } else {
    scene.setVisible(sp.other(7), false);
  }
  scene.setVisible(sp.other(5), st.veh.atsType == AtsType::Pattern);
  engineStallCheck(cab());
  scene.setVisible(sp.other(3),
                   st.engineState == 1 || st.engineState == -1 || st.engineState == -2);
  engineStartStop(cab());
  updateRollBackProtection(cab());
}

void DrivingSession::updateCaption() {
  if (ui().caption() == kAppTitle) ui().setCaption(boundedText(st.route.lineName, 100));
}

void DrivingSession::updateStopRequestLamp() {
  if (st.manualAnnounceIndex >= 1 && st.stopRequestPending == 1) {
    int wait = 3 * st.route.stations.get(st.manualAnnounceIndex - 1).time;
    if (st.clockTicks > static_cast<int64_t>(st.stopRequestTicks) + wait) {
      scene.setVisible(st.sprites.other(4), true);
      st.stopRequestPending = 0;
    }
  }
}

void DrivingSession::closeDoorsWhenMoving() {
  if (std::fabs(st.speedKmh) > 5 && st.doorsOpen == 1 && st.doorsNotClosed == 1) {
    Door_operate(cab());
  }
  // At an end of the line: the emergency brake holds the train, and the driver is told once.
  if (st.lineEndReached == 1 && st.lineEndReported == 0) {
    st.lineEndReported = 1;
    emergencyBrake(cab(), st.veh.handleType == HandleType::OneHandle);
    ui().showMessage("線路の終端に達しました。非常ブレーキをかけました。");
  }
}

void DrivingSession::offerOverrun() {
  if (st.overrunStation < 0 || st.overrunOffered) return;
  st.overrunOffered = 1;
  const StationData* station = st.route.stations.at(st.overrunStation);
  ui().offerOverrunRetry(station ? station->Name : std::string());
}

void DrivingSession::applyAdvice() {
  std::string code = composeAdvice(cab());
  if (code == st.lastAdviceCode) return;
  st.lastAdviceCode = code;
  if (code.empty()) {
    st.text(kAdviceText).clear();
  } else if (code[0] == '0') {
    st.text(kAdviceText) = code.substr(1);
  } else if (code[0] == '1' || code[0] == '2') {
    int ch = eventChannel(st);
    if (mixer().load(ch, st.programFolder + code.substr(1))) {
      if (code[0] == '1') {
        mixer().play(ch);
      } else {
        mixer().loopPlay(ch);
      }
    }
  }
  st.decodedFrame = st.videoFrame - 1;
}

void DrivingSession::updateLabels() {
  if (st.options.optMoji != 1) return;
  auto& t = st.statusTexts;
  UiPort& u = ui();
  u.setLabelText(Label::Reverser, t[kReverserText]);
  u.setLabelText(Label::Power, t[kPowerText]);
  u.setLabelText(Label::Brake, t[kBrakeText]);
  u.setLabelText(Label::Mode, t[kModeText]);
  u.setLabelText(Label::Station, t[kStationText]);
  u.setLabelText(Label::DoorSide,
                 st.route.oneMan != 0 && st.route.oneMan2 == 1 ? t[kDoorSideText] : "");
  u.setLabelText(Label::Clock, t[kClockText]);
  u.setLabelText(Label::TrafficSignal, t[kTrafficSignalText]);
  bool boarding = st.route.oneMan == 0 || (st.route.oneMan >= 1 && !t[kBoardingText].empty());
  u.setLabelText(Label::Boarding, boarding ? t[kBoardingText] : t[kTrafficWaitText]);
  u.setLabelText(Label::Guidance, t[kGuidanceText]);
  u.setLabelText(Label::Speed, t[kSpeedText]);
  u.setLabelText(Label::Remaining, t[kRemainingText]);
  u.setLabelText(Label::FromStation, t[kFromStationText]);
  u.setLabelText(Label::ToStation, t[kToStationText]);
  u.setLabelText(Label::MaxSpeed, t[kMaxSpeedText] + " km/h");
}

}  // namespace rv
