// The 100 ms tick: everything that depends on the state the dynamics left, in a fixed order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "controls/game_controller.h"
#include "dynamics/brakes.h"
#include "dynamics/engine.h"
#include "dynamics/gauges.h"
#include "dynamics/handles.h"
#include "dynamics/motion.h"
#include "dynamics/preceding_train.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/session.h"
#include "sound/sound_tick.h"
#include "state/channels.h"
#include "view/aux_window_contents.h"
#include "view/cab_presenter.h"
#include "view/video_frames.h"

namespace rv {

void DrivingSession::runTick() {
  // A failing step shows one message box; no tick runs while it is open.
  if (tickErrorBoxOpen_) return;
  auto guarded = [this](auto&& part) {
    try {
      part();
      return true;
    } catch (const std::exception& e) {
      reportTickError(e.what());
    } catch (...) {
      reportTickError("不明なエラーが発生しました");
    }
    return false;
  };
  bool endedEarly = false;
  bool completed = guarded([&] {
    refreshSounds();  // the steps read the channels as they are now
    endedEarly = !runTickSteps();
  });
  // What the steps asked for sounds before the tick's trace row and sound log are written (also
  // what the steps before a failing one asked for).
  completed = guarded([&] { presentAskedSounds(); }) && completed;
  if (endedEarly) return;  // an early end skips the label update
  if (completed) lastTickError_.clear();
  step(static_cast<int>(tickSteps().size()) + 1);
  presentLabels(st, ui());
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
      {"ATS warning sound", kBuilt, "", [](S& s) { return updateAtsWarningSound(s.st), true; }},
      {"section maximum speed", kBuilt, "", [](S& s) { return updateSectionMaxSpeed(s.st), true; }},
      {"preceding train reset", kBuilt, "",
       [](S& s) { return resetPrecedingTrainAtEnd(s.st), true; }},
      {"tick count", kBuilt, "", [](S& s) { return ++s.st.tickCount, true; }},
      {"speed and remaining-distance texts", kBuilt, "",
       [](S& s) { return updateSpeedTexts(s.st), true; }},
      {"brake squeak sound", kBuilt, "", [](S& s) { return updateBrakeSqueak(s.cab()), true; }},
      {"doors closed", kBuilt, "", [](S& s) { return detectDoorsClosed(s.cab()), true; }},
      {"panel lamps", kBuilt, "", [](S& s) { return updatePanelLamps(s.st), true; }},
      {"speed-limit sign blinking", kBuilt, "", [](S& s) { return blinkLimitSign(s.st), true; }},
      {"clock", kBuilt, "", [](S& s) { return showClock(s.st, s.st.clockTicks), true; }},
      {"brake sounds", kBuilt, "", [](S& s) { return updateBrakeSounds(s.cab()), true; }},
      {"gauge smoothing", kBuilt, "", [](S& s) { return smoothGauges(s.st), true; }},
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
         countDoorClosingTicks(s.st);
         return true;
       }},
      {"video switches", kBuilt, "", [](S& s) { return updateMovieSwitches(s.playback()); }},
      {"automatic gearbox", kBuilt, "", [](S& s) { return updateGearbox(s.cab()), true; }},
      {"simplified control window", kBuilt, "", [](S& s) { return s.updateSimpleCab(), true; }},
      {"guidance texts", kBuilt, "", [](S& s) { return updateGuidanceTexts(s.cab()), true; }},
      {"other lamps, engine, roll-back protection", kBuilt, "",
       [](S& s) { return updateOtherLamps(s.cab()), true; }},
      {"tunnels", kBuilt, "", [](S& s) { return updateTunnel(s.cab()), true; }},
      {"door side lamps and notch step sound", kBuilt, "",
       [](S& s) {
         updateDoorSideLamps(s.cab());
         playNotchStepSound(s.cab());
         return true;
       }},
      {"window caption", kBuilt, "", [](S& s) { return presentCaption(s.st, s.ui()), true; }},
      {"value display", kBuilt, "", [](S& s) { return s.updateValueDisplay(), true; }},
      {"stop request lamp", kBuilt, "", [](S& s) { return updateStopRequestLamp(s.st), true; }},
      {"automatic door closing and the end of the line", kBuilt, "",
       [](S& s) { return closeDoorsWhenMoving(s.cab(), s.ui()), true; }},
      {"advice", kBuilt, "", [](S& s) { return applyAdvice(s.cab()), true; }},
      {"run report and overrun", kBuilt, "",
       [](S& s) {
         updateRunReport(s.st);
         offerOverrun(s.st, s.ui());
         return true;
       }},
      {"game controller and call-out queue", kBuilt, "",
       [](S& s) {
         if (s.controllerSelected()) scanGameController(s);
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

void DrivingSession::playCallouts() {
  if (auto error = playCalloutQueue(cab())) {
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
    // What the mixer made of this tick's commands (a file that did not load) shows at once.
    presentSounds();
    showValueGrids(composeValueGrids(st));
  }
}

}  // namespace rv
