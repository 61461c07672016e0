#include "view/sound_loading.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/file_resolve.h"
#include "platform/mixer.h"
#include "platform/text_file.h"
#include "platform/ui_port.h"
#include "platform/wave_file.h"
#include "state/channels.h"
#include "state/driving_state.h"
#include "view/sound_presenter.h"

namespace rv {
namespace {

constexpr int kMaxWaves = 100;  // sounds loaded of each list
constexpr int kMaxCalloutWaves = 500;
constexpr int kMaxOtherCalloutWaves = 1000;  // of "[OtherKanko]" and of "[LimitKanko]"

}  // namespace

int waveSeconds(const std::string& path) {
  auto w = readWaveLayout(path);
  if (!w) return 0;
  // Bounded by the file's real size, which no sound of a run comes near.
  return static_cast<int>(std::min<int64_t>(waveLengthSeconds(*w), INT32_MAX));
}

std::optional<LoadError> loadSounds(DrivingState& st, Mixer& m, UiPort& ui) {
  const std::string routeFile = st.programFolder + st.routeFileName;
  const std::string vehicleFile = st.vehicleFolder + st.vehicleFileName;
  auto missing = [&](const std::string& folder, const std::string& name, const std::string& file) {
    return LoadError{{boundedText(folder + name) + "が見つかりません"},
                     file,
                     0,
                     name,
                     "missing sound \"" + folder + name + "\""};
  };
  // A file that is there but is no sound the mixer plays.
  auto unreadable = [&](const std::string& folder, const std::string& name,
                        const std::string& file) {
    const std::string why = waveProblem(folder + name);
    return LoadError{
        {boundedText(folder + name) + "を読み込めません"},
        file,
        0,
        name,
        "sound \"" + folder + name + "\": " + (why.empty() ? "cannot be loaded" : why)};
  };
  // Binds a file to a channel; an error when the file does not exist or cannot be played.
  auto bind = [&](int channel, const std::string& folder, const std::string& name,
                  const std::string& file) -> std::optional<LoadError> {
    const std::string path = folder + name;
    if (!dataFileExists(path)) return missing(folder, name, file);
    if (channel >= 0 && channel < Mixer::kChannelCount && !m.load(channel, resolveDataPath(path))) {
      return unreadable(folder, name, file);
    }
    return std::nullopt;
  };

  ui.setStatusText("DirectSoundオブジェクトを作成しています(走行音)");
  st.stationArrivedFlag.assign(101, 0);
  // The station logic times arrivals and departures by these lengths every tick.
  std::vector<int>& routeSeconds = st.routeSoundSeconds;
  routeSeconds.assign(kMaxWaves, 0);
  st.driveSoundSeconds.assign(kMaxWaves, 0);
  const auto& drive = st.veh.driveSoundFiles;
  for (int i = 0; i < drive.count() && i < kMaxWaves; ++i) {
    // An empty line keeps its place: its channel stays without wave and the sounds after it keep
    // their numbers.
    if (drive[i].empty()) continue;
    if (auto e = bind(i, st.vehicleFolder, drive[i], vehicleFile)) return e;
    st.driveSoundSeconds[i] = waveSeconds(st.vehicleFolder + drive[i]);
  }
  ui.setStatusText("DirectSoundオブジェクトを作成しています(環境音)");
  const auto& route = st.route.routeSoundFiles;
  for (int i = 0; i < route.count() && i < kMaxWaves; ++i) {
    if (route[i].empty()) continue;
    const int channel = st.veh.driveSoundCount() + i;
    if (auto e = bind(channel, st.programFolder, route[i], routeFile)) return e;
    routeSeconds[i] = waveSeconds(st.programFolder + route[i]);
  }
  // The run begins early enough for the start station's departure sound (and, when starting at a
  // later station, its arrival sound) to end by the departure time.
  auto seconds = [&](int sound) {
    return sound >= 0 && sound < kMaxWaves ? routeSeconds[sound] : 0;
  };
  const int k = st.startStationIndex;
  const StationData start = st.route.stations.get(k < 1 ? 0 : k);
  int64_t clock = int64_t{start.deptime} - int64_t{seconds(start.depsound)} * 30;
  if (k >= 1) clock -= int64_t{seconds(start.arrsound)} * 30;
  st.clockTicks = static_cast<int32_t>(std::clamp<int64_t>(clock, INT32_MIN, INT32_MAX));

  // The call-out clips become waves once; the call-out channel is bound to them clip by clip.
  ui.setStatusText("DirectSoundオブジェクトを作成しています(喚呼)");
  auto loadClip = [&](const std::string& name, int& wave) -> std::optional<LoadError> {
    wave = Mixer::kNoWave;
    if (name.empty()) return std::nullopt;
    if (!dataFileExists(st.programFolder + name)) return missing(st.programFolder, name, routeFile);
    wave = m.loadWave(resolveDataPath(st.programFolder + name));
    if (wave == Mixer::kNoWave) return unreadable(st.programFolder, name, routeFile);
    st.sound.noteWave(wave);
    return std::nullopt;
  };
  st.calloutWaves.assign(kMaxCalloutWaves, Mixer::kNoWave);
  for (int i = 0; i < 22; ++i) {
    if (auto e = loadClip(st.route.calloutFiles.get(i), st.calloutWaves[i])) return e;
  }
  for (int i = 0; i < st.route.calloutClips.count() && 22 + i < kMaxCalloutWaves; ++i) {
    if (auto e = loadClip(st.route.calloutClips[i].filename, st.calloutWaves[22 + i])) return e;
  }
  auto loadList = [&](const auto& files, std::vector<int>& waves) -> std::optional<LoadError> {
    for (size_t i = 0; i < waves.size(); ++i) {
      if (auto e = loadClip(files[static_cast<int>(i)], waves[i])) return e;
    }
    return std::nullopt;
  };
  auto listSize = [](const auto& files) {
    return std::min<size_t>(static_cast<size_t>(files.count()), kMaxOtherCalloutWaves);
  };
  st.otherCalloutWaves.assign(listSize(st.route.otherCalloutFiles), Mixer::kNoWave);
  st.limitCalloutWaves.assign(listSize(st.route.limitCalloutFiles), Mixer::kNoWave);
  if (auto e = loadList(st.route.otherCalloutFiles, st.otherCalloutWaves)) return e;
  if (auto e = loadList(st.route.limitCalloutFiles, st.limitCalloutWaves)) return e;

  for (int i = 0; i < st.veh.motorSoundCount() && i < kMaxWaves; ++i) {
    const std::string& name = st.veh.motorSounds[i].index;
    if (name.empty()) continue;
    if (auto e = bind(motorChannel(st, i), st.vehicleFolder, name, vehicleFile)) return e;
  }
  for (int i = 0; i < st.veh.gearChangeSoundCount() && i < kMaxWaves; ++i) {
    const std::string& name = st.veh.gearChangeSounds[i].index;
    if (name.empty()) continue;
    if (auto e = bind(gearChannel(st, i), st.vehicleFolder, name, vehicleFile)) return e;
  }
  ui.setStatusText("サウンドを読み込んでいます");
  // The running sounds begin with every level, gate and master at 1.
  st.motorLayerLevel.assign(static_cast<size_t>(st.veh.motorSoundCount()), 1.0);
  st.motorLayerGate.assign(static_cast<size_t>(st.veh.motorSoundCount()), 1.0);
  st.gearLayerLevel.assign(static_cast<size_t>(st.veh.gearChangeSoundCount()), 1.0);
  st.gearLayerGate.assign(static_cast<size_t>(st.veh.gearChangeSoundCount()), 1.0);
  st.motorMaster = 1.0;
  st.gearMaster = 1.0;
  st.brakeAirLatch = 0;
  st.ebSoundLatch = 0;
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    if (m.hasWave(c)) m.stop(c);
  }
  // The rules read the channels as loading left them.
  refreshSoundDesk(st.sound, m);
  st.gradientPermil = fixed4{};
  return std::nullopt;
}

}  // namespace rv
