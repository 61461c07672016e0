/*
 * Loads a run's sounds before it starts: the vehicle's drive sounds, the route's sounds, then the
 * motor and gear-change sounds are each bound to a mixer channel, while the call-out clips are
 * only checked for being present and readable. The first missing or unreadable file ends loading
 * with a LoadError that names it and the file listing it; channels bound before it stay bound.
 * Along the way the route sounds' lengths are recorded and the starting clock is set from them.
 */
#include "sound/loading.h"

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

namespace rv {
namespace {

constexpr int kMaxWaves = 100;  // sounds loaded of each list

}  // namespace

// The length in whole seconds, or 0 when the file's layout cannot be read, so such a sound takes
// nothing off the start clock.
int waveSeconds(const std::string& path) {
  auto w = readWaveLayout(path);
  if (!w) return 0;
  // Bounded by the file's real size, which no sound of a run comes near.
  return static_cast<int>(std::min<int64_t>(waveLengthSeconds(*w), INT32_MAX));
}

std::optional<LoadError> loadSounds(DrivingState& st, Mixer& m, UiPort& ui) {
  const std::string routeFile = st.programFolder + st.routeFileName;
  const std::string vehicleFile = st.vehicleFolder + st.vehicleFileName;
  // The error for a sound that is not there: the message shown to the user, the file that names
  // the sound, and an English text.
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
    // Only a channel inside the mixer's range is loaded; outside it the file is only checked for
    // existence.
    if (channel >= 0 && channel < Mixer::kChannelCount && !m.load(channel, resolveDataPath(path))) {
      return unreadable(folder, name, file);
    }
    return std::nullopt;
  };

  ui.setStatusText("DirectSoundオブジェクトを作成しています(走行音)");
  // One arrival flag per station slot, 101 in all, each cleared for the new run.
  st.stationArrivedFlag.assign(101, 0);
  // The station logic times arrivals and departures by these lengths every tick.
  std::vector<int>& routeSeconds = st.routeSoundSeconds;
  routeSeconds.assign(kMaxWaves, 0);
  const auto& drive = st.veh.driveSoundFiles;
  // Drive sound i goes to channel i; an empty name leaves its channel unbound.
  for (int i = 0; i < drive.count() && i < kMaxWaves; ++i) {
    if (drive[i].empty()) continue;
    if (auto e = bind(i, st.vehicleFolder, drive[i], vehicleFile)) return e;
  }
  ui.setStatusText("DirectSoundオブジェクトを作成しています(環境音)");
  const auto& route = st.route.routeSoundFiles;
  for (int i = 0; i < route.count() && i < kMaxWaves; ++i) {
    if (route[i].empty()) continue;
    // Route sounds follow the drive sounds: with 10 drive sounds, route sound 3 is on channel 13.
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
  // Clock ticks are 1/30 s: a departure at 36000 with a 5 s departure sound starts at 35850, and a
  // 4 s arrival sound at a later station takes it to 35730.
  int64_t clock = int64_t{start.deptime} - int64_t{seconds(start.depsound)} * 30;
  if (k >= 1) clock -= int64_t{seconds(start.arrsound)} * 30;
  // Clamped so that a far-off time cannot wrap the 32-bit clock.
  st.clockTicks = static_cast<int32_t>(std::clamp<int64_t>(clock, INT32_MIN, INT32_MAX));

  ui.setStatusText("DirectSoundオブジェクトを作成しています(喚呼)");
  auto checkClip = [&](const std::string& name) -> std::optional<LoadError> {
    if (name.empty()) return std::nullopt;
    if (!dataFileExists(st.programFolder + name)) return missing(st.programFolder, name, routeFile);
    if (!waveProblem(st.programFolder + name).empty()) {
      return unreadable(st.programFolder, name, routeFile);
    }
    return std::nullopt;
  };
  // The 22 fixed call-out clips (0-21) and the other call-out lists are only checked here; none is
  // bound to a channel.
  for (int i = 0; i < 22; ++i) {
    if (auto e = checkClip(st.route.calloutFiles.get(i))) return e;
  }
  for (const auto& clip : st.route.calloutClips) {
    if (auto e = checkClip(clip.filename)) return e;
  }
  for (const auto& f : st.route.otherCalloutFiles) {
    if (auto e = checkClip(f)) return e;
  }
  for (const auto& f : st.route.limitCalloutFiles) {
    if (auto e = checkClip(f)) return e;
  }
  for (int i = 0; i < st.veh.motorSoundCount() && i < kMaxWaves; ++i) {
    const std::string& name = st.veh.motorSounds[i].index;
    if (name.empty()) continue;
    if (auto e = bind(motorChannel(st, i), st.vehicleFolder, name, vehicleFile)) return e;
  }
  // Gear-change sounds follow the drive, route and motor sounds: with 10, 20 and 5 of them the
  // first is on channel 35.
  const int gearBase =
      st.veh.driveSoundCount() + st.route.routeSoundCount() + st.veh.motorSoundCount();
  for (int i = 0; i < st.veh.gearChangeSoundCount() && i < kMaxWaves; ++i) {
    const std::string& name = st.veh.gearChangeSounds[i].index;
    if (name.empty()) continue;
    if (auto e = bind(gearBase + i, st.vehicleFolder, name, vehicleFile)) return e;
  }
  ui.setStatusText("サウンドを読み込んでいます");
  // Every channel that holds a wave is left stopped, so the run starts silent.
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    if (m.hasWave(c)) m.stop(c);
  }
  return std::nullopt;
}

}  // namespace rv
