#include "run/saved_states.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "data/text_reader.h"
#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "route/run_report.h"
#include "run/session.h"
#include "run/station_move.h"

namespace rv {

namespace {

constexpr const char* kNoData = "No Data";
constexpr const char* kSaved = "運転状態を保存しました";
constexpr const char* kNotSaved = "運転状態が保存されていません";
constexpr const char* kOtherRoute = "運転状態を保存したダイヤではありません";

std::string slotName(int slot) {
  return "Save" + std::to_string(slot);
}

std::string readSlot(KeyValueStore& store, const std::string& name) {
  return store.readText(kOptionsKey, name).value_or("");
}

std::optional<int32_t> wholeNumber(const std::string& text) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return v;
}

std::optional<double> decimalNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > 2e9) {
    return std::nullopt;
  }
  return v;
}

// The saved state's fields, converted.
struct SavedState {
  std::string route;
  int32_t station = 0, frame = 0, clock = 0, precedingFrame = 0;
  double speed = 0, position = 0;
};

std::optional<SavedState> parseSavedState(const std::string& line, std::string& bad) {
  SavedState s;
  s.route = csvField(line, 1);
  auto station = wholeNumber(csvField(line, 2));
  auto speed = decimalNumber(csvField(line, 3));
  auto frame = wholeNumber(csvField(line, 4));
  auto clock = wholeNumber(csvField(line, 5));
  auto position = decimalNumber(csvField(line, 6));
  auto preceding = wholeNumber(csvField(line, 7));
  for (int k : {2, 3, 4, 5, 6, 7}) {
    const bool ok = k == 2   ? station.has_value()
                    : k == 3 ? speed.has_value()
                    : k == 4 ? frame.has_value()
                    : k == 5 ? clock.has_value()
                    : k == 6 ? position.has_value()
                             : preceding.has_value();
    if (!ok) {
      bad = boundedText(csvField(line, k), 40);
      return std::nullopt;
    }
  }
  s.station = *station;
  s.speed = *speed;
  s.frame = *frame;
  s.clock = *clock;
  s.position = *position;
  s.precedingFrame = *preceding;
  return s;
}

// The last frame the route's speed profile covers (0 without one).
int32_t lastRouteFrame(const DrivingState& st) {
  int32_t last = 0;
  for (const auto& u : st.route.speedUnits) last = std::max(last, u.toFrame);
  return last;
}

}  // namespace

SlotMenu Saveloadclick(KeyValueStore& store) {
  SlotMenu menu;
  for (int i = 0; i < kSaveSlots; ++i) {
    const std::string name = slotName(i + 1);
    const std::string line = readSlot(store, name);
    std::string title = readSlot(store, name + "Title");
    if (title.empty() && !line.empty()) title = csvField(line, 1);
    const bool stored = !line.empty();
    menu.loadEnabled[i] = stored;
    menu.loadCaption[i] = stored ? boundedText(title, 100) : kNoData;
    menu.saveCaption[i] = menu.loadCaption[i];
  }
  return menu;
}

std::string savedStateTitle(const DrivingState& st) {
  const auto& stations = st.route.stations;
  const int n = stations.count();
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    if (stations[i].position <= st.positionCm &&
        (last || st.positionCm < stations[i + 1].position)) {
      return st.route.lineName2 + "（" + stations[i].Name + "～" +
             (last ? std::string() : stations[i + 1].Name) + "）";
    }
  }
  return "";
}

std::string savedStateLine(const DrivingState& st) {
  return st.routeFileName + "," + std::to_string(st.currentStation) + "," +
         std::to_string(Round(st.speedKmh)) + "," + std::to_string(st.videoFrame) + "," +
         std::to_string(st.clockTicks) + "," + std::to_string(Round(st.positionCm)) + "," +
         std::to_string(st.precedingTrainFrame);
}

void S2Click(DrivingSession& s, int slot) {
  if (slot < 1 || slot > kSaveSlots) return;
  const std::string name = slotName(slot);
  const bool written = s.store().write(
      kOptionsKey, {{name, savedStateLine(s.st)}, {name + "Title", savedStateTitle(s.st)}});
  if (written) expectJumps(s);
  // A failed write is said so, never reported as saved.
  s.ui().showMessage(written ? std::string(kSaved)
                             : "運転状態を保存できませんでした: " + s.store().lastWriteError());
}

void expectJumps(DrivingSession& s) {
  const DrivingState& st = s.st;
  std::vector<int> frames{st.videoFrame};
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    std::string bad;
    const std::optional<SavedState> saved =
        parseSavedState(readSlot(s.store(), slotName(slot)), bad);
    if (saved && saved->route == st.routeFileName) frames.push_back(saved->frame);
  }
  for (const MoveMenuItem& item : moveMenuStations(st)) {
    if (const StationData* station = st.route.stations.at(item.station)) {
      frames.push_back(station->Start);
    }
  }
  s.video().expectFrames(frames);
}

