#include "run_loop.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "run/session.h"
#include "run/simulated_clock.h"
#include "run/trace.h"

namespace rv {
RunResult runSimulated(DrivingSession& s, const std::vector<ScriptEvent>& script,
                       const RunOptions& o) {
  SimulatedClock clock(s, o.frameMs);
  size_t nextEvent = 0;
  SimulatedClock::Hooks hooks;
  AutoDriver driver(o.drive);
  hooks.deliverInputs = [&](double now) {
    if (o.beforeInstant) o.beforeInstant(now);
    if (driver.due(now)) s.handleInput([&] { driver.act(s, now); });
    while (nextEvent < script.size() && script[nextEvent].timeMs <= now + 1e-6) {
      std::string error;
      const ScriptEvent& e = script[nextEvent];
      bool ok = false;
      s.handleInput([&] {
        ok = e.command == "window" && o.openWindow ? o.openWindow(e, error)
                                                   : applyScriptEvent(s, e, error, o.controller);
      });
      if (!ok && o.warnings) {
        std::fprintf(o.warnings, "%s\n", error.c_str());
      }
      ++nextEvent;
      s.deliverPostedChars();
    }
  };
  if (o.trace) std::fputs(traceHeader().c_str(), o.trace);
  if (o.log) std::fputs("time_ms,text\n", o.log);
  int64_t logWritten = s.st.protectionLogTotal;
  if (o.trace || o.log || o.afterTick) {
    hooks.afterTick = [&](double tickMs) {
      if (o.trace) std::fputs(traceRow(s, tickMs).c_str(), o.trace);
      if (o.log) std::fputs(protectionLogRows(s.st, logWritten, tickMs).c_str(), o.log);
      if (o.afterTick) o.afterTick(tickMs);
    };
  }
  // The run ends where the driving window would close: after the fade-out at the end station.
  hooks.finished = [&s] { return s.windowClosing; };
  clock.runUntil(o.seconds * 1000.0, hooks);
  if (o.beforeInstant) o.beforeInstant(clock.nowMs());
  return RunResult{clock.ticks(), clock.passes(), clock.nowMs()};
}

}  // namespace rv
