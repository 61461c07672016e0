// The preceding train: a point on the video's frame scale that runs from station to station by
// the route's "[Pre_Train]" timetable, ahead of the player's train. Its frame sets the signals.
#pragma once

#include "state/driving_state.h"

namespace rv {

// Moves the preceding train by one dynamics step of `frameMs` milliseconds. It moves only while
// it is on the line (frame 0 means it has left) and not behind the player's train.
void movePrecedingTrain(DrivingState& st, double frameMs);

// A preceding train past the end of its run starts again from frame 0.
void resetPrecedingTrainAtEnd(DrivingState& st);

}  // namespace rv
