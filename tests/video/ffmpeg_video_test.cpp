#include "platform/ffmpeg/ffmpeg_video.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "video/straight_decode.h"
#include "video_coding.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
}

namespace fs = std::filesystem;

namespace rv {
namespace {

// Every test video shows its own frame number: a red strip on top (to check the byte order)
// and below it a 4 x 3 grid of black and white blocks, one bit of the number each. Blocks this
// large survive lossy compression.
constexpr int kBits = 12;

struct VideoSpec {
  const char* name;
  std::string codecArgs;
  int frames;
  int width;
  int height;
  const char* container = "avi";
};
void PrintTo(const VideoSpec& spec, std::ostream* os) {
  *os << spec.name;
}

const VideoSpec kMjpeg{"mjpeg", "-c:v mjpeg -q:v 3", 100, 160, 112};
const VideoSpec kH264{"h264", "-c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p", 100, 160, 112};
const VideoSpec kH264BFrames{"h264_bframes", "-c:v libx264 -bf 3 -g 25 -pix_fmt yuv420p", 100, 160,
                             112};
// Matroska indexes key frames only, so the frames are counted by reading the packets.
const VideoSpec kMatroskaBFrames{
    "h264_bframes_mkv", "-c:v libx264 -bf 3 -g 25 -pix_fmt yuv420p", 100, 160, 112, "mkv"};
const VideoSpec kLargeMjpeg{"large_mjpeg", "-c:v mjpeg -q:v 3", 40, 320, 224};
// Widths that are no multiple of 16 pixels: an odd multiple of 8, and no multiple of 8.
const VideoSpec kH264Width168{"h264_width_168", "-c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p", 100,
                              168, 112};
const VideoSpec kH264Width170{"h264_width_170", "-c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p", 100,
                              170, 112};
// Coded as the high-definition demo pack's route video: a key frame every 300 frames and
// B-frames, some of them references.
const VideoSpec kCameraCoded{"h264_camera", demo::x264Arguments(demo::kCameraCoding), 700, 160,
                             112};

int stripHeight(int height) {
  return height / 7;
}

// Top-left corner of the block that carries bit `bit`.
void blockOrigin(int width, int height, int bit, int& x, int& y) {
  int blockWidth = width / 4;
  int blockHeight = (height - stripHeight(height)) / 3;
  x = (bit % 4) * blockWidth;
  y = stripHeight(height) + (bit / 4) * blockHeight;
}

std::vector<uint8_t> paintFrame(int n, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  int blockWidth = width / 4;
  int blockHeight = (height - stripHeight(height)) / 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (y < stripHeight(height)) {
        p[0] = 255, p[1] = 0, p[2] = 0;
        continue;
      }
      int bit = ((y - stripHeight(height)) / blockHeight) * 4 + x / blockWidth;
      uint8_t level = (bit < kBits && ((n >> bit) & 1)) ? 255 : 0;
      p[0] = p[1] = p[2] = level;
    }
  }
  return rgb;
}

// The number a decoded frame shows, or -1 when any block is neither clearly black nor white.
int numberShown(const FrameBuffer& frame) {
  int blockWidth = frame.width / 4;
  int blockHeight = (frame.height - stripHeight(frame.height)) / 3;
  int n = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    int x0, y0;
    blockOrigin(frame.width, frame.height, bit, x0, y0);
    int sum = 0, count = 0;
    for (int y = y0 + blockHeight / 4; y < y0 + blockHeight * 3 / 4; ++y) {
      for (int x = x0 + blockWidth / 4; x < x0 + blockWidth * 3 / 4; ++x) {
        const uint8_t* p = &frame.pixels[static_cast<size_t>(y) * frame.stride + x * 4];
        sum += p[0] + p[1] + p[2];
        count += 3;
      }
    }
    int level = sum / count;
    if (level > 192) {
      n |= 1 << bit;
    } else if (level >= 64) {
      return -1;
    }
  }
  return n;
}

// A private folder for the videos of this test process, removed at the end.
class VideoFolder : public ::testing::Environment {
 public:
  static fs::path path() {
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "rv_video_test_XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      folder_ = pattern;
    }
    return folder_;
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

 private:
  static inline fs::path folder_;
};
[[maybe_unused]] auto* const kVideoFolder = ::testing::AddGlobalTestEnvironment(new VideoFolder);

bool runFfmpeg(const std::string& args) {
  std::string command = "ffmpeg -nostdin -loglevel error -y " + args;
  return std::system(command.c_str()) == 0;
}

