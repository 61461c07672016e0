// Driving advice: a short message that tells a beginner why the train is braked, what releases
// it, that the vigilance device is about to act, that the train is too fast for the signal or the
// coming stop, that the wrong door side was chosen, or that the engine stalled.
#include <algorithm>
#include <cmath>

#include "route/route_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

constexpr char kStallMessage[] =
    "0エンストしました。変速レバーを変速段に入れてエンジンを再始動してください。";
// The settings file has no text for the vigilance brake itself; without one the driver would
// not learn what releases it.
constexpr char kVigilanceBrakeMessage[] =
    "0EB装置の非常ブレーキです。ブレーキハンドルを非常位置にすると解除されます。";

}  // namespace

std::string composeAdvice(const AdviceInputs& in) {
  const DrivingState& st = in.st;
  const auto& labels = st.settings.infoLabels;
  const int r = Round(st.speedKmh);
  std::string code;
  auto say = [&](int k) { code = "0" + labels.get(k); };

  // 1. The wrong door side chosen at a one-man stop, or the message cleared there.
  for (int i = 0; i < st.route.stations.count(); ++i) {
    const StationData& station = st.route.stations[i];
    const bool arrived =
        static_cast<size_t>(i) < st.stationArrivedFlag.size() && st.stationArrivedFlag[i] != 0;
    if (station.trntype != StationKind::Stop || !arrived || st.doorsNotClosed != 0 || r >= 1 ||
        st.route.oneMan == 0) {
      continue;
    }
    if (station.person == 0 && st.doorSideSelect == 1) {
      say(8);
    } else if (station.person == 1 && st.doorSideSelect == 0) {
      say(9);
    } else {
      code = "0";
    }
  }
  // 2. Power while a side video plays.
  if (st.movieMode == MovieMode::SideStanding && st.powerHandle > 0) say(10);
  // 3. Power with the protection switched off.
  if (st.atsOn == 0 && st.options.optAts == 0 && st.powerHandle > 1) say(22);
  // 4. Standing just before the end of the video's stretch.
  if (const int* stop = st.route.movieStops.at(0)) {
    if (r == 0 && int64_t{*stop} - 200 < st.videoFrame && st.videoFrame <= *stop) say(23);
  }
  // 5. Protection.
  if (st.atsEmergency == 1) {
    if (st.atsAlarm == 1 && std::abs(r) > 0.5) {
      say(12);
    } else if (st.patternState >= PatternState::Brake) {
      say(12);
    } else if (r == 0) {
      say(13);
    }
  } else if (st.atsServiceMax == 1) {
    if (st.patternState >= PatternState::Brake) say(r != 0 ? 11 : 14);
  } else if (in.atsChimePlaying && r == 0) {
    say(25);
  } else if (st.atsAlarm == 1 && st.atsOn == 1 && st.veh.atsTime > 0) {
    say(15);
  } else if (st.ebDeviceTicks > 600) {
    say(16);
  } else if (st.holdPosition == 1) {
    say(21);
  } else {
    switch (st.signalShown.meaning().advice) {
      case SignalAdvice::Caution:
        if (r > 55) say(17);
        break;
      case SignalAdvice::Reduced:
        if (r > 75) say(18);
        break;
      case SignalAdvice::Restricting:
        if (r > 25) say(19);
        break;
      case SignalAdvice::None:
        break;
    }
    // Too fast for the coming stop: not within its last 250 m, where the stop boards lead.
    const double v = st.speedKmh;
    if (st.remainingCm / 100 - 125 < v / 5 * v / 3.6 && st.remainingCm > 25000) {
      code = (code.empty() ? "0" : code) + labels.get(20);
    }
  }
  // The vigilance brake, unless protection has said something.
  if (st.ebDeviceEmergency == 1 && (code.empty() || code == "0")) code = kVigilanceBrakeMessage;
  // 6. The engine stalled: this message replaces every other.
  if (st.powerHandle > 0 && st.engineState == EngineState::Stopped && std::abs(r) < 0.5)
    code = kStallMessage;
  return code;
}

std::string composeAdvice(Cab s) {
  const int chime = vehicleChannel(s.st, s.st.veh.soundAts2);
  return composeAdvice(AdviceInputs{s.st, s.st.sound.status(chime) != 0});
}

void applyAdvice(Cab s) {
  DrivingState& st = s.st;
  std::string code = composeAdvice(s);
  if (code == st.lastAdviceCode) return;
  st.lastAdviceCode = code;
  if (code.empty()) {
    st.text(kAdviceText).clear();
  } else if (code[0] == '0') {
    st.text(kAdviceText) = code.substr(1);
  } else if (code[0] == '1' || code[0] == '2') {
    st.sound.loadAndPlay(eventChannel(st), st.programFolder + code.substr(1), code[0] == '2');
  }
  st.decodedFrame = st.videoFrame - 1;
}

}  // namespace rv
