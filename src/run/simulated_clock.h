// A run on a simulated clock, as the headless runner and the tests drive it: idle pass k at
// k x frame time, tick m at m x 100 ms; inputs due at an instant arrive before the tick and the
// pass of that instant; when a tick and a pass fall on the same instant, the tick runs first.
// The clock keeps counting across calls, so a run can be driven in pieces.
#pragma once

#include <functional>

namespace rv {

class DrivingSession;

class SimulatedClock {
 public:
  static constexpr double kTickMs = 100;

  // `frameMs` is the length of an idle pass (above 0).
  SimulatedClock(DrivingSession& session, double frameMs);

  struct Hooks {
    // Delivers the inputs due at or before `nowMs` (called before every instant).
    std::function<void(double nowMs)> deliverInputs;
    // Called after every tick instant (also while paused, when the tick itself does not run).
    std::function<void(double tickMs)> afterTick;
    // Before each step the clock runs: the posted characters delivered (only when some are
    // waiting), a tick (or a tick instant while paused) and an idle pass (only one that runs).
    enum class Step { Deliver, Tick, PausedTick, Pass };
    std::function<void(Step step, double ms)> beforeStep;
    // Asked after every instant: true ends the run there.
    std::function<bool()> finished;
  };
  // Runs every tick and pass up to and including `endMs` of simulated time, or until `finished`.
  void runUntil(double endMs, const Hooks& hooks = {});
  // Runs `seconds` more of simulated time.
  void runFor(double seconds, const Hooks& hooks = {}) { runUntil(nowMs_ + seconds * 1000, hooks); }

  double nowMs() const { return nowMs_; }
  long ticks() const { return tick_ - 1; }
  long passes() const { return pass_ - 1; }

 private:
  DrivingSession& s_;
  double frameMs_;
  long tick_ = 1;  // the next tick
  long pass_ = 1;  // the next pass
  double nowMs_ = 0;
};

}  // namespace rv