// Encodes the numbered frames with the ffmpeg program (once per test process).
std::string video(const VideoSpec& spec) {
  static std::map<std::string, std::string> made;
  auto found = made.find(spec.name);
  if (found != made.end()) return found->second;
  std::string path =
      (VideoFolder::path() / (std::string(spec.name) + "." + spec.container)).string();
  std::string command = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                        std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                        " -r 25 -i - " + spec.codecArgs + " " + path;
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) return {};
  for (int n = 0; n < spec.frames; ++n) {
    std::vector<uint8_t> rgb = paintFrame(n, spec.width, spec.height);
    fwrite(rgb.data(), 1, rgb.size(), pipe);
  }
  if (pclose(pipe) != 0) return {};
  made[spec.name] = path;
  return path;
}

std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = (VideoFolder::path() / name).string();
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------------------------------------
// Frame addressing, for each kind of video the program meets.

class FrameAddressing : public ::testing::TestWithParam<VideoSpec> {
 protected:
  void SetUp() override {
    path_ = video(GetParam());
    ASSERT_FALSE(path_.empty()) << "ffmpeg could not encode the test video";
    ASSERT_EQ(source_.open(path_), VideoOpenResult::Ok);
  }

  // Decodes frame n and returns the number it shows (-2 when the decode was refused).
  int show(int n) {
    if (!source_.decodeFrame(n, frame_)) return -2;
    return numberShown(frame_);
  }

  std::string path_;
  FfmpegVideoSource source_;
  FrameBuffer frame_;
};

TEST_P(FrameAddressing, DeliversFullFramesAsBgrx) {
  const VideoSpec& spec = GetParam();
  EXPECT_TRUE(source_.isOpen());
  EXPECT_EQ(source_.length(), spec.frames);
  ASSERT_EQ(show(0), 0);
  EXPECT_EQ(frame_.width, spec.width);
  EXPECT_EQ(frame_.height, spec.height);
  // Rows a multiple of 64 bytes apart, as close as that allows.
  EXPECT_EQ(frame_.stride, (spec.width * 4 + 63) / 64 * 64);
  ASSERT_EQ(frame_.pixels.size(), static_cast<size_t>(frame_.stride) * spec.height);
  // Pixels of the red strip, to the last column: bytes B, G, R, X with X = 255.
  for (int x : {10, spec.width - 1}) {
    const uint8_t* red =
        &frame_.pixels[static_cast<size_t>(stripHeight(spec.height) / 2) * frame_.stride + x * 4];
    EXPECT_LT(red[0], 64);
    EXPECT_LT(red[1], 64);
    EXPECT_GT(red[2], 192);
    EXPECT_EQ(red[3], 255);
  }
}

// The mean of one colour channel over the middle of the block that carries bit `bit`.
int blockLevel(const FrameBuffer& frame, int bit, int channel) {
  int x0, y0;
  blockOrigin(frame.width, frame.height, bit, x0, y0);
  const int blockWidth = frame.width / 4;
  const int blockHeight = (frame.height - stripHeight(frame.height)) / 3;
  long sum = 0, count = 0;
  for (int y = y0 + blockHeight / 3; y < y0 + blockHeight * 2 / 3; ++y) {
    for (int x = x0 + blockWidth / 3; x < x0 + blockWidth * 2 / 3; ++x) {
      sum += frame.pixels[static_cast<size_t>(y) * frame.stride + x * 4 + channel];
      ++count;
    }
  }
  return count ? static_cast<int>(sum / count) : -1;
}

