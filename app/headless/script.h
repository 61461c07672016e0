// The input script of a headless run: one event per line, "TIME_MS COMMAND [ARGS]"; lines
// beginning with "#" and empty lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

class DrivingSession;
class MemoryController;

struct ScriptEvent {
  double timeMs = 0;
  std::string command;  // power+ power- brake+ brake- eb neutral reverser notch key keyup char
                        // serial controller
  std::vector<std::string> args;
  int line = 0;
};

// A non-negative decimal number as people write it: digits, optionally a point and more digits
// ("1500", "16.667"). No sign, exponent, hexadecimal, "inf" or "nan".
bool parsePlainDecimal(const std::string& text, double& out);

// Parses the script text; returns false with `error` naming the line of the first bad event.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

// The arguments of "controller X Y BUTTONS": axes -32768 ... 32767 and a mask of buttons 0 ... 15
// (decimal, or hexadecimal with 0x). False when one is out of range or no number.
bool parseControllerArgs(const std::vector<std::string>& args, int32_t& x, int32_t& y,
                         uint32_t& buttons);

// Delivers one event to the session; `controller` is the in-memory game controller that
// "controller" events set (null: the run has none). Returns false with `error` when the event
// cannot be delivered.
bool applyScriptEvent(DrivingSession& s, const ScriptEvent& e, std::string& error,
                      MemoryController* controller = nullptr);

}  // namespace rv
