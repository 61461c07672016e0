// The command line of the desktop program: the program folder, help and version, and Qt's own
// options, which are handed on to Qt. Anything else is a wrong argument.
#pragma once

#include <string>
#include <vector>

#include "platform/video.h"

namespace rv {

struct DesktopArgs {
  enum class Action { Run, Help, Version, Wrong };
  Action action = Action::Run;
  std::string root;                             // --root DIR; empty: the current folder
  std::string replay;                           // --replay FILE, absolute; empty: none
  DecoderChoice decoder = DecoderChoice::Auto;  // --decoder auto|software
  std::vector<std::string> qtArgs;              // the program name and Qt's options, in their order
  std::string error;                            // what was wrong (Action::Wrong)
};

// Reads argv (argv[0] is the program name). --help and --version win over everything else
// that follows them, a wrong argument over what follows it.
DesktopArgs parseDesktopArgs(int argc, const char* const* argv);

// The help text: every option, what it does, the environment it reads and the exit statuses.
std::string desktopUsage();

// Exit status of a wrong argument (EX_USAGE).
constexpr int kExitWrongArgument = 64;

}  // namespace rv
