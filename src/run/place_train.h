// Putting the train down on the line: at the start of a run, by the Move menu (and the overrun
// dialog's retry, which moves to the station it overran), by restoring a saved state, and by the
// debug jumps of the video. Every quantity that belongs to where the train stands is reset here,
// in one place; what differs between the four is what the placement says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rv {

class DrivingSession;

struct Placement {
  enum class Kind {
    Start,    // the run begins at its start station (the video was just opened)
    Move,     // the Move menu's station, standing before its departure
    Restore,  // a saved state, running on or standing
    Jump,     // a debug jump of the video: only the picture moves, the run goes on
  };
  Kind kind = Kind::Start;
  int32_t frame = 0;  // the video frame the train stands at
  double positionCm = 0;
  double speedKmh = 0;
  int brakeHandle = 0;     // the brake handle's (and the notches') position
  bool doorsOpen = false;  // standing at a platform with the doors open (the start of a run)
  // The stop it runs to, and how far off that is.
  std::optional<int> nextStation;  // kept as it is when not given
  double stopTargetCm = 0;
  double remainingCm = 0;
  std::optional<int32_t> clockTicks;  // the clock, when the placement sets it
  int32_t precedingTrainFrame = 0;
  int manualAnnounceIndex = 0;
  std::optional<int> stationsPassed, currentStation;
  std::optional<std::string> stationText;
};

void placeTrain(DrivingSession& s, const Placement& p);

}  // namespace rv