TEST_P(FrameAddressing, DeliversFramesAtTheOutputSize) {
  const VideoSpec& spec = GetParam();
  struct Size {
    int width, height;
  };
  // Its own size (0 x 0), enlarged as a full-screen window shows it, halved, and odd sizes.
  const Size sizes[] = {{0, 0},
                        {spec.width * 9 / 4, spec.height * 9 / 4},
                        {spec.width / 2, spec.height / 2},
                        {spec.width + 41, spec.height - 17},
                        {spec.width * 2 + 1, spec.height * 2 + 1}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    source_.setOutputSize(size.width, size.height);
    // Frame 5 shows bits 0 and 2 white, the others black.
    ASSERT_TRUE(source_.decodeFrame(5, frame_));
    const int width = size.width ? size.width : spec.width;
    const int height = size.height ? size.height : spec.height;
    EXPECT_EQ(frame_.width, width);
    EXPECT_EQ(frame_.height, height);
    EXPECT_EQ(frame_.stride, (width * 4 + 63) / 64 * 64);
    ASSERT_EQ(frame_.pixels.size(), static_cast<size_t>(frame_.stride) * height);
    EXPECT_EQ(numberShown(frame_), 5);
    // White is white and black is black in every channel: the samples' range is converted once.
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_GT(blockLevel(frame_, 0, channel), 240) << "channel " << channel;
      EXPECT_GT(blockLevel(frame_, 2, channel), 240) << "channel " << channel;
      EXPECT_LT(blockLevel(frame_, 1, channel), 15) << "channel " << channel;
      EXPECT_LT(blockLevel(frame_, 11, channel), 15) << "channel " << channel;
    }
    // The red strip, bytes B, G, R, X with X = 255, all along the last row of it.
    const size_t row = static_cast<size_t>(stripHeight(height) / 2) * frame_.stride;
    for (int x : {0, width / 2, width - 1}) {
      const uint8_t* red = &frame_.pixels[row + static_cast<size_t>(x) * 4];
      EXPECT_LT(red[0], 64);
      EXPECT_LT(red[1], 64);
      EXPECT_GT(red[2], 192);
      EXPECT_EQ(red[3], 255);
    }
  }
}

TEST_P(FrameAddressing, FindsEachFrameWhateverWasDecodedBefore) {
  // Single steps, repeats, skips within and across groups of pictures (a key frame every 25
  // frames), steps backwards over a key frame, long jumps both ways, the last frame.
  const int order[] = {0,  1, 2,  2,  5,  24, 25, 26, 23, 22, 40, 45, 99, 98,
                       97, 0, 50, 49, 51, 75, 74, 12, 76, 99, 1,  60, 59, 58};
  for (int n : order) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(show(n), n);
  }
}

TEST_P(FrameAddressing, PlaysEveryFrameForwardsToTheEnd) {
  for (int n = 0; n < GetParam().frames; ++n) ASSERT_EQ(show(n), n);
}

TEST_P(FrameAddressing, StepsBackwardsThroughEveryFrame) {
  for (int n = GetParam().frames - 1; n >= 0; --n) ASSERT_EQ(show(n), n);
}

TEST_P(FrameAddressing, RefusesFramesOutsideTheVideoAndLeavesTheBitmapAlone) {
  ASSERT_EQ(show(10), 10);
  FrameBuffer untouched;
  untouched.width = 3;
  untouched.height = 2;
  untouched.stride = 12;
  untouched.pixels.assign(24, 0x5a);
  int length = source_.length();
  for (int n : {-1, length, length + 1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    FrameBuffer out = untouched;
    EXPECT_FALSE(source_.decodeFrame(n, out));
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.stride, 12);
    EXPECT_EQ(out.pixels, untouched.pixels);
  }
  // A refused request does not disturb the decoder's position.
  EXPECT_EQ(show(11), 11);
}

INSTANTIATE_TEST_SUITE_P(Videos, FrameAddressing,
                         ::testing::Values(kMjpeg, kH264, kH264BFrames, kMatroskaBFrames,
                                           kCameraCoded, kH264Width168, kH264Width170),
                         [](const auto& info) { return std::string(info.param.name); });

// Without reordering in the B-frame video the test above would prove nothing about counting
// decoder outputs.
TEST(TestVideos, BFrameVideoReallyReordersFrames) {
  std::string path = video(kH264BFrames);
  AVFormatContext* format = nullptr;
  ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
  ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
  EXPECT_GT(format->streams[0]->codecpar->video_delay, 0);
  avformat_close_input(&format);
}

// ---------------------------------------------------------------------------------------------
// Opening.

struct OpenFailure {
  const char* what;
  std::string (*makeFile)();
  VideoOpenResult expected;
};
void PrintTo(const OpenFailure& failure, std::ostream* os) {
  *os << failure.what;
}

