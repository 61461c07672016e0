#include "run/simulated_clock.h"

#include <algorithm>

#include "run/session.h"

namespace rv {
namespace {

// Instants closer than this count as the same instant (frame times such as 16.667 ms are not
// exact in binary).
constexpr double kSameInstantMs = 1e-6;

}  // namespace

SimulatedClock::SimulatedClock(DrivingSession& session, double frameMs)
    : s_(session), frameMs_(frameMs > 0 ? frameMs : 16.667) {}

void SimulatedClock::runUntil(double endMs, const Hooks& hooks) {
  for (;;) {
    const double tickAt = static_cast<double>(tick_) * kTickMs;
    const double passAt = static_cast<double>(pass_) * frameMs_;
    const double now = std::min(tickAt, passAt);
    if (now > endMs + kSameInstantMs) break;
    using Step = Hooks::Step;
    if (hooks.deliverInputs) hooks.deliverInputs(now);
    if (hooks.beforeStep && !s_.posted.empty()) hooks.beforeStep(Step::Deliver, now);
    s_.deliverPostedChars();
    if (tickAt <= now + kSameInstantMs) {
      const bool running = s_.tickTimerRunning;
      if (hooks.beforeStep) hooks.beforeStep(running ? Step::Tick : Step::PausedTick, tickAt);
      if (running) s_.runTick();
      if (hooks.afterTick) hooks.afterTick(tickAt);
      ++tick_;
    }
    if (passAt <= now + kSameInstantMs) {
      if (hooks.beforeStep && s_.passDue(passAt)) hooks.beforeStep(Step::Pass, passAt);
      s_.runIdlePass(passAt);  // the whole idle pass; it does nothing while paused
      ++pass_;
    }
    nowMs_ = now;
    if (hooks.finished && hooks.finished()) break;
  }
}

}  // namespace rv
