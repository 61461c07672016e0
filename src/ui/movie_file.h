// What the title window needs of its opening movie besides the pictures (which the video source
// decodes): the sound track, played through the mixer, and the frame rate that paces the
// pictures. Both are read with FFmpeg; a file without them is an ordinary case.
#pragma once

#include <optional>
#include <string>

#include "platform/mixer_kernel.h"

namespace rv {

// The longest sound track that is decoded; the rest of a longer one is not heard.
constexpr int kMovieSoundSecondsLimit = 600;

// The first sound track of the movie at `path` (a path of this system), decoded whole and mixed
// down to mono at its own sample rate. nullopt when the file has no sound track that decodes.
std::optional<Wave> decodeMovieSound(const std::string& path);

// Frames per second of the movie's first video stream; 0 when the file does not say.
double movieFrameRate(const std::string& path);

}  // namespace rv