const OpenFailure kOpenFailures[] = {
    {"missing file", [] { return (VideoFolder::path() / "nothing_here.avi").string(); },
     VideoOpenResult::CannotOpen},
    {"folder", [] { return VideoFolder::path().string(); }, VideoOpenResult::CannotOpen},
    {"fifo",  // refused at once, never waiting for a writer
     [] {
       std::string path = (VideoFolder::path() / "pipe.avi").string();
       ::unlink(path.c_str());
       return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
     },
     VideoOpenResult::CannotOpen},
    {"text file", [] { return writeFile("notes.avi", "[Route]\r\nThis is not a video.\r\n"); },
     VideoOpenResult::BadFormat},
    {"random bytes",
     [] {
       std::string bytes(64 * 1024, '\0');
       unsigned state = 12345;
       for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
       return writeFile("noise.avi", bytes);
     },
     VideoOpenResult::BadFormat},
    {"empty file", [] { return writeFile("empty.avi", ""); }, VideoOpenResult::BadFormat},
    {"read error", [] { return std::string("/proc/self/mem"); }, VideoOpenResult::ReadError},
    {"audio only",
     [] {
       std::string path = (VideoFolder::path() / "tone.wav").string();
       return runFfmpeg("-f lavfi -i sine=duration=1 " + path) ? path : std::string();
     },
     VideoOpenResult::NoStream},
    {"codec without decoder",
     [] {
       // The MJPEG video with its codec tag, in the stream header and the format chunk,
       // replaced by one no decoder knows.
       std::string bytes = readFile(video(kMjpeg));
       size_t header = std::min<size_t>(bytes.size(), 4096);
       for (size_t at = bytes.find("MJPG"); at < header; at = bytes.find("MJPG", at)) {
         bytes.replace(at, 4, "QZQZ");
       }
       return writeFile("unknown_codec.avi", bytes);
     },
     VideoOpenResult::NoDecoder},
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailures, ReportsTheReasonAndKeepsNothingOpen) {
  std::string bad = GetParam().makeFile();
  ASSERT_FALSE(bad.empty());
  FfmpegVideoSource source;
  EXPECT_EQ(source.open(bad), GetParam().expected);
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(source.length(), 0);

  // A failed open also closes the video that was open before.
  ASSERT_EQ(source.open(video(kMjpeg)), VideoOpenResult::Ok);
  EXPECT_EQ(source.open(bad), GetParam().expected);
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(source.length(), 0);
  FrameBuffer frame;
  EXPECT_FALSE(source.decodeFrame(0, frame));
  EXPECT_TRUE(frame.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFailures, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

TEST(FfmpegVideoOpen, ReportsOutOfMemory) {
  std::string path = video(kMjpeg);
  FfmpegVideoSource source;
  struct AllocationLimit {
    AllocationLimit() { av_max_alloc(1); }
    ~AllocationLimit() { av_max_alloc(INT_MAX); }
  };
  {
    AllocationLimit limit;
    EXPECT_EQ(source.open(path), VideoOpenResult::NoMemory);
  }
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(source.open(path), VideoOpenResult::Ok);
}

TEST(FfmpegVideoOpen, SecondVideoReplacesTheFirst) {
  FfmpegVideoSource source;
  FrameBuffer frame;
  ASSERT_EQ(source.open(video(kMjpeg)), VideoOpenResult::Ok);
  ASSERT_TRUE(source.decodeFrame(60, frame));

  ASSERT_EQ(source.open(video(kLargeMjpeg)), VideoOpenResult::Ok);
  EXPECT_EQ(source.length(), kLargeMjpeg.frames);
  ASSERT_TRUE(source.decodeFrame(39, frame));
  EXPECT_EQ(numberShown(frame), 39);
  EXPECT_EQ(frame.width, kLargeMjpeg.width);
  EXPECT_EQ(frame.height, kLargeMjpeg.height);
  // Frame 61 would follow the last decode of the first video; here it does not exist.
  EXPECT_FALSE(source.decodeFrame(61, frame));
  ASSERT_TRUE(source.decodeFrame(0, frame));
  EXPECT_EQ(numberShown(frame), 0);
}

// A recording cut short keeps the frame count of its header but loses the index at the end of
// the file: the length must be what is really there.
TEST(FfmpegVideoOpen, CountsTheFramesATruncatedFileReallyHas) {
  std::string bytes = readFile(video(kMjpeg));
  std::string path = writeFile("truncated.avi", bytes.substr(0, bytes.size() / 2));
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  int length = source.length();
  EXPECT_GT(length, 0);
  EXPECT_LT(length, kMjpeg.frames);
  FrameBuffer frame;
  ASSERT_TRUE(source.decodeFrame(length - 2, frame));
  EXPECT_EQ(numberShown(frame), length - 2);
  EXPECT_FALSE(source.decodeFrame(length, frame));
}

TEST(FfmpegVideoOpen, NothingToDecodeBeforeOpenOrAfterClose) {
  FfmpegVideoSource source;
  FrameBuffer frame;
  EXPECT_FALSE(source.decodeFrame(0, frame));
  ASSERT_EQ(source.open(video(kMjpeg)), VideoOpenResult::Ok);
  source.close();
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(source.length(), 0);
  EXPECT_FALSE(source.decodeFrame(0, frame));
  EXPECT_TRUE(frame.empty());
}

TEST(FfmpegVideoOpen, AcceptsWindowsStylePathWithOtherLetterCase) {
  fs::path folder = VideoFolder::path() / "Movies";
  fs::create_directories(folder);
  fs::copy_file(video(kMjpeg), folder / "Route.avi", fs::copy_options::overwrite_existing);
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(VideoFolder::path().string() + "\\MOVIES\\route.AVI"), VideoOpenResult::Ok);
  FrameBuffer frame;
  ASSERT_TRUE(source.decodeFrame(7, frame));
  EXPECT_EQ(numberShown(frame), 7);
}

// ---------------------------------------------------------------------------------------------
// Seeks that leave out what nothing needs deliver the frame of a decode of every picture.

// FFmpeg's moving test pattern, coded as the high-definition pack's route video is (a key frame
// every 300 frames, B-frames of which some are references): 700 frames, three groups.
constexpr int kMovingFrames = 700;
std::string movingVideo() {
  static const std::string path = [] {
    std::string p = (VideoFolder::path() / "moving_camera.avi").string();
    return runFfmpeg("-f lavfi -i testsrc2=size=320x180:rate=30 -frames:v " +
                     std::to_string(kMovingFrames) + " " +
                     demo::x264Arguments(demo::kCameraCoding) + " " + p)
               ? p
               : std::string();
  }();
  return path;
}

struct SeekWay {
  const char* name;
  int threads;  // 0: as many as the machine has
};
void PrintTo(const SeekWay& way, std::ostream* os) {
  *os << way.name;
}

class FastSeek : public ::testing::TestWithParam<SeekWay> {};

TEST_P(FastSeek, DeliversTheFramesOfAStraightDecode) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty()) << "ffmpeg could not encode the test video";
  FfmpegVideoSource source;
  source.setThreadCount(GetParam().threads);
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  // Key frames at 0, 300 and 600. The last frame of a group, back to the start, into the next
  // groups, single steps back over a key frame, a step back within a group beyond the pictures
  // kept, a long jump back, the last frame of the video.
  expectStraightFrames(source, path,
                       {299, 0, 598, 301, 300, 299, 450, 449, 600, 150, 140, 699, 298, 297, 601});
}

