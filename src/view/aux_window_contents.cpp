/*
 * Turns one DrivingState into what the auxiliary windows show: the simplified controls' lamps and
 * status, the value display's caption and value pairs and its three bars, and the sound and signal
 * grids. Each function only reads the state and fills a fresh struct it returns.
 */
#include "view/aux_window_contents.h"

#include <cmath>
#include <cstdio>

#include "state/driving_state.h"

namespace rv {

namespace {

// printf's "%.*f" with the given number of decimals; num(3.14159, 2) gives "3.14", num(1500.4, 0)
// gives "1500".
std::string num(double v, int decimals = 1) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Takes int64_t so every integer field of the state can go through it.
std::string str(int64_t v) {
  return std::to_string(v);
}

// The preceding train's block: between two stations while it moves, or standing at one.
std::string precedingBlock(const DrivingState& st) {
  const auto& stations = st.route.stations;
  std::string text;
  // Each pair of neighbouring stations is tried; with fewer than two stations the text stays
  // empty. The bounds are inclusive, so a frame equal to a station's tail matches two pairs and
  // the later pair's text wins.
  for (int i = 0; i + 1 < stations.count(); ++i) {
    if (stations[i].tail <= st.precedingTrainFrame &&
        st.precedingTrainFrame <= stations[i + 1].tail) {
      if (st.precedingTrainSpeed >= 1) {
        text = "(" + stations[i].Name + "～" + stations[i + 1].Name + ")";
      } else {
        // Standing, the delay comes from the preceding-train entry of the earlier station, divided
        // by 30 and shown as seconds: 450 becomes "15秒遅延".
        const int delay = Round(st.route.precedingTrains.get(i).ptDelay / 30.0);
        text = "(" + stations[i].Name + "停車中 " + str(delay) + "秒遅延)";
      }
    }
  }
  return text;
}

}  // namespace

const char* aspectText(int aspect) {
  switch (aspect) {
    case 0:
      return "R";
    case 1:
      return "YY";
    case 2:
      return "Y";
    case 3:
      return "YG";
    case 4:
      return "G";
    default:
      return "?";
  }
}

SimpleCabColours simpleCabColours(const DrivingState& st) {
  SimpleCabColours c;
  // Green only when both handles stand at 0.
  c.neutralGreen = st.powerHandle == 0 && st.brakeHandle == 0;
  // The lamps fill from the first: power handle 3 lights the first three yellow lamps, brake
  // handle -2 the first two red ones.
  for (int n = 1; n <= 5; ++n) c.powerYellow[n - 1] = st.powerHandle >= n;
  for (int n = 1; n <= 8; ++n) c.brakeRed[n - 1] = st.brakeHandle <= -n;
  // Open doors take precedence over closing doors; the status is empty when neither flag is 1.
  c.status = st.doorsOpen == 1        ? "ドアが開いています"
             : st.doorsNotClosed == 1 ? "ドアを閉めています"
                                      : "";
  return c;
}

ValueDisplay composeValueDisplay(const DrivingState& st) {
  ValueDisplay d;
  // Rows appear in the order of these calls.
  auto add = [&](const char* caption, std::string value) {
    d.values.emplace_back(caption, std::move(value));
  };
  const auto& v = st.veh;
  add("速度", num(st.speedKmh) + " km/h");
  // Two lines: the net acceleration above the acceleration from traction.
  add("加速度", num(st.netAccel, 2) + " km/h/s\n" + num(st.tractionAccel, 2) + " km/h/s");
  add("目標減速度", num(st.commandedDecel, 2) + " km/h/s");
  add("勾配", num(st.gradientPermil, 1) + " Permil");
  add("車両", num(st.tractionForce, 0) + " N");
  add("抵抗", num(st.resistanceForce, 0) + " N");
  add("電流", str(st.ammeterShown) + " A");
  add("エンジン回転数", num(st.engineRpmShown, 0));
  add("ギア", "Gn " + str(st.engineRow) + " Gp " + str(st.gearLever));
  add("摩擦",
      num(st.adhesionCoeff, 3) + " / " + num(st.adhesionLimit, 0) + " " + st.slipText + " N");
  // The load of the station the train left; none before the first station.
  const int loaded = st.nextStation > 0 ? st.route.stations.get(st.nextStation - 1).percent : 0;
  add("乗車率", str(loaded) + "% " + num(st.loadedMass, 1) + "t");
  add("Movie", str(modeNumber(st.movieMode)));
  add("BP", num(st.bpPressure, 0) + " kPa");
  add("SAP ", num(st.sapPipePressure, 0) + " kPa");
  add("ER ", num(st.erPressure, 0) + " kPa");
  add("MR ", num(st.mrPressure, 0) + " kPa");
  add("AR", "0 kPa");
  add("BC圧(T車)", num(st.bcTrailer, 0) + "k");
  add("BC圧(M車)", num(st.bcMotor, 0) + "k");
  add("電制", num(st.elecBrakeCurrent, 0) + "A");
  add("FPS", str(st.stepsPerSecond));
  add("Sound", "Sound D:" + str(v.driveSoundCount()) + " L:" + str(st.route.routeSoundCount()) +
                   " M:" + str(v.motorSoundCount()) + " K:1");
  add("signal_now", "Signal now:" + str(st.signalShown.picture()) +
                        " now2:" + str(st.signalImagePrev) + " lim_now:" + str(st.signalSpeed));
  add("ノッチ状態", " " + str(st.powerNotch) + " B " + str(st.currentBRow) + " " +
                        str(st.brakeHandle) + " " + str(st.brakeNotch) + " " + str(st.sapNotch) +
                        " " + str(st.elecBrakeNotch));
  add("標識ID", str(st.signImageShown));
  add("Frame", str(st.videoFrame));
  add("Projected", num(st.filmSpeedKmh, 1) + "km/h");
  add("Frame_sub", str(st.subMovieFrame));
  add("映像デコーダ", st.videoDecoder);
  // Emergency takes precedence over service maximum; empty when neither is set.
  add("ブレーキ", st.atsEmergency ? "EB" : st.atsServiceMax ? "MAX" : "");
  // Centimetres shown as metres with one decimal: 12340 becomes "123.4 m".
  add("次駅", num(st.stopTargetCm / 100.0, 1) + " m " + str(st.currentStation));
  add("残距離", num(st.remainingCm, 0) + " cm");
  add("走行距離", num(st.positionCm / 100.0, 1) + " m");
  // The pattern's distance ahead is the difference of the two centimetre positions over 100,
  // passed through Round, followed by its speed and pattern.
  add("ATSP 距離/制限速度/パターン", str(Round((st.patternPosCm - st.positionCm) / 100.0)) + " / " +
                                         str(st.patternSpeed) + " / " + str(st.patternP));
  // The nearest limit and check ahead, as the upcoming-limits step left them.
  auto slot = [&](int first, int state) {
    for (int i = first; i < first + 3; ++i) {
      const LimitSlot& l = st.limitSlots[i];
      if (l.state == state) return str(Round(l.remainCm / 100.0)) + " / " + str(l.speed) + " / 0";
    }
    return std::string("0 / 0 / 0");
  };
  add("Limit 距離/制限速度/パターン", slot(0, LimitSlot::ActiveLimit));
  add("Check 距離/制限速度/パターン", slot(3, LimitSlot::ActiveCheck));
  add("先行列車", str(st.precedingTrainFrame) + "Frame\n" + precedingBlock(st));
  // std::lround rounds the bar values to the nearest integer, halves away from zero.
  d.barTrailer = static_cast<int>(std::lround(static_cast<double>(st.bcTrailer)));
  d.barMotor = static_cast<int>(std::lround(static_cast<double>(st.bcMotor)));
  d.barElecBrake = static_cast<int>(std::lround(st.elecBrakeCurrent));
  return d;
}

ValueDisplay composeValueGrids(const DrivingState& st) {
  ValueDisplay d;

  // Channels 0 to 99; one without a wave is skipped and keeps its default-constructed cell.
  for (int ch = 0; ch < 100; ++ch) {
    SoundCell& c = d.sounds[ch];
    c.hasWave = st.sound.hasWave(ch);
    if (!c.hasWave) continue;
    c.playing = (st.sound.status(ch) & SoundDesk::kPlaying) != 0;
    c.volume = st.sound.volume(ch);
  }

  // One column per signal of the route; the block the preceding train (●) or this train (○)
  // is in is marked.
  const auto& signals = st.route.signals;
  for (int i = 0; i < signals.count(); ++i) {
    d.signalIndex.push_back(str(i));
    // A signal with head kind 0 shows "-" instead of an aspect.
    std::string text = signals[i].headKind == 0 ? "-" : aspectText(signals[i].aspect);
    // Signal i's block runs from the previous signal's showTo up to, not including, its own, so
    // signal 0 is never marked. The preceding train is tested first: when both trains share a
    // block only ● shows. With showTo 100 and 250 and this train at frame 180, aspect 4 reads
    // "○G".
    if (i >= 1) {
      const int from = signals[i - 1].showTo, to = signals[i].showTo;
      if (from <= st.precedingTrainFrame && st.precedingTrainFrame < to) {
        text = "●" + text;
      } else if (from <= st.videoFrame && st.videoFrame < to) {
        text = "○" + text;
      }
    }
    d.signalAspect.push_back(text);
  }
  return d;
}

}  // namespace rv
