// Runs a drive recording again: every pass and tick at the time the recording gives it, every
// input where it came, and the machine's answers from the recording (run/recorded_ports.h). The
// session must be built on recorded ports that replay the same recording.
#pragma once

#include <functional>
#include <utility>

#include "run/drive_recording.h"
#include "run/recorded_ports.h"

namespace rv {

class DrivingSession;

class DriveReplayer {
 public:
  struct Hooks {
    // Before every pass and tick, with its time (the runner renders the sound up to it).
    std::function<void(double ms)> beforeInstant;
    // After every tick line, also a paused one (the trace row), with its time.
    std::function<void(double ms)> afterTick;
    // Events of the runner's own (script lines, the automatic driver); false: cannot be run.
    std::function<bool(const DriveEvent&)> other;
  };
  DriveReplayer(DrivingSession& session, const DriveRecording& recording,
                ReplayDivergence& divergence, Hooks hooks);

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Runs the next event; false when the recording is over or the run parted from it.
  bool step();
  // The run opened a message box: runs the events recorded while it was open, up to its end.
  // The host's user interface calls it from its message box.
  void runBox();

  bool finished() const { return next_ >= events_.size() || !divergence_.first.empty(); }
  // The time of the next event when it is a pass or a tick; negative for any other event.
  double nextTimeMs() const;
  // The time of the last pass or tick of the recording (its length); 0 when none.
  double lengthMs() const;
  int64_t passes() const { return passes_; }
  const DriveEvent* current() const { return next_ > 0 ? &events_[next_ - 1] : nullptr; }

 private:
  void run(const DriveEvent& e);
  DrivingSession& s_;
  const std::vector<DriveEvent>& events_;
  ReplayDivergence& divergence_;
  Hooks hooks_;
  size_t next_ = 0;
  int64_t passes_ = 0;
  int boxDepth_ = 0;
};

}  // namespace rv
