// The reference every seek is held to: frame n as a decode of every picture from its key frame,
// on one thread, gives it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"

namespace rv {

// Frame n of the video as a straight decode gives it; empty when it cannot be decoded.
inline FrameBuffer straightFrame(const std::string& path, int n) {
  FfmpegVideoSource source;
  source.setFastSeek(false);
  source.setThreadCount(1);
  source.setDecoderChoice(DecoderChoice::Software);
  FrameBuffer frame;
  if (source.open(path) != VideoOpenResult::Ok || !source.decodeFrame(n, frame)) return {};
  return frame;
}

// Asks `source` for each frame in turn and compares it with the straight decode, bit for bit.
inline void expectStraightFrames(FfmpegVideoSource& source, const std::string& path,
                                 const std::vector<int>& order) {
  std::map<int, FrameBuffer> straight;
  for (int n : order) {
    SCOPED_TRACE("frame " + std::to_string(n));
    FrameBuffer got;
    ASSERT_TRUE(source.decodeFrame(n, got));
    auto it = straight.find(n);
    if (it == straight.end()) it = straight.emplace(n, straightFrame(path, n)).first;
    ASSERT_FALSE(it->second.empty());
    EXPECT_EQ(got.number, n);
    EXPECT_EQ(got.width, it->second.width);
    EXPECT_TRUE(got.pixels == it->second.pixels) << "the frame differs from a straight decode";
  }
}

}  // namespace rv
