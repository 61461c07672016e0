#include "run_loop.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "run/idle_step.h"
#include "run/session.h"
#include "run/trace.h"

namespace rv {
namespace {

constexpr double kTickMs = 100;
// Instants closer than this count as the same instant (frame times such as 16.667 ms are not
// exact in binary).
constexpr double kSameInstantMs = 1e-6;

}  // namespace

RunResult runSimulated(DrivingSession& s, const std::vector<ScriptEvent>& script,
                       const RunOptions& o) {
  RunResult result;
  const double endMs = o.seconds * 1000.0;
  const double frameMs = o.frameMs > 0 ? o.frameMs : 16.667;
  size_t nextEvent = 0;
  long tick = 1, pass = 1;
  if (o.trace) std::fputs(traceHeader().c_str(), o.trace);
  for (;;) {
    const double tickAt = tick * kTickMs;
    const double passAt = pass * frameMs;
    const double now = std::min(tickAt, passAt);
    if (now > endMs + kSameInstantMs) break;
    while (nextEvent < script.size() && script[nextEvent].timeMs <= now + kSameInstantMs) {
      std::string error;
      if (!applyScriptEvent(s, script[nextEvent], error) && o.warnings) {
        std::fprintf(o.warnings, "%s\n", error.c_str());
      }
      ++nextEvent;
      s.deliverPostedChars();
    }
    if (tickAt <= now + kSameInstantMs) {
      if (s.timer1Enabled) s.Timer1Timer();
      if (o.trace) std::fputs(traceRow(s, tickAt).c_str(), o.trace);
      ++tick;
      ++result.ticks;
    }
    if (passAt <= now + kSameInstantMs) {
      s.AppIdle(passAt);  // the whole idle pass; it does nothing while paused
      ++pass;
      ++result.passes;
    }
    result.simulatedMs = now;
  }
  return result;
}

}  // namespace rv
