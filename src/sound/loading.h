// Loading the sounds of a run into the mixer's channels, and the clock at which the run starts.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

class DrivingSession;

// The length of a WAV file in whole seconds from its canonical header: the data size (offset 40)
// divided by the bytes per second (offset 28). 0 when the file cannot be read or the rate is 0.
int waveSeconds(const std::string& path);

// Binds every vehicle sound, route sound, motor layer and gear sound to its channel, checks the
// call-out clips, and sets the start clock. A missing file gives "<folder><name>が見つかりません".
std::optional<LoadError> loadSounds(DrivingSession& s);

}  // namespace rv
