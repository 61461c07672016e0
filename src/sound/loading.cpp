#include "sound/loading.h"

#include <cstdint>
#include <fstream>

#include "platform/file_resolve.h"
#include "platform/text_file.h"
#include "run/session.h"
#include "sound/channels.h"
#include "sound/wave_header.h"

namespace rv {
namespace {

constexpr int kMaxWaves = 100;  // sounds loaded of each list

}  // namespace

std::optional<CanonicalWaveHeader> readCanonicalWaveHeader(const std::string& path) {
  std::ifstream in(resolveDataPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string header(44, '\0');
  in.read(header.data(), 44);
  if (in.gcount() < 44) return std::nullopt;
  return CanonicalWaveHeader{readLe32(header, 28), readLe32(header, 40)};
}

int waveSeconds(const std::string& path) {
  auto h = readCanonicalWaveHeader(path);
  if (!h || h->bytesPerSecond == 0) return 0;
  return static_cast<int>(h->dataSize / h->bytesPerSecond);
}

std::optional<LoadError> loadSounds(DrivingSession& s) {
  auto& st = s.st;
  Mixer& m = s.mixer();
  const std::string routeFile = st.programFolder + st.routeFileName;
  const std::string vehicleFile = st.vehicleFolder + st.vehicleFileName;
  auto missing = [&](const std::string& folder, const std::string& name, const std::string& file) {
    return LoadError{{boundedText(folder + name) + "が見つかりません"},
                     file,
                     0,
                     name,
                     "missing sound \"" + folder + name + "\""};
  };
  // Binds a file to a channel; false when the file does not exist.
  auto bind = [&](int channel, const std::string& path) {
    if (!dataFileExists(path)) return false;
    if (channel >= 0 && channel < Mixer::kChannelCount) m.load(channel, resolveDataPath(path));
    return true;
  };

  s.ui().setStatusText("DirectSoundオブジェクトを作成しています(走行音)");
  st.stationArrivedFlag.assign(101, 0);
  // The station logic times arrivals and departures by these lengths every tick.
  std::vector<int>& routeSeconds = st.routeSoundSeconds;
  routeSeconds.assign(kMaxWaves, 0);
  const auto& drive = st.veh.driveSoundFiles;
  for (int i = 0; i < drive.count() && i < kMaxWaves; ++i) {
    if (drive[i].empty()) continue;
    if (!bind(i, st.vehicleFolder + drive[i]))
      return missing(st.vehicleFolder, drive[i], vehicleFile);
  }
  s.ui().setStatusText("DirectSoundオブジェクトを作成しています(環境音)");
  const auto& route = st.route.routeSoundFiles;
  for (int i = 0; i < route.count() && i < kMaxWaves; ++i) {
    if (route[i].empty()) continue;
    const std::string path = st.programFolder + route[i];
    if (!bind(st.veh.driveSoundCount() + i, path)) {
      return missing(st.programFolder, route[i], routeFile);
    }
    routeSeconds[i] = waveSeconds(path);
  }
  // The run begins early enough for the start station's departure sound (and, when starting at a
  // later station, its arrival sound) to end by the departure time.
  auto seconds = [&](int sound) {
    return sound >= 0 && sound < kMaxWaves ? routeSeconds[sound] : 0;
  };
  const int k = st.startStationIndex;
  const StationData start = st.route.stations.get(k < 1 ? 0 : k);
  if (k < 1) {
    st.clockTicks = start.deptime - seconds(start.depsound) * 30;
  } else {
    st.clockTicks = start.deptime - seconds(start.depsound) * 30 - seconds(start.arrsound) * 30;
  }

  s.ui().setStatusText("DirectSoundオブジェクトを作成しています(喚呼)");
  auto checkClip = [&](const std::string& name) -> std::optional<LoadError> {
    if (!name.empty() && !dataFileExists(st.programFolder + name)) {
      return missing(st.programFolder, name, routeFile);
    }
    return std::nullopt;
  };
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
    if (!bind(motorChannel(st, i), st.vehicleFolder + name)) {
      return missing(st.vehicleFolder, name, vehicleFile);
    }
  }
  const int gearBase =
      st.veh.driveSoundCount() + st.route.routeSoundCount() + st.veh.motorSoundCount();
  for (int i = 0; i < st.veh.gearChangeSoundCount() && i < kMaxWaves; ++i) {
    const std::string& name = st.veh.gearChangeSounds[i].index;
    if (name.empty()) continue;
    if (!bind(gearBase + i, st.vehicleFolder + name)) {
      return missing(st.vehicleFolder, name, vehicleFile);
    }
  }
  s.ui().setStatusText("サウンドを読み込んでいます");
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    if (m.hasWave(c)) m.stop(c);
  }
  return std::nullopt;
}

}  // namespace rv
