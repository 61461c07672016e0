#include "platform/ffmpeg/ffmpeg_export.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace rv {
namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "rv-export-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A picture whose left part has the grey level `level` and whose last column is red: the frame
// carries its number, and the column shows whether an odd width repeats it.
std::vector<uint8_t> picture(int width, int height, uint8_t level) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 4];
      const bool edge = x == width - 1 && width > 1;
      px[0] = edge ? 0 : level;    // B
      px[1] = edge ? 0 : level;    // G
      px[2] = edge ? 255 : level;  // R
      px[3] = 255;
    }
  }
  return p;
}

struct SoundLength {
  int64_t stated = -1;   // the stream's duration in the file, in samples
  int64_t decoded = -1;  // the samples its packets decode to
};

// The first sound stream's length; -1 when the file has none.
SoundLength soundLength(const std::string& path) {
  SoundLength length;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return length;
  int64_t total = -1;
  avformat_find_stream_info(fmt, nullptr);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index >= 0 && codec) {
    const AVStream* stream = fmt->streams[index];
    length.stated = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 44100});
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    total = 0;
    auto drain = [&] {
      while (avcodec_receive_frame(ctx, frame) == 0) total += frame->nb_samples;
    };
    while (av_read_frame(fmt, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(ctx, packet) == 0) drain();
      av_packet_unref(packet);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
  avformat_close_input(&fmt);
  length.decoded = total;
  return length;
}

struct SizeCase {
  int width, height;
  int codedWidth, codedHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class FilmWriterSizes : public ::testing::TestWithParam<SizeCase> {};

// Each frame is found again in order with its own grey level, at the even size, with an odd
// width's last column repeated rather than left black.
TEST_P(FilmWriterSizes, KeepsEveryFrameInOrderAtAnEvenSize) {
  const SizeCase c = GetParam();
  TempFolder dir;
  const std::string path = dir / "film.mp4";
  FfmpegMovieWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(path, {c.width, c.height, 10, 44100}, error)) << error;
  constexpr int kFrames = 12;
  for (int i = 0; i < kFrames; ++i) {
    const auto p = picture(c.width, c.height, static_cast<uint8_t>(20 + 18 * i));
    ASSERT_TRUE(writer.addPicture(p.data(), c.width * 4));
  }
  ASSERT_TRUE(writer.finish(error)) << error;

  FfmpegVideoSource video;
  ASSERT_EQ(video.open(path), VideoOpenResult::Ok);
  EXPECT_EQ(video.length(), kFrames);
  for (int i = 0; i < kFrames; ++i) {
    FrameBuffer frame;
    ASSERT_TRUE(video.decodeFrame(i, frame)) << "frame " << i;
    ASSERT_EQ(frame.width, c.codedWidth);
    ASSERT_EQ(frame.height, c.codedHeight);
    const uint8_t* first = &frame.pixels[static_cast<size_t>(frame.height / 2) * frame.stride];
    if (c.width > 2) {
      EXPECT_NEAR(first[1], 20 + 18 * i, 6) << "frame " << i;  // the green of the grey
    }
    const uint8_t* last = first + (frame.width - 1) * 4;
    if (c.width > 2 && c.width % 2 == 1) {
      EXPECT_GT(last[2], 150) << "the added column is not the repeated red one, frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilmWriterSizes,
                         ::testing::Values(SizeCase{64, 36, 64, 36}, SizeCase{33, 19, 34, 20},
                                           SizeCase{1, 1, 2, 2}));

// The picture given is read within its bounds: here its last byte ends a page after which
// nothing may be read. The converter reads rows in blocks of pixels, and these widths are no
// multiple of them.
TEST(FilmWriterPictures, ReadsNothingBeyondThePicture) {
  const std::pair<int, int> sizes[] = {{2, 2}, {6, 4}, {34, 20}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (bytes + page - 1) / page + 1;
    void* map =
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* base = static_cast<uint8_t*>(map);
    ASSERT_EQ(mprotect(base + (pages - 1) * page, page, PROT_NONE), 0);
    uint8_t* pixels = base + (pages - 1) * page - bytes;
    const auto p = picture(width, height, 90);
    std::copy(p.begin(), p.end(), pixels);

    TempFolder dir;
    FfmpegMovieWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(dir / "film.mp4", {width, height, 10, 44100}, error)) << error;
    EXPECT_TRUE(writer.addPicture(pixels, width * 4));
    EXPECT_TRUE(writer.finish(error)) << error;
    munmap(map, pages * page);
  }
}

// The sound keeps its length to the sample in the file's index, a last stretch shorter than an
// encoder frame included, whatever the stretches it was given in; decoded, it is at most one
// encoder frame (1024 samples) longer.
TEST(FilmWriterSound, KeepsTheLengthOfTheSound) {
  TempFolder dir;
  const std::string path = dir / "film.mp4";
  FfmpegMovieWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(path, {16, 16, 10, 44100}, error)) << error;
  const auto p = picture(16, 16, 128);
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(writer.addPicture(p.data(), 16 * 4));
  std::vector<int16_t> tone(2 * 700);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (i / 2) / 44100.0));
  }
  int64_t given = 0;
  for (int stretch = 0; given + 700 <= 44100 + 333; ++stretch) {
    ASSERT_TRUE(writer.addSound(tone.data(), 700));
    given += 700;
  }
  ASSERT_TRUE(writer.finish(error)) << error;
  const SoundLength length = soundLength(path);
  EXPECT_EQ(length.stated, given);
  EXPECT_GE(length.decoded, given);
  EXPECT_LT(length.decoded, given + 1024);
}

