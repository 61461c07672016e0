// A headless run on the simulated clock of run/simulated_clock.h: the script's events delivered
// before the tick and the pass of their instant, one trace row after every tick.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "autodrive.h"
#include "run/drive_recording.h"
#include "run/drive_replay.h"
#include "run/trace.h"
#include "script.h"

namespace rv {

class DrivingSession;

struct RunOptions {
  double frameMs = 16.667;
  double seconds = 60;
  std::FILE* trace = nullptr;         // CSV trace; none when null
  std::FILE* log = nullptr;           // protection log as CSV; none when null
  DriveMode drive = DriveMode::None;  // an automatic driver besides the script
  std::FILE* warnings = nullptr;
  MemoryController* controller = nullptr;  // set by "controller" events; none when null
  // Opens an auxiliary window ("window" events); false with a message when it cannot.
  std::function<bool(const ScriptEvent&, std::string&)> openWindow;
  // Called before every instant with its time (the sound is rendered up to it), and after every
  // tick (the sound log, the pictures of the auxiliary windows).
  std::function<void(double nowMs)> beforeInstant;
  std::function<void(double tickMs)> afterTick;
  // Writes the run as a drive recording (every step, script event and turn of the driver).
  DriveRecorder* recorder = nullptr;
};

struct RunResult {
  long ticks = 0;
  long passes = 0;
  double simulatedMs = 0;
};

// A script event as one line of the script.
std::string scriptLineText(const ScriptEvent& e);

// Runs a drive recording (the session built on ports that replay it) to its end, or until
// `seconds` of its time have passed when `limitSeconds`; the trace, the log and the hooks as a
// run on the simulated clock has them. The automatic driver and the script are the recording's.
RunResult runReplay(DrivingSession& s, DriveReplayer& replayer, const RunOptions& options,
                    bool limitSeconds);

// Runs until `seconds` of simulated time have passed or the run has ended (the train stood at the
// end station, or the last one, and the driving window would close).
RunResult runSimulated(DrivingSession& s, const std::vector<ScriptEvent>& script,
                       const RunOptions& options);

}  // namespace rv
