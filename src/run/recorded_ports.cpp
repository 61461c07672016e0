/*
 * Wraps the mixer, game controller and per-user store so that a run's answers can be recorded and
 * replayed by read number. Each wrapper counts its own reads (polls, or separate reads and writes
 * for the store) and is in one of three modes: off passes everything through, record passes
 * through and hands the machine's answer to the DriveRecorder, replay answers from the tables
 * built in replay(). Call record() or replay() before the run's first read, since both reset the
 * counters that match reads to recorded answers.
 */
#include "run/recorded_ports.h"

#include <iterator>
#include <sstream>

namespace rv {

using K = DriveEvent::Kind;

void RecordedMixer::record(DriveRecorder& recorder) {
  recorder_ = &recorder;
  replaying_ = false;
  reads_ = 0;
}

void RecordedMixer::replay(const std::vector<DriveEvent>& answers, ReplayDivergence& divergence) {
  recorder_ = nullptr;
  replaying_ = true;
  divergence_ = &divergence;
  reads_ = 0;
  ends_.clear();
  for (const DriveEvent& e : answers) {
    if (e.kind != K::SoundsEnded) continue;
    std::istringstream list(e.text);
    // Each SoundsEnded line holds the read number in count and a comma list of channels in text,
    // e.g. count 12 and text "3,5" make ends_[12] = {3, 5}.
    for (std::string c; std::getline(list, c, ',');) ends_[e.count].push_back(std::stoi(c));
  }
}

void RecordedMixer::bindWave(int channel, int wave) {
  inner_.bindWave(channel, wave);
  set(channel, 0);  // binding stops the channel
}

bool RecordedMixer::load(int channel, const std::string& path) {
  const bool loaded = inner_.load(channel, path);
  if (loaded) set(channel, 0);
  return loaded;
}

void RecordedMixer::play(int channel) {
  inner_.play(channel);
  set(channel, inner_.hasWave(channel) ? kPlaying : 0);
}

void RecordedMixer::loopPlay(int channel) {
  inner_.loopPlay(channel);
  set(channel, inner_.hasWave(channel) ? kPlaying | kLooping : 0);
}

void RecordedMixer::stop(int channel) {
  inner_.stop(channel);
  set(channel, 0);
}

void RecordedMixer::stopAll() {
  inner_.stopAll();
  model_.fill(0);
}

void RecordedMixer::freeAll() {
  inner_.freeAll();
  model_.fill(0);
}

int RecordedMixer::observe(int ch, int machine, std::vector<int>& ended) {
  if (!recorder_ && !replaying_) return machine;
  if (!valid(ch)) return 0;
  // Only a sound played once (kPlaying without kLooping) can end by itself; a looping or stopped
  // channel keeps its modelled status whatever the machine reports.
  if (recorder_ && model_[ch] == kPlaying && machine == 0) {
    model_[ch] = 0;
    ended.push_back(ch);
  }
  // While recording or replaying, the session sees the model, never the machine's own status.
  return model_[ch];
}

void RecordedMixer::applyRecordedEnds(int64_t read) {
  const auto at = ends_.find(read);
  if (at == ends_.end()) return;
  for (int ch : at->second) {
    // A listed channel that is looping, stopped or out of range is skipped and the mismatch is
    // noted.
    if (!valid(ch) || model_[ch] != kPlaying) {
      // The recording says a sound ended that this run does not play once.
      if (divergence_) {
        divergence_->note("mixer read " + std::to_string(read) + ": channel " + std::to_string(ch) +
                          " ended in the recording, but it does not play " + "once in this run");
      }
      continue;
    }
    model_[ch] = 0;
  }
}

int RecordedMixer::status(int channel) {
  // Reads are counted even while off, so the numbering stays the same for every read made since
  // record() or replay().
  ++reads_;
  // In replay the recorded ends for this read number are applied before the status is taken, so
  // the n-th read sees the same end the n-th recorded read saw.
  if (replaying_) applyRecordedEnds(reads_);
  std::vector<int> ended;
  // Replaying passes 0 as the machine value; observe ignores it there and returns the model.
  const int s = observe(channel, replaying_ ? 0 : inner_.status(channel), ended);
  // ended can only be non-empty while recording, so recorder_ is set here.
  if (!ended.empty()) recorder_->soundsEnded(reads_, ended);
  return s;
}

void RecordedMixer::readChannels(ChannelState* out) {
  ++reads_;
  // The machine's channel data is always read so volume and other fields come from it; only status
  // is replaced below.
  inner_.readChannels(out);
  if (!recorder_ && !replaying_) return;  // passed on as the mixer says
  if (replaying_) applyRecordedEnds(reads_);
  std::vector<int> ended;
  for (int c = 0; c < kChannelCount; ++c) {
    out[c].status = observe(c, replaying_ ? 0 : out[c].status, ended);
  }
  if (!ended.empty()) recorder_->soundsEnded(reads_, ended);
}

void RecordedController::record(DriveRecorder& recorder) {
  recorder_ = &recorder;
  replaying_ = false;
  polls_ = 0;
  // Resetting last_ to an empty reading makes the first poll that differs from nothing attached
  // get recorded.
  last_ = ControllerReading{};
}

void RecordedController::replay(const std::vector<DriveEvent>& answers) {
  recorder_ = nullptr;
  replaying_ = true;
  polls_ = 0;
  changes_.clear();
  for (const DriveEvent& e : answers) {
    if (e.kind == K::Pad) changes_[e.count] = {e.x, e.y, e.buttons, e.attached};
  }
}

ControllerReading RecordedController::poll() {
  ++polls_;
  if (replaying_) {
    // changes_ holds only polls where the reading changed. upper_bound then prev finds the latest
    // change at or before this poll: with changes at polls 3 and 7, poll 5 gets poll 3's reading,
    // and polls 1 and 2 read as nothing attached.
    auto at = changes_.upper_bound(polls_);
    if (at == changes_.begin()) return ControllerReading{};
    return std::prev(at)->second;
  }
  const ControllerReading r = inner_ ? inner_->poll() : ControllerReading{};
  if (recorder_ && (r.x != last_.x || r.y != last_.y || r.buttons != last_.buttons ||
                    r.attached != last_.attached)) {
    recorder_->pad(polls_, r.x, r.y, r.buttons, r.attached);
  }
  last_ = r;
  return r;
}

void RecordedStore::record(DriveRecorder& recorder) {
  recorder_ = &recorder;
  replaying_ = false;
  reads_ = writes_ = 0;
}

void RecordedStore::replay(const std::vector<DriveEvent>& answers, ReplayDivergence& divergence) {
  recorder_ = nullptr;
  replaying_ = true;
  divergence_ = &divergence;
  reads_ = writes_ = 0;
  recordedReads_.clear();
  recordedWrites_.clear();
  for (const DriveEvent& e : answers) {
    if (e.kind == K::StoreRead) recordedReads_[e.count] = e;
    if (e.kind == K::StoreWrite) recordedWrites_[e.count] = e;
  }
}

const DriveEvent* RecordedStore::recorded(int64_t n, K kind, const std::string& what) {
  auto& table = kind == K::StoreRead ? recordedReads_ : recordedWrites_;
  const auto at = table.find(n);
  if (at == table.end()) {
    // Reached only while replaying, where replay() has set divergence_.
    divergence_->note("store " + std::string(kind == K::StoreRead ? "read " : "write ") +
                      std::to_string(n) + " (" + what + ") is not in the recording");
    return nullptr;
  }
  return &at->second;
}

const DriveEvent* RecordedStore::recordedRead(const std::string& key, const std::string& name) {
  const DriveEvent* e = recorded(reads_, K::StoreRead, key + " " + name);
  // A read for another key or name is noted, but the recorded answer is still returned.
  if (e && (e->text != key || e->text2 != name)) {
    divergence_->note("store read " + std::to_string(reads_) + " asks for " + key + " " + name +
                      ", the recording for " + e->text + " " + e->text2);
  }
  return e;
}

std::optional<int32_t> RecordedStore::readInt(const std::string& key, const std::string& name) {
  ++reads_;
  if (replaying_) {
    const DriveEvent* e = recordedRead(key, name);
    // number 1 marks a recorded integer held in ch; anything else reads as absent.
    return e && e->number == 1 ? std::optional<int32_t>(e->ch) : std::nullopt;
  }
  const auto v = inner_.readInt(key, name);
  if (recorder_) recorder_->storeRead(reads_, key, name, v, std::nullopt);
  return v;
}

std::optional<std::string> RecordedStore::readText(const std::string& key,
                                                   const std::string& name) {
  ++reads_;
  if (replaying_) {
    const DriveEvent* e = recordedRead(key, name);
    // number 2 marks a recorded text held in text3.
    return e && e->number == 2 ? std::optional<std::string>(e->text3) : std::nullopt;
  }
  const auto v = inner_.readText(key, name);
  if (recorder_) recorder_->storeRead(reads_, key, name, std::nullopt, v);
  return v;
}

bool RecordedStore::write(const std::string& key,
                          const std::vector<std::pair<std::string, StoreValue>>& values) {
  ++writes_;
  if (replaying_) {
    // A replay never writes into the store of the machine that replays it.
    const DriveEvent* e = recorded(writes_, K::StoreWrite, key);
    lastError_ = e ? e->text : std::string();
    return e && e->number == 1;
  }
  const bool ok = inner_.write(key, values);
  lastError_ = ok ? std::string() : inner_.lastWriteError();
  if (recorder_) recorder_->storeWrite(writes_, ok, lastError_);
  return ok;
}

std::string RecordedStore::lastWriteError() const {
  // While recording or replaying, the error is the one kept by the last write, not whatever the
  // inner store reports now.
  return replaying_ || recorder_ ? lastError_ : inner_.lastWriteError();
}

}  // namespace rv
