// The driving state's mode codes as named values. The numbers are those the trace, the value
// display and saved files write, and they keep their order: a comparison such as
// `patternState >= PatternState::Brake` reads as the rules read the numbers.
#pragma once

#include <cstdint>
#include <string>

namespace rv {

// Which video the view shows.
enum class MovieMode : int32_t {
  RouteVideo = 0,    // the route's own video, following the train
  SideStanding = 1,  // a side video played while the train stands ([MovieStop])
  SideRunning = 2,   // a side video played while the train runs ([MovieSwitch])
  Switching = 9,     // a switch between videos in progress
};

// What the traction does: neither, the electric brake, or power.
enum class DriveState : int32_t { Coasting = 0, ElectricBraking = 1, Powering = 2 };

// A diesel railcar's engine (an electric car's is always running).
enum class EngineState : int32_t { Stopping = -2, Starting = -1, Stopped = 0, Running = 1 };

// The pattern protection's state: none, the approach warning, the pattern brake, the stop brake.
enum class PatternState : int32_t { None = 0, Approach = 1, Brake = 2, StopBrake = 3 };

// The number a mode writes in the trace and the value display.
template <typename Mode>
constexpr int32_t modeNumber(Mode m) {
  return static_cast<int32_t>(m);
}
template <typename Mode>
std::string modeText(Mode m) {
  return std::to_string(modeNumber(m));
}

}  // namespace rv