// A file appears under its name only complete: until then it is NAME.part, and a film given up
// (or never finished) leaves neither.
TEST(FilmWriterFile, AppearsUnderItsNameOnlyWhenComplete) {
  TempFolder dir;
  const std::string path = dir / "film.mp4";
  const auto p = picture(16, 16, 64);
  std::string error;
  {
    FfmpegMovieWriter writer;
    ASSERT_TRUE(writer.open(path, {16, 16, 10, 44100}, error)) << error;
    ASSERT_TRUE(writer.addPicture(p.data(), 16 * 4));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(MovieWriter::partialPath(path)));
    writer.abandon();
    EXPECT_FALSE(fs::exists(MovieWriter::partialPath(path)));
    EXPECT_FALSE(writer.finish(error));
    EXPECT_FALSE(fs::exists(path));
  }
  {
    FfmpegMovieWriter writer;
    ASSERT_TRUE(writer.open(path, {16, 16, 10, 44100}, error)) << error;
    ASSERT_TRUE(writer.addPicture(p.data(), 16 * 4));
  }  // never finished
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(MovieWriter::partialPath(path)));
  // An earlier film of that name stays as it was until the new one is complete.
  std::ofstream(path) << "an older film";
  {
    FfmpegMovieWriter writer;
    ASSERT_TRUE(writer.open(path, {16, 16, 10, 44100}, error)) << error;
    ASSERT_TRUE(writer.addPicture(p.data(), 16 * 4));
    EXPECT_EQ(fs::file_size(path), 13u);
    ASSERT_TRUE(writer.finish(error)) << error;
    EXPECT_GT(fs::file_size(path), 100u);
  }
}

struct OpenFailure {
  const char* name;
  std::string file;  // under the test's folder
  int width, height;
  const char* says;
};

void PrintTo(const OpenFailure& c, std::ostream* os) {
  *os << c.name;
}

class FilmWriterOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(FilmWriterOpenFailures, SaysWhyAndLeavesNothing) {
  const OpenFailure c = GetParam();
  TempFolder dir;
  fs::create_directory(dir / "folder.mp4");
  std::ofstream(dir / "plain") << "a file";
  const std::string path = dir / c.file;
  FfmpegMovieWriter writer;
  std::string error;
  EXPECT_FALSE(writer.open(path, {c.width, c.height, 30, 44100}, error));
  EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(MovieWriter::partialPath(path)));
  const auto p = picture(16, 16, 64);
  EXPECT_FALSE(writer.addPicture(p.data(), 16 * 4));
  EXPECT_FALSE(writer.finish(error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilmWriterOpenFailures,
    ::testing::Values(OpenFailure{"missing_folder", "missing/film.mp4", 16, 16, "No such file"},
                      OpenFailure{"file_as_folder", "plain/film.mp4", 16, 16, "Not a directory"},
                      OpenFailure{"folder_as_file", "folder.mp4", 16, 16, "a folder"},
                      OpenFailure{"no_pixels", "film.mp4", 0, 16, "picture size"},
                      OpenFailure{"too_wide", "film.mp4", 20000, 16, "picture size"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rv
