// The input script of a headless run: one event per line, "TIME_MS COMMAND [ARGS]"; lines
// beginning with "#" and empty lines are skipped.
#pragma once

#include <string>
#include <vector>

namespace rv {

class DrivingSession;

struct ScriptEvent {
  double timeMs = 0;
  std::string
      command;  // power+ power- brake+ brake- eb neutral reverser notch key keyup char serial
  std::vector<std::string> args;
  int line = 0;
};

// A non-negative decimal number as people write it: digits, optionally a point and more digits
// ("1500", "16.667"). No sign, exponent, hexadecimal, "inf" or "nan".
bool parsePlainDecimal(const std::string& text, double& out);

// Parses the script text; returns false with `error` naming the line of the first bad event.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

// Delivers one event to the session. Returns false with `error` when the session has no handler
// for it yet.
bool applyScriptEvent(DrivingSession& s, const ScriptEvent& e, std::string& error);

}  // namespace rv
