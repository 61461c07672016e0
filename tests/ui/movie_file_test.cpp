/*
 * Checks the movie reader against short AVI files made on the spot with the ffmpeg program. Each
 * case builds a movie with writeMovie. decodeMovieSound must then give a mono wave at the track's
 * own sample rate, and movieFrameRate must read the picture rate. A movie without sound, a file of
 * junk bytes and a path that does not exist each give no wave, and junk gives a frame rate of 0.
 * The tests need ffmpeg and its lavfi test sources on the path.
 */
#include "ui/movie_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "test_util.h"

namespace rv {
namespace {

// Writes a movie with the ffmpeg program; `audio` is the ffmpeg input and codec of the sound
// track, empty for none.
bool writeMovie(const std::string& path, const std::string& audio) {
  // The picture is a 2-second test pattern at 15 frames per second, and `audio` is pasted between
  // it and the video codec. -shortest cuts the sound to the picture's length, so every movie lasts
  // about 2 seconds. The path is wrapped in single quotes for the shell.
  std::string cmd =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x36:rate=15:duration=2 " +
      audio + " -c:v mjpeg -shortest '" + path + "'";
  // std::system returns the shell's status, and only 0 (a run that succeeded) counts as written.
  return std::system(cmd.c_str()) == 0;
}

// Sign changes per second: twice the frequency of a sine.
double crossingsPerSecond(const Wave& w) {
  // Each pair of neighbouring samples whose signs differ is one crossing.
  int crossings = 0;
  for (size_t i = 1; i < w.samples.size(); ++i) {
    if ((w.samples[i - 1] < 0) != (w.samples[i] < 0)) ++crossings;
  }
  // Crossings over the sample count, times the rate, give crossings per second: a 440 Hz tone
  // gives about 880.
  return crossings * static_cast<double>(w.rate) / w.samples.size();
}

TEST(MovieFile, TheSoundTrackIsDecodedToMonoAtItsRate) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string audio;
    int rate;
  };
  // The three cases are 16-bit PCM, unsigned 8-bit PCM and stereo MP2, and each gives the rate the
  // wave must report.
  const Case cases[] = {
      {"pcm mono 22050", "-f lavfi -i sine=frequency=440:sample_rate=22050 -c:a pcm_s16le", 22050},
      {"pcm 8 bit 11025", "-f lavfi -i sine=frequency=440:sample_rate=11025 -c:a pcm_u8", 11025},
      // Planar floats from the decoder; the two channels carry the same tone.
      {"mp2 stereo 44100",
       "-f lavfi -i sine=frequency=440:sample_rate=44100 -ac 2 -c:a mp2 -b:a 128k", 44100},
  };
  for (const Case& c : cases) {
    // Replaces the fourth character, the space after the codec word, with an underscore: "pcm mono
    // 22050" becomes "pcm_mono 22050.avi".
    const std::string path = dir.file(std::string(c.name).replace(3, 1, "_") + ".avi");
    ASSERT_TRUE(writeMovie(path, c.audio)) << c.name;
    auto wave = decodeMovieSound(path);
    ASSERT_TRUE(wave) << c.name;
    EXPECT_EQ(wave->rate, c.rate) << c.name;
    // Sample count over rate is the length in seconds, which must be the movie's 2 seconds within
    // a tenth. Two channels counted as separate samples would double it.
    EXPECT_NEAR(wave->samples.size() / static_cast<double>(c.rate), 2.0, 0.1) << c.name;
    EXPECT_NEAR(crossingsPerSecond(*wave), 880, 20) << c.name;
    float peak = 0;
    for (float v : wave->samples) peak = std::max(peak, std::fabs(v));
    // A peak above 0.05 shows the tone is not silence, and a peak of at most 1 shows the samples
    // are on a -1 to 1 scale.
    EXPECT_GT(peak, 0.05f) << c.name;
    EXPECT_LE(peak, 1.0f) << c.name;
    EXPECT_NEAR(movieFrameRate(path), 15, 0.01) << c.name;
  }
}

TEST(MovieFile, NoSoundTrackIsNoWave) {
  test::TempDir dir;
  const std::string silent = dir.file("silent.avi");
  ASSERT_TRUE(writeMovie(silent, ""));
  // A movie with pictures only gives no wave but still reports its frame rate.
  EXPECT_FALSE(decodeMovieSound(silent));
  EXPECT_NEAR(movieFrameRate(silent), 15, 0.01);
  // 3000 bytes of 'x' are not a movie, so neither a sound nor a rate comes back.
  test::writeBytes(dir.file("broken.avi"), std::string(3000, 'x'));
  EXPECT_FALSE(decodeMovieSound(dir.file("broken.avi")));
  EXPECT_EQ(movieFrameRate(dir.file("broken.avi")), 0);
  EXPECT_FALSE(decodeMovieSound(dir.file("absent.avi")));
}

}  // namespace
}  // namespace rv
