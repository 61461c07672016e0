// The WAV files a run's sound is recorded in: what a short recording holds, and the header of a
// recording longer than a RIFF file can state.
#include "platform/wave_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file.h"
#include "platform/wave_file.h"
#include "test_util.h"

namespace rv {
namespace {

// Joins two little-endian 32-bit reads into one 64-bit value, low half at `at` and high half at
// `at + 4`, as the ds64 sizes are stored.
uint64_t le64(const std::string& b, size_t at) {
  return readLe32(b, at) | uint64_t{readLe32(b, at + 4)} << 32;
}

TEST(WavWriter, AShortRecordingIsAPlainWavFileOfItsSamples) {
  test::TempDir dir;
  const std::string path = dir.file("run.wav");
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(path, 44100, error)) << error;
  const std::vector<float> samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
  // The count is in frames: three frames of two 16-bit channels take the six floats and give the
  // 12 data bytes checked below.
  w.write(samples.data(), 3);
  ASSERT_TRUE(w.close(error)) << error;
  const std::string bytes = readFileBytes(path).value_or("");
  ASSERT_EQ(bytes.size(), WavWriter::kHeaderBytes + 12);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size counts every byte after its own tag and size field, hence the eight subtracted.
  EXPECT_EQ(readLe32(bytes, 4), bytes.size() - 8);
  auto layout = parseWaveLayout(bytes, bytes.size());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->rate, 44100u);
  EXPECT_EQ(layout->channels, 2);
  EXPECT_EQ(layout->bits, 16);
  EXPECT_EQ(layout->dataAt, WavWriter::kHeaderBytes);
  EXPECT_EQ(layout->statedDataSize, 12u);
  // Full scale both ways, a half, and what lies beyond full scale clamped.
  const int expected[] = {0, 32767, -32767, 16384, 32767, -32767};
  for (int i = 0; i < 6; ++i) {
    // readLe16 reads the raw bits, so the cast to int16_t recovers the signed sample; 0.5 giving
    // 16384 means 0.5 × 32767 = 16383.5 rounds up.
    EXPECT_EQ(static_cast<int16_t>(readLe16(bytes, WavWriter::kHeaderBytes + 2 * i)), expected[i])
        << i;
  }
}

TEST(WavWriter, ARecordingBeyondFourGigabytesIsWrittenAsRf64WithEverySampleInItsDataChunk) {
  // The longest RIFF file's frame count makes header size minus 8, plus four bytes per frame, just
  // fit in 32 bits; integer division keeps the frames whole, and one frame more overflows the size
  // field.
  const uint64_t kRiffLimit = 0xFFFFFFFFull;
  struct Case {
    const char* what;
    uint64_t frames;
    bool rf64;
  } cases[] = {
      {"the longest RIFF file", (kRiffLimit - (WavWriter::kHeaderBytes - 8)) / 4, false},
      {"one frame more", (kRiffLimit - (WavWriter::kHeaderBytes - 8)) / 4 + 1, true},
      {"seven hours at 44 100 Hz", 7ull * 3600 * 44100, true},
      {"ten days at 44 100 Hz", 10ull * 86400 * 44100, true},
  };
  for (const Case& c : cases) {
    // The header depends only on the rate and the frame count, so sizes far beyond any real file
    // can be checked without writing samples.
    const std::string h = WavWriter::header(44100, c.frames);
    ASSERT_EQ(h.size(), WavWriter::kHeaderBytes) << c.what;
    const uint64_t data = c.frames * 4;
    const uint64_t fileSize = WavWriter::kHeaderBytes + data;
    EXPECT_EQ(h.substr(8, 4), "WAVE") << c.what;
    EXPECT_EQ(h.substr(48, 4), "fmt ") << c.what;
    EXPECT_EQ(h.substr(72, 4), "data") << c.what;
    // Both forms give the chunk at offset 12 a 28-byte body, so fmt and data sit at the same
    // offsets whether it is named JUNK or ds64.
    EXPECT_EQ(readLe32(h, 16), 28u) << c.what;
    if (c.rf64) {
      EXPECT_EQ(h.substr(0, 4), "RF64") << c.what;
      EXPECT_EQ(h.substr(12, 4), "ds64") << c.what;
      // In RF64 the 32-bit sizes are all 0xFFFFFFFF; the real file size, data size and frame count
      // are 64-bit values at offsets 20, 28 and 36, with an empty table count at 44.
      EXPECT_EQ(readLe32(h, 4), 0xFFFFFFFFu) << c.what;
      EXPECT_EQ(le64(h, 20), fileSize - 8) << c.what;
      EXPECT_EQ(le64(h, 28), data) << c.what;
      EXPECT_EQ(le64(h, 36), c.frames) << c.what;
      EXPECT_EQ(readLe32(h, 44), 0u) << c.what;
      EXPECT_EQ(readLe32(h, 76), 0xFFFFFFFFu) << c.what;
    } else {
      EXPECT_EQ(h.substr(0, 4), "RIFF") << c.what;
      EXPECT_EQ(h.substr(12, 4), "JUNK") << c.what;
      EXPECT_EQ(readLe32(h, 4), fileSize - 8) << c.what;
      // The data chunk holds whole frames: all of them.
      EXPECT_EQ(readLe32(h, 76), data) << c.what;
      // A data size that is a multiple of four holds only whole two-channel 16-bit frames.
      EXPECT_EQ(readLe32(h, 76) % 4, 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace rv