INSTANTIATE_TEST_SUITE_P(Threads, FastSeek,
                         ::testing::Values(SeekWay{"one_thread", 1}, SeekWay{"two_threads", 2},
                                           SeekWay{"machine", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FastSeekFixture, HasPicturesNoOtherRefersTo) {
  // Without them the tests above would prove nothing about leaving pictures out.
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  EXPECT_EQ(source.keyFrameAtOrBefore(299), 0);
  EXPECT_EQ(source.keyFrameAtOrBefore(300), 300);
  EXPECT_EQ(source.keyFrameAtOrBefore(699), 600);
}

TEST(FastSeekWork, DecodesOnlyWhatTheWantedFrameNeeds) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  FrameBuffer frame;
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "straight");
    FfmpegVideoSource source;
    source.setFastSeek(fast);
    ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
    ASSERT_TRUE(source.decodeFrame(310, frame));
    ASSERT_TRUE(source.decodeFrame(299, frame));
    const auto seek = source.lastSeek();
    // 300 pictures from the key frame to frame 299, and the reordering's few beyond.
    EXPECT_GE(seek.packetsRead + seek.packetsSkipped, 300);
    if (fast) {
      // A third or more of x264's pictures are B-frames no picture refers to.
      EXPECT_GE(seek.packetsSkipped, 90);
      EXPECT_LE(seek.packetsRead, 210);
    } else {
      EXPECT_EQ(seek.packetsSkipped, 0);
    }
  }
}

TEST(FastSeekWork, KeepsTheRecentPicturesForStepsBack) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  FrameBuffer frame;
  ASSERT_TRUE(source.decodeFrame(460, frame));
  const auto seek = source.lastSeek();
  // Up to seven frames back: among the last pictures decoded, no seek.
  expectStraightFrames(source, path, {455, 458, 453});
  EXPECT_EQ(source.lastSeek().packetsRead, seek.packetsRead);
  EXPECT_EQ(source.lastSeek().packetsSkipped, seek.packetsSkipped);
}

