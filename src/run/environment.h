// Puts a loaded run at its start station: the derived route positions, the load-compensated
// maxima, then every start value of the driving state, the start texts, lamps and menu checks.
#pragma once

#include <optional>

#include "data/load_error.h"

namespace rv {

class DrivingSession;

// Runs after every file of the run is loaded (and the video opened). Returns the error that ends
// the start-up: a vehicle with an electro-pneumatic or electric-command brake and fewer than
// three brake positions. Starting the run (the timer and movieReady) is left to the caller.
std::optional<LoadError> setUpEnvironment(DrivingSession& s);

}  // namespace rv
