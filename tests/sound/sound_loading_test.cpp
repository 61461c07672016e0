// Sound files of a run: their lengths, and files that are there but cannot be played.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack_fixture.h"
#include "platform/wave_file.h"
#include "sound/loading.h"
#include "wav_util.h"

namespace rv::test {
namespace {

namespace fs = std::filesystem;

// Every case writes over the same s.wav, so each check reads only that case's bytes. The canonical
// rows show the default spec at 44100 bytes per second, with whole seconds truncated: 110250 bytes
// give 2.5 s and read 2, and 39690 bytes give 0.9 s and read 0.
TEST(WaveLength, ReadFromTheChunksAndBoundedByTheFile) {
  TempDir dir;
  WavSpec lying;  // a header that claims 4 GB of data at one byte per second
  lying.bytesPerSecond = 1;
  lying.dataSizeField = 0xFFFFFF00u;
  // The four-byte LIST chunk sits before the data chunk, so 88200 bytes must still read 2 s, the
  // same as a file with no extra chunk.
  WavSpec withList;
  withList.chunkBeforeData = "LIST" + le32(4) + "INFO";
  struct Case {
    const char* name;
    std::string bytes;
    int seconds;
  } cases[] = {
      {"canonical, 2.5 s", wavFile(WavSpec{}, std::string(110250, '\0')), 2},
      {"canonical, 0.9 s", wavFile(WavSpec{}, std::string(39690, '\0')), 0},
      {"header beyond the file", wavFile(lying, std::string(100, '\0')), 100},
      {"a chunk before the data", wavFile(withList, std::string(88200, '\0')), 2},
      {"no RIFF", std::string(100, 'x'), 0},
      {"cut in the header", wavFile(WavSpec{}, std::string(100, '\0')).substr(0, 30), 0},
      {"empty", "", 0},
  };
  // The header beyond the file case reads 100: the data size is capped at the 100 bytes actually
  // present, at one byte per second, instead of the header's 4294967040.
  for (const Case& c : cases) {
    writeBytes(dir.file("s.wav"), c.bytes);
    EXPECT_EQ(waveSeconds(dir.file("s.wav")), c.seconds) << c.name;
  }
  // A directory with a .wav name reads as length 0 instead of raising an error.
  fs::create_directory(dir.file("folder.wav"));
  EXPECT_EQ(waveSeconds(dir.file("folder.wav")), 0);
}

TEST(WaveLength, ALyingHeaderDoesNotMoveTheStartClockByYears) {
  PackFixture f;
  WavSpec lying;
  lying.bytesPerSecond = 1;
  lying.dataSizeField = 0xFFFFFF00u;
  // This is the same lying header as in the first test, now used by a pack's departure sound.
  writeBytes(f.dir.file("sound/dep.wav"), wavFile(lying, std::string(100, '\0')));
  // A [SoundData] section naming the file is put just before [Station]. create returns an error
  // value, so ASSERT_FALSE means the start succeeded.
  f.edit("line_fixture.dat", "[Station]", "[SoundData]\r\nsound\\dep.wav\r\n#\r\n[Station]");
  ASSERT_FALSE(f.create());
  // Departure at 36000 ticks, minus the 100 s the file really holds.
  EXPECT_EQ(f.st.clockTicks, 36000 - 100 * 30);
}

// Each case damages sound/a.wav in an otherwise good pack. The start must then fail with exactly
// one message naming the file and a matching detail, and timer1 must stay disabled.
TEST(SoundLoading, AFileThatIsThereButCannotBePlayedStopsTheStartNamingIt) {
  WavSpec bits24;
  bits24.bits = 24;
  WavSpec compressed;
  compressed.format = 2;
  struct Case {
    const char* name;
    std::function<void(PackFixture&)> damage;
    std::string message;
    std::string detail;
  } cases[] = {
      {"text", [](PackFixture& f) { writeBytes(f.dir.file("sound/a.wav"), "hello"); },
       "sound\\a.wavを読み込めません", "not a WAV file"},
      {"24 bits",
       [&](PackFixture& f) {
         // The data is 30 bytes of silence, and only the bit depth differs from the default spec.
         writeBytes(f.dir.file("sound/a.wav"), wavFile(bits24, std::string(30, '\0')));
       },
       "sound\\a.wavを読み込めません", "a WAV format that is not played"},
      {"ADPCM",
       [&](PackFixture& f) {
         // Only the format field differs from the default spec.
         writeBytes(f.dir.file("sound/a.wav"), wavFile(compressed, std::string(30, '\0')));
       },
       "sound\\a.wavを読み込めません", "a WAV format that is not played"},
      {"a folder",
       [](PackFixture& f) {
         // The file is removed first because create_directory does not replace an existing file. A
         // directory at that path is reported as missing, not as unplayable.
         fs::remove(f.dir.file("sound/a.wav"));
         fs::create_directory(f.dir.file("sound/a.wav"));
       },
       "sound\\a.wavが見つかりません", "missing sound"},
  };
  for (const Case& c : cases) {
    PackFixture f;
    f.mixer.acceptAllFiles = false;  // looks at the files, as the sound output does
    c.damage(f);
    auto err = f.create();
    ASSERT_TRUE(err) << c.name;
    ASSERT_EQ(err->messages.size(), 1u) << c.name;
    EXPECT_NE(err->messages[0].find(c.message), std::string::npos)
        << c.name << ": " << err->messages[0];
    EXPECT_NE(err->detail.find(c.detail), std::string::npos) << c.name << ": " << err->detail;
    EXPECT_FALSE(f.session.timer1Enabled) << c.name;
  }
  // As a control, the same fixture with file checks on and no damage must start.
  PackFixture good;
  good.mixer.acceptAllFiles = false;
  EXPECT_FALSE(good.create());
}

}  // namespace
}  // namespace rv::test
