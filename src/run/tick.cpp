// The 100 ms tick: everything that depends on the state the dynamics left, in a fixed order.
#include <cmath>
#include <cstdio>
#include <exception>

#include "controls/game_controller.h"
#include "dynamics/brakes.h"
#include "dynamics/engine.h"
#include "route/route_tick.h"
#include "platform/text_file.h"
#include "run/aux_windows.h"
#include "run/session.h"
#include "run/video_frames.h"
#include "sound/channels.h"
#include "sound/sound_tick.h"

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

bool serviceBrakeApplied(const DrivingState& st) {
  return -st.veh.brakeNotchCount < st.brakeNotch && st.brakeNotch < 0;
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
  step(41);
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

bool DrivingSession::runTickSteps() {
  step(1);
  updateAtsWarningSound();
  step(2);
  updateSectionMaxSpeed();
  step(3);
  resetPrecedingTrainAtEnd();
  step(4);
  ++st.tickCount;
  step(5);
  updateSpeedTexts();
  step(6);
  updateBrakeSqueak(*this);
  step(7);
  detectDoorsClosed();
  step(8);
  updatePanelLamps();
  step(9);
  blinkLimitSign();
  step(10);
  timecalc(st.clockTicks);
  step(11);
  updateBrakeSounds(*this);
  step(12);
  smoothGauges();
  step(13);
  updateCompressor(*this);
  step(14);
  updateLinesideSounds(*this);
  step(15);
  updateGradientAverage(*this);
  step(16);
  updateSlopeUnderHead(*this);
  step(17);
  updateSignals(*this);
  step(18);
  updateTrafficSignals(*this);
  step(19);
  updateTrainProtection(*this);
  step(20);
  updateUpcomingLimits(*this);
  step(21);
  updateSpeedChecks(*this);
  step(22);
  if (!updateStations(*this)) return false;
  step(23);
  updateVigilanceDevice(*this);
  step(24);
  updateStopApproachAlarm(*this);
  step(25);
  updateLinesideObjects(*this);
  step(26);
  updateRunningSounds(*this);
  if (st.doorsNotClosed == 1 && st.doorsOpen == 0) {
    ++st.doorClosingTicks;
  } else if (st.doorsNotClosed == 0 && st.doorsOpen == 0) {
    st.doorClosingTicks = 0;
  }
  step(27);
  if (!updateMovieSwitches(*this)) return false;
  step(28);
  updateGearbox(*this);
  step(29);
  updateSimpleCabColours(*this);
  ui().setSimpleCabStatus(st.doorsOpen == 1               ? "ドアが開いています"
                          : st.doorsNotClosed == 1 ? "ドアを閉めています"
                                                   : "");
  step(30);
  updateGuidanceTexts(*this);
  step(31);
  updateOtherLamps();
  step(32);
  updateTunnel(*this);
  step(33);
  updateDoorSideLamps(*this);
  playNotchStepSound(*this);
  step(34);
  updateCaption();
  step(35);
  updateValueDisplay(*this);
  step(36);
  updateStopRequestLamp();
  step(37);
  closeDoorsWhenMoving();
  step(38);
  applyAdvice();
  step(39);
  if (controllerSelected) USBScan(*this);
  kanko_queue_play(*this);
  step(40);
  clearValueDisplayGrid(*this);
  return true;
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
  const bool lampDark = scene.sprite(st.sprites.lampDoor)
                            ? !scene.visible(st.sprites.lampDoor)
                            : st.doorsNotClosed == 1;
  if (st.doorsOpen == 0 && mixer().status(open) == 0 && mixer().status(close) == 0 && lampDark) {
    scene.setVisible(st.sprites.lampDoor, true);
    st.doorsNotClosed = 0;
    startSound(mixer(), vehicleChannel(st, st.veh.soundDepSign));
    ++st.stationsPassed;
    queueCallout(*this, 19);
    raiseStationCalloutEvent(*this, 3);
  }
}

void DrivingSession::updatePanelLamps() {
  auto& sp = st.sprites;
  scene.setVisible(sp.lampPower, st.driveState == 2);
  scene.setVisible(sp.lampGen, st.driveState == 1);
  if (st.veh.doorLock == 0 || (st.veh.doorLock == 1 && st.doorsNotClosed == 0)) {
    scene.setVisible(sp.lampEle, st.powerNotch >= 1 ||
                                     (serviceBrakeApplied(st) && st.elecBrakeCurrent > 0));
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
  updateBrakeCommandGauge(*this);
}

void DrivingSession::updateOtherLamps() {
  auto& sp = st.sprites;
  scene.setVisible(sp.other(6), true);
  if (RoundHalfAway(st.speedKmh) == 0 && st.bcTrailer < 200) {
    scene.setVisible(sp.other(7), blinkVisibility(st.tickCount, scene.visible(sp.other(7))));
  } else {
    scene.setVisible(sp.other(7), false);
  }
  scene.setVisible(sp.other(5), st.veh.atsType == 1);
  engineStallCheck(*this);
  scene.setVisible(sp.other(3),
                   st.engineState == 1 || st.engineState == -1 || st.engineState == -2);
  engineStartStop(*this);
  updateRollBackProtection(*this);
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
    Door_operate(*this);
  }
}

void DrivingSession::applyAdvice() {
  std::string code = composeAdvice(*this);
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
  u.setLabelText(0, t[kReverserText]);
  u.setLabelText(1, t[kPowerText]);
  u.setLabelText(2, t[kBrakeText]);
  u.setLabelText(3, t[kModeText]);
  u.setLabelText(4, t[kStationText]);
  u.setLabelText(6, st.route.oneMan != 0 && st.route.oneMan2 == 1 ? t[kDoorSideText] : "");
  u.setLabelText(7, t[kClockText]);
  u.setLabelText(8, t[kTrafficSignalText]);
  bool boarding = st.route.oneMan == 0 || (st.route.oneMan >= 1 && !t[kBoardingText].empty());
  u.setLabelText(9, boarding ? t[kBoardingText] : t[kTrafficWaitText]);
  u.setLabelText(10, t[kGuidanceText]);
  u.setLabelText(11, t[kSpeedText]);
  u.setLabelText(12, t[kRemainingText]);
  u.setLabelText(13, t[kFromStationText]);
  u.setLabelText(14, t[kToStationText]);
  u.setLabelText(15, t[kMaxSpeedText] + " km/h");
}

}  // namespace rv
