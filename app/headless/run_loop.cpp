/*
 * Runs a DrivingSession headlessly in two ways. runSimulated steps a SimulatedClock, delivering
 * the automatic driver's turn and the script's due events before each instant; runReplay steps a
 * DriveReplayer through a recording and turns its events back into session input. Both share
 * TickOutputs, which writes the trace and log headers when built and their rows after each tick.
 * Each input is applied inside handleInput. With a recorder, runSimulated writes each driver turn,
 * script line, delivery and clock step as a drive recording.
 */
#include "run_loop.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "run/session.h"
#include "run/simulated_clock.h"
#include "run/trace.h"

namespace rv {

std::string scriptLineText(const ScriptEvent& e) {
  char time[40];
  // %.17g prints enough digits for the double to read back as the same value; 1500 prints as
  // "1500".
  std::snprintf(time, sizeof time, "%.17g", e.timeMs);
  std::string text = std::string(time) + ' ' + e.command;
  // Arguments are joined with single spaces, so a window event's name and file come back as one
  // line.
  for (const std::string& a : e.args) text += ' ' + a;
  return text;
}

namespace {

// The trace and the log after every tick, as both kinds of run write them.
struct TickOutputs {
  TickOutputs(DrivingSession& s, const RunOptions& o) : s_(s), o_(o) {
    if (o.trace) std::fputs(traceHeader().c_str(), o.trace);
    if (o.log) std::fputs("time_ms,text\n", o.log);
    // The log's total at the start, handed to protectionLogRows with each tick's rows.
    logWritten_ = s.st.protectionLogTotal;
  }
  // Lets the runs skip calling afterTick when it would write nothing.
  bool wanted() const { return o_.trace || o_.log || o_.afterTick; }
  void afterTick(double tickMs) {
    if (o_.trace) std::fputs(traceRow(s_, tickMs).c_str(), o_.trace);
    if (o_.log) std::fputs(protectionLogRows(s_.st, logWritten_, tickMs).c_str(), o_.log);
    if (o_.afterTick) o_.afterTick(tickMs);
  }
  DrivingSession& s_;
  const RunOptions& o_;
  int64_t logWritten_ = 0;
};

const char* driveModeName(DriveMode m) {
  return m == DriveMode::Obey ? "obey" : m == DriveMode::Ignore ? "ignore" : "none";
}

}  // namespace

RunResult runReplay(DrivingSession& s, DriveReplayer& replayer, const RunOptions& o,
                    bool limitSeconds) {
  TickOutputs outputs(s, o);
  AutoDriver driver(DriveMode::None);
  DriveMode driverMode = DriveMode::None;
  long ticks = 0;
  DriveReplayer::Hooks hooks;
  hooks.beforeInstant = o.beforeInstant;
  // Ticks are counted here for the result, whether or not any output is wanted.
  hooks.afterTick = [&](double ms) {
    ++ticks;
    if (outputs.wanted()) outputs.afterTick(ms);
  };
  hooks.other = [&](const DriveEvent& e) {
    if (e.kind == DriveEvent::Kind::AutoDrive) {
      const DriveMode mode = parseDriveMode(e.text);
      // A mode text that parses to None is answered as not handled.
      if (mode == DriveMode::None) return false;
      // The driver is rebuilt only when the mode changes, so it keeps its state between turns of
      // one mode.
      if (mode != driverMode) driver = AutoDriver(driverMode = mode);
      s.handleInput([&] { driver.act(s, e.ms); });
      return true;
    }
    std::vector<ScriptEvent> events;
    std::string error;
    // The event's text must parse as exactly one script line, as scriptLineText writes it;
    // anything else is not handled.
    if (!parseScript(e.text, events, error) || events.size() != 1) return false;
    const ScriptEvent& ev = events[0];
    // The controller's state comes from the recording's polls.
    if (ev.command == "controller") return true;
    bool ok = false;
    s.handleInput([&] {
      // A window event goes to openWindow when one is set; no controller is passed, since replayed
      // events never set it.
      ok = ev.command == "window" && o.openWindow ? o.openWindow(ev, error)
                                                  : applyScriptEvent(s, ev, error, nullptr);
    });
    // A failed event is warned about but still counts as handled.
    if (!ok && o.warnings) std::fprintf(o.warnings, "%s\n", error.c_str());
    return true;
  };
  replayer.setHooks(hooks);
  double lastMs = 0;
  while (!replayer.finished()) {
    const double next = replayer.nextTimeMs();
    // Stops before the first instant past the limit, with a 1e-6 ms tolerance.
    if (limitSeconds && next > o.seconds * 1000.0 + 1e-6) break;
    // Negative next times do not move lastMs.
    if (next >= 0) lastMs = next;
    if (!replayer.step()) break;
  }
  // One last call at the final time, as runSimulated makes, so the sound is rendered up to the
  // end.
  if (o.beforeInstant) o.beforeInstant(lastMs);
  return RunResult{ticks, static_cast<long>(replayer.passes()), lastMs};
}

RunResult runSimulated(DrivingSession& s, const std::vector<ScriptEvent>& script,
                       const RunOptions& o) {
  SimulatedClock clock(s, o.frameMs);
  size_t nextEvent = 0;
  SimulatedClock::Hooks hooks;
  AutoDriver driver(o.drive);
  // At each instant: beforeInstant first, then the driver's turn if due, then every script event
  // due by now, in their sorted order.
  hooks.deliverInputs = [&](double now) {
    if (o.beforeInstant) o.beforeInstant(now);
    if (driver.due(now)) {
      // The AutoDrive record comes before the driver acts, so a replay meets it at the same point.
      if (o.recorder)
        o.recorder->write(DriveEvent::of(DriveEvent::Kind::AutoDrive, now, driveModeName(o.drive)));
      s.handleInput([&] { driver.act(s, now); });
    }
    // The script is sorted by time, so one index walks it; the 1e-6 tolerance lets an event at
    // 16.667 match an instant computed as 16.6669999.
    while (nextEvent < script.size() && script[nextEvent].timeMs <= now + 1e-6) {
      std::string error;
      const ScriptEvent& e = script[nextEvent];
      if (o.recorder) {
        // Recorded at the instant it is delivered, not its scripted time.
        o.recorder->write(DriveEvent::of(DriveEvent::Kind::Script, now, scriptLineText(e)));
      }
      bool ok = false;
      s.handleInput([&] {
        ok = e.command == "window" && o.openWindow ? o.openWindow(e, error)
                                                   : applyScriptEvent(s, e, error, o.controller);
      });
      if (!ok && o.warnings) {
        std::fprintf(o.warnings, "%s\n", error.c_str());
      }
      ++nextEvent;
      // A Deliver record is written only when characters are posted, just before
      // deliverPostedChars sends them.
      if (o.recorder && !s.posted.empty()) {
        o.recorder->write(DriveEvent::of(DriveEvent::Kind::Deliver, now));
      }
      s.deliverPostedChars();
    }
  };
  TickOutputs outputs(s, o);
  // The tick hook is installed only when there is output to write or a recorder to flush.
  if (outputs.wanted() || o.recorder) {
    hooks.afterTick = [&](double tickMs) {
      if (outputs.wanted()) outputs.afterTick(tickMs);
      if (o.recorder) o.recorder->flush();
    };
  }
  if (o.recorder) {
    // Each clock step is written to the recorder before it runs, with its kind.
    hooks.beforeStep = [&](SimulatedClock::Hooks::Step step, double ms) {
      using Step = SimulatedClock::Hooks::Step;
      switch (step) {
        case Step::Deliver:
          o.recorder->write(DriveEvent::of(DriveEvent::Kind::Deliver, ms));
          break;
        case Step::Tick:
          o.recorder->tick(ms);
          break;
        case Step::PausedTick:
          o.recorder->tick(ms, true);
          break;
        case Step::Pass:
          o.recorder->pass(ms);
          break;
      }
    };
  }
  // The run ends where the driving window would close: after the fade-out at the end station.
  hooks.finished = [&s] { return s.windowClosing; };
  clock.runUntil(o.seconds * 1000.0, hooks);
  // A final call at the stopping time, after the clock has stopped.
  if (o.beforeInstant) o.beforeInstant(clock.nowMs());
  return RunResult{clock.ticks(), clock.passes(), clock.nowMs()};
}

}  // namespace rv