TEST(FastSeekWork, KeptFrameComesWithoutASeek) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  FfmpegVideoSource source;
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  ASSERT_TRUE(source.keepFrame(450));
  FrameBuffer frame;
  ASSERT_TRUE(source.decodeFrame(20, frame));  // elsewhere: a seek of its own
  const auto seek = source.lastSeek();
  EXPECT_LT(seek.packetsRead, 40);
  expectStraightFrames(source, path, {450});
  EXPECT_EQ(source.lastSeek().packetsRead, seek.packetsRead);
  // Forgotten, it is decoded again.
  source.forgetKeptFrames();
  expectStraightFrames(source, path, {450});
  EXPECT_GT(source.lastSeek().packetsRead, 40);
  // A new file forgets them too.
  ASSERT_TRUE(source.keepFrame(450));
  ASSERT_EQ(source.open(video(kMjpeg)), VideoOpenResult::Ok);
  EXPECT_FALSE(source.keepFrame(450));  // not in this video
}

TEST(FastSeekWork, AnInterruptStopsALongSeekAndLeavesTheSourceUsable) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  FfmpegVideoSource source;
  std::atomic<bool> stop{true};
  source.setInterruptFlag(&stop);
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  FrameBuffer frame;
  EXPECT_FALSE(source.decodeFrame(299, frame));
  EXPECT_TRUE(frame.empty());
  stop = false;
  expectStraightFrames(source, path, {299, 300});
  source.setInterruptFlag(nullptr);
}

TEST(FastSeekWork, AnInterruptedSeekIsTakenUpWhereItStopped) {
  const std::string path = movingVideo();
  ASSERT_FALSE(path.empty());
  for (int next : {299, 102}) {
    SCOPED_TRACE("then frame " + std::to_string(next));
    FfmpegVideoSource source;
    std::atomic<bool> stop{true};
    source.setInterruptFlag(&stop);
    ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
    FrameBuffer frame;
    // Stopped right after the seek to the key frame, on the way to frame 299.
    EXPECT_FALSE(source.decodeFrame(299, frame));
    EXPECT_EQ(source.decodePosition(), -1);
    stop = false;
    // Frame 299 goes on from there; frame 102, a B-frame no picture refers to, lies among the
    // pictures that seek leaves out and
    // needs a seek of its own. Either way the frame is the straight decode's.
    expectStraightFrames(source, path, {next});
    EXPECT_EQ(source.decodePosition(), next);
    source.setInterruptFlag(nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Which decoder.

// Whether this machine has a VA-API device FFmpeg can open.
bool machineHasVaapi() {
  AVBufferRef* device = nullptr;
  const bool ok = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) == 0;
  av_buffer_unref(&device);
  return ok;
}

TEST(FfmpegVideoDecoder, SaysWhichDecoderItUses) {
  FfmpegVideoSource source;
  EXPECT_EQ(source.decoderInfo().kind, DecoderInfo::Kind::None);
  // Auto tries VA-API and falls back to software without a word; the machines that run these
  // tests have no graphics card, so this is the fallback there.
  ASSERT_EQ(source.open(video(kH264)), VideoOpenResult::Ok);
  FrameBuffer frame;
  ASSERT_TRUE(source.decodeFrame(30, frame));
  EXPECT_EQ(numberShown(frame), 30);
  const DecoderInfo automatic = source.decoderInfo();
  EXPECT_EQ(automatic.codec, "h264");
  EXPECT_EQ(automatic.kind,
            machineHasVaapi() ? DecoderInfo::Kind::Vaapi : DecoderInfo::Kind::Software);

  source.setDecoderChoice(DecoderChoice::Software);
  ASSERT_EQ(source.open(video(kH264)), VideoOpenResult::Ok);
  EXPECT_EQ(source.decoderInfo().kind, DecoderInfo::Kind::Software);
  // A small video decodes on one thread: handing its pictures between threads costs more.
  EXPECT_EQ(source.decoderInfo().threads, 1);
  source.close();
  EXPECT_EQ(source.decoderInfo().kind, DecoderInfo::Kind::None);
}

TEST(FfmpegVideoDecoder, HighDefinitionDecodesOnFrameThreads) {
  const std::string path = (VideoFolder::path() / "hd.avi").string();
  ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v 12 " +
                        demo::x264Arguments(demo::kCameraCoding) + " " + path));
  FfmpegVideoSource source;
  source.setDecoderChoice(DecoderChoice::Software);
  ASSERT_EQ(source.open(path), VideoOpenResult::Ok);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(source.decoderInfo().threads, 1);
  }
  expectStraightFrames(source, path, {11, 0, 5});
}

}  // namespace
}  // namespace rv
