// Seeks in the demo packs' route videos deliver the frames of a decode of every picture: the
// default pack's (short groups of pictures, no B-frames) always, the high-definition pack's
// (1920 x 1080, a key frame every 300 frames, B-frames) when it was made.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"
#include "video/straight_decode.h"

namespace rv {
namespace {

struct PackVideo {
  const char* name;
  const char* pack;
};
void PrintTo(const PackVideo& v, std::ostream* os) {
  *os << v.name;
}

class PackVideos : public ::testing::TestWithParam<PackVideo> {};

TEST_P(PackVideos, SeeksDeliverTheFramesOfAStraightDecode) {
  const std::string pack = GetParam().pack;
  if (!std::filesystem::exists(pack + "/railvane.dat")) GTEST_SKIP() << "no pack in " << pack;
  const std::string path = pack + "/movie/lumen.avi";
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  const int length = source.length();
  // The second group of pictures and one in the middle of the video.
  const int first = source.keyFrameAtOrBefore(length / 8);
  const int second = source.keyFrameAtOrBefore(length / 2);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  // The frame before the key frame that follows `first`.
  int last = first + 1;
  while (last + 1 < length && source.keyFrameAtOrBefore(last + 1) == first) ++last;
  ASSERT_LT(last + 1, length);
  ASSERT_EQ(source.keyFrameAtOrBefore(last + 1), last + 1);
  std::vector<int> order = {
      last,         // a seek to the end of a group
      last + 1,     // on across the next key frame
      first,        // back to the first group's key frame
      first - 1,    // a step back across it
      second + 60,  // into another group
  };
  // Steps back through the pictures that seek decoded for them: the first of these are decoded
  // beside pictures it left out.
  for (int n = second + 59; n >= second + 52; --n) order.push_back(n);
  order.insert(order.end(), {
                                second + 64,  // on a few frames
                                second + 1,   // back near the key frame
                                length - 1,   // the last frame
                            });
  expectStraightFrames(source, path, order);
}

INSTANTIATE_TEST_SUITE_P(Demo, PackVideos,
                         ::testing::Values(PackVideo{"demo", RV_DEMO_DIR},
                                           PackVideo{"demo_hd", RV_DEMO_HD_DIR}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rv
