// The ports through which the machine answers a run — the mixer (has a sound ended?), the game
// controller and the per-user store — wrapped so that a drive recording holds every answer and a
// replay gives the same answers again, whatever the machine that replays it would say.
//
// Each wrapper passes everything on while it is off. Recording, it passes on and writes what the
// machine answered into the recording, numbered by the reads of that port. Replaying, it answers
// from the recording: the n-th read gets the answer the n-th read got when the drive was made.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/controller_port.h"
#include "platform/mixer.h"
#include "platform/store.h"
#include "run/drive_recording.h"

namespace rv {

// Where the replaying ports note the first place where the run and the recording part ways.
struct ReplayDivergence {
  std::string first;  // empty while they agree
  void note(const std::string& what) {
    if (first.empty()) first = what;
  }
};

// The mixer. Sounds played once are the only thing that changes in a mixer by itself: the
// session sees a channel's status as its commands left it (playing once, looping, stopped),
// except that a sound played once reads as ended from the read at which it was recorded to end.
class RecordedMixer : public Mixer {
 public:
  explicit RecordedMixer(Mixer& inner) : inner_(inner) {}
  void off() { recorder_ = nullptr, replaying_ = false; }
  void record(DriveRecorder& recorder);
  // `answers` holds the recording's SoundsEnded lines.
  void replay(const std::vector<DriveEvent>& answers, ReplayDivergence& divergence);
  Mixer& inner() { return inner_; }

  int loadWave(const std::string& path) override { return inner_.loadWave(path); }
  void bindWave(int channel, int wave) override;
  bool load(int channel, const std::string& path) override;
  bool hasWave(int channel) override { return inner_.hasWave(channel); }
  void play(int channel) override;
  void loopPlay(int channel) override;
  void stop(int channel) override;
  int status(int channel) override;
  void setVolume(int channel, int v) override { inner_.setVolume(channel, v); }
  void setPan(int channel, int pan) override { inner_.setPan(channel, pan); }
  void setFreqRate(int channel, double ratio) override { inner_.setFreqRate(channel, ratio); }
  Settings settings(int channel) override { return inner_.settings(channel); }
  void readChannels(ChannelState* out) override;
  void stopAll() override;
  void freeAll() override;

 private:
  static bool valid(int ch) { return ch >= 0 && ch < kChannelCount; }
  void set(int ch, int status) {
    if (valid(ch)) model_[ch] = status;
  }
  // One read: the status of `ch` now, given what the machine says (record) or the recording.
  int observe(int ch, int machine, std::vector<int>& ended);
  void applyRecordedEnds(int64_t read);

  Mixer& inner_;
  DriveRecorder* recorder_ = nullptr;
  bool replaying_ = false;
  ReplayDivergence* divergence_ = nullptr;
  std::array<int, kChannelCount> model_{};
  int64_t reads_ = 0;
  std::map<int64_t, std::vector<int>> ends_;  // replay: read -> channels ending there
};

// The game controller (none when `inner` is null: every poll reads as nothing attached).
class RecordedController : public GameController {
 public:
  explicit RecordedController(GameController* inner = nullptr) : inner_(inner) {}
  void setInner(GameController* inner) { inner_ = inner; }
  void off() { recorder_ = nullptr, replaying_ = false; }
  void record(DriveRecorder& recorder);
  void replay(const std::vector<DriveEvent>& answers);
  ControllerReading poll() override;

 private:
  GameController* inner_;
  DriveRecorder* recorder_ = nullptr;
  bool replaying_ = false;
  int64_t polls_ = 0;
  ControllerReading last_;
  std::map<int64_t, ControllerReading> changes_;  // replay: poll -> the reading from there on
};

// The per-user store: options, the controller's buttons and the saved driving states.
class RecordedStore : public KeyValueStore {
 public:
  explicit RecordedStore(KeyValueStore& inner) : inner_(inner) {}
  void off() { recorder_ = nullptr, replaying_ = false; }
  void record(DriveRecorder& recorder);
  void replay(const std::vector<DriveEvent>& answers, ReplayDivergence& divergence);

  std::optional<int32_t> readInt(const std::string& key, const std::string& name) override;
  std::optional<std::string> readText(const std::string& key, const std::string& name) override;
  bool write(const std::string& key,
             const std::vector<std::pair<std::string, StoreValue>>& values) override;
  std::string lastWriteError() const override;

 private:
  const DriveEvent* recorded(int64_t n, DriveEvent::Kind kind, const std::string& what);
  // The answer the drive's read of this number got; null when the recording has none.
  const DriveEvent* recordedRead(const std::string& key, const std::string& name);
  KeyValueStore& inner_;
  DriveRecorder* recorder_ = nullptr;
  bool replaying_ = false;
  ReplayDivergence* divergence_ = nullptr;
  int64_t reads_ = 0, writes_ = 0;
  std::map<int64_t, DriveEvent> recordedReads_, recordedWrites_;
  std::string lastError_;
};

}  // namespace rv
