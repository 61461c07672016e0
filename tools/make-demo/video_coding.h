// How the demo's videos are coded: the x264 settings, shared by the generator and by the tests
// that make small videos coded as the packs' route videos are.
#pragma once

#include <string>

namespace demo {

struct VideoCoding {
  int keyint = 25;  // a key frame every keyint frames
  int bframes = 0;  // B-frames between reference frames (x264 makes some of them references)
  int crf = 28;     // quality: lower is better and larger
};

// The default pack: short groups of pictures without B-frames, cheap to enter anywhere.
inline constexpr VideoCoding kDemoCoding{};
// As a camera or an encoder left at its defaults writes H.264: a key frame every ten seconds
// and three B-frames, of which x264 keeps the middle one as a reference (a "pyramid").
inline constexpr VideoCoding kCameraCoding{300, 3, 28};

// The ffmpeg arguments that code the frames read from the pipe as H.264 (after "-i -").
inline std::string x264Arguments(const VideoCoding& c) {
  const std::string keyint = std::to_string(c.keyint);
  return "-an -c:v libx264 -preset superfast -crf " + std::to_string(c.crf) + " -bf " +
         std::to_string(c.bframes) + (c.bframes > 0 ? " -b_strategy 1 -b-pyramid normal" : "") +
         " -g " + keyint + " -keyint_min " + keyint +
         " -sc_threshold 0 -pix_fmt yuv420p -threads 2 -fflags +bitexact -flags:v +bitexact";
}

}  // namespace demo
