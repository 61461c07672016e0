// Loading the sounds of a run into the mixer's channels, and the clock at which the run starts.
#pragma once

#include <optional>
#include <string>

#include "data/load_error.h"

namespace rv {

struct DrivingState;
class Mixer;
class UiPort;

// The length of a WAV file in whole seconds: the size of the data the file really holds divided by
// the bytes per second of its format chunk. 0 when the file cannot be read or the rate is 0.
int waveSeconds(const std::string& path);

// Binds every vehicle sound, route sound, motor layer and gear sound to its channel, checks the
// call-out clips, and sets the start clock; the title window's status line tells each stage. A
// missing file gives "<folder><name>が見つかりません", one that cannot be played
// "<folder><name>を読み込めません". The sound desk then knows the loaded waves and reads the
// channels as loading left them.
std::optional<LoadError> loadSounds(DrivingState& st, Mixer& mixer, UiPort& ui);

}  // namespace rv