void L1Click(DrivingSession& s, int slot) {
  if (slot < 1 || slot > kSaveSlots) return;
  DrivingState& st = s.st;
  auto& r = st.route;
  const std::string line = readSlot(s.store(), slotName(slot));
  if (line.empty()) {
    s.ui().showMessage(kNotSaved);
    return;
  }
  std::string bad;
  const std::optional<SavedState> saved = parseSavedState(line, bad);
  if (!saved) {
    s.ui().showMessage("保存された運転状態を読めません: \"" + bad + "\" は数値ではありません");
    return;
  }
  if (saved->route != st.routeFileName) {
    s.ui().showMessage(kOtherRoute);
    return;
  }
  // A state edited by hand or written for another version of the route may point outside it.
  const int32_t lastFrame = lastRouteFrame(st);
  if (!r.stations.valid(saved->station) || saved->frame < 0 ||
      (lastFrame > 0 && saved->frame > lastFrame)) {
    s.ui().showMessage("保存された運転状態はこの路線の範囲外です（駅 " +
                       std::to_string(saved->station) + "、フレーム " +
                       std::to_string(saved->frame) + "）");
    return;
  }

  int stopsBefore = 0;
  for (int i = 0; i < saved->station; ++i) {
    if (r.stations[i].trntype == StationKind::Stop) ++stopsBefore;
  }
  moving::backToRouteVideo(s);
  s.ui().setCaption(boundedText(r.lineName, 100));
  st.speedKmh = saved->speed;
  moving::clearStationFlags(st);
  moving::silenceChannels(s);
  for (auto& w : r.switches) w.played = false;

  st.doorsNotClosed = 0;
  st.doorsOpen = 0;
  s.scene.setVisible(st.sprites.lampDoor, true);
  st.videoFrame = saved->frame;
  st.decodedFrame = st.videoFrame - 1;
  st.clockTicks = saved->clock;
  st.precedingTrainFrame = saved->precedingFrame;
  st.currentStation = saved->station;

  st.signalImagePrev = st.trafficLightShown = st.trafficRepeaterShown = 1000;
  st.headGradient = 0.0;
  st.gradientPermil = 0.0;
  st.gradientHistory.fill(0);
  st.stoppedAtStation = 0;
  s.scene.setPattern(st.sprites.slope, 0);
  st.statusTexts[17] = "L";
  st.signImageShown = 999;
  st.limitSignBlink = 0;

  // Running on with the brakes released, or standing at the last service position.
  st.powerHandle = 0;
  st.powerNotch = 0;
  const int brake = st.speedKmh > 0 ? 0 : 1 - st.veh.brakeNotchCount;
  st.brakeHandle = st.brakeNotch = st.sapNotch = brake;

  st.positionCm = saved->position;
  st.gradientSamplePos = st.positionCm;
  s.scene.setPattern(st.sprites.teimoku, 0);
  // The next stop: the first station after the saved one that is not passed; the last station
  // when none follows.
  int next = r.stations.count() - 1;
  for (int i = saved->station + 1; i < r.stations.count(); ++i) {
    if (r.stations[i].trntype != StationKind::Pass) {
      next = i;
      break;
    }
  }
  st.nextStation = next;
  st.stopTargetCm = r.stations[next].position;
  st.remainingCm = st.stopTargetCm - st.positionCm;

  st.runEnded = 0;
  st.lineEndReached = st.lineEndReported = 0;
  st.cabIndicatorShown = -1;
  st.signalSpeed = 999;
  st.text(kTrafficSignalText).clear();
  st.text(kTrafficWaitText).clear();
  st.manualAnnounceIndex = 2 * stopsBefore + 1;
  st.stepDistanceCm = 0;
  st.speedUnitIndex = -1;
  moving::requeueCrossings(s);
  runReportTrainPlaced(st);
  st.movieMode = 0;
  st.movieDirection = 0;
  st.signTicks = 0;
  s.scene.setPattern(st.sprites.trafficRepeater, 0);
  if (!moving::signalAround(st) && !moving::trafficSignalAround(st)) {
    moving::blankSignals(s);
    moving::blankTrafficSignal(s);
  }

  // The film speed of the speed profile row the frame is in (the last matching row counts).
  for (int i = 0; i < r.speedUnits.count(); ++i) {
    const SpeedUnit& u = r.speedUnits[i];
    if (u.fromFrame <= st.videoFrame && st.videoFrame < u.toFrame) {
      st.filmSpeedKmh = Round(u.fromSpeed + (u.toSpeed - u.fromSpeed) / (u.toFrame - u.fromFrame) *
                                                (st.videoFrame - u.fromFrame));
      st.speedUnitIndex = i;
    }
  }
  masconupdate(s.cab());
}

}  // namespace rv
