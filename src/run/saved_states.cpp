#include "run/saved_states.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "data/text_reader.h"
#include "dynamics/handles.h"
#include "platform/text_file.h"
#include "route/route_tick.h"
#include "route/run_report.h"
#include "run/place_train.h"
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

// Where the speed profile ends, in cm (the end of its last row, where the line ends).
int64_t lineEndCm(const DrivingState& st) {
  int32_t last = INT32_MIN;
  int64_t end = 0;
  for (const auto& u : st.route.speedUnits) {
    if (u.toFrame >= last) {
      last = u.toFrame;
      end = u.endPosition;
    }
  }
  return end;
}

// What a run can have saved: a train no faster than any speed profile films (or the vehicle's
// own maximum, when that is higher), on the line (give or take a few metres at its ends, where a
// train rolling back comes to a stand), and a clock within a day before midnight and 30 days of
// driving after it.
constexpr double kMaxSavedSpeedKmh = 1000;
constexpr double kLineEndSlackCm = 1000;
constexpr int32_t kClockTicksPerDay = 24 * 108000;
constexpr int32_t kMinSavedClock = -kClockTicksPerDay;
constexpr int32_t kMaxSavedClock = 30 * kClockTicksPerDay;

// The fields of a saved state that lie outside this route and vehicle, as the message names them;
// empty when it fits.
std::vector<std::string> outOfRange(const DrivingState& st, const SavedState& saved) {
  std::vector<std::string> out;
  const int32_t lastFrame = lastRouteFrame(st);
  if (!st.route.stations.valid(saved.station) || saved.frame < 0 ||
      (lastFrame > 0 && saved.frame > lastFrame)) {
    out.push_back("駅 " + std::to_string(saved.station));
    out.push_back("フレーム " + std::to_string(saved.frame));
  }
  const double maxSpeed = std::max<double>(kMaxSavedSpeedKmh, st.veh.maxSpeed);
  if (std::fabs(saved.speed) > maxSpeed) {
    out.push_back("速度 " + std::to_string(static_cast<int64_t>(saved.speed)) + " km/h");
  }
  const double endCm = static_cast<double>(lineEndCm(st));
  if (lastFrame > 0 &&
      (saved.position < -kLineEndSlackCm || saved.position > endCm + kLineEndSlackCm)) {
    out.push_back("位置 " + std::to_string(static_cast<int64_t>(saved.position)) + " cm");
  }
  if (saved.clock < kMinSavedClock || saved.clock > kMaxSavedClock) {
    out.push_back("時刻 " + std::to_string(saved.clock));
  }
  return out;
}

}  // namespace

SlotMenu describeSaveSlots(KeyValueStore& store) {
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

void saveToSlot(DrivingSession& s, int slot) {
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

void restoreFromSlot(DrivingSession& s, int slot) {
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
  if (const std::vector<std::string> out = outOfRange(st, *saved); !out.empty()) {
    std::string fields;
    for (const std::string& f : out) fields += (fields.empty() ? "" : "、") + f;
    s.ui().showMessage("保存された運転状態はこの路線の範囲外です（" + fields + "）");
    return;
  }

  int stopsBefore = 0;
  for (int i = 0; i < saved->station; ++i) {
    if (r.stations[i].trntype == StationKind::Stop) ++stopsBefore;
  }
  Placement p;
  p.kind = Placement::Kind::Restore;
  p.frame = saved->frame;
  p.positionCm = saved->position;
  p.speedKmh = saved->speed;
  // Running on with the brakes released, or standing at the last service position.
  p.brakeHandle = saved->speed > 0 ? 0 : 1 - st.veh.brakeNotchCount;
  p.clockTicks = saved->clock;
  p.precedingTrainFrame = saved->precedingFrame;
  p.currentStation = saved->station;
  p.manualAnnounceIndex = 2 * stopsBefore + 1;
  // The next stop: the first station after the saved one that is not passed; the last station
  // when none follows.
  int next = r.stations.count() - 1;
  for (int i = saved->station + 1; i < r.stations.count(); ++i) {
    if (r.stations[i].trntype != StationKind::Pass) {
      next = i;
      break;
    }
  }
  p.nextStation = next;
  p.stopTargetCm = r.stations[next].position;
  p.remainingCm = p.stopTargetCm - p.positionCm;
  placeTrain(s, p);
}

}  // namespace rv
