// Sound files of a run: their lengths, and files that are there but cannot be played.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack_fixture.h"
#include "platform/wave_file.h"
#include "state/channels.h"
#include "view/sound_loading.h"
#include "wav_util.h"

namespace rv::test {
namespace {

namespace fs = std::filesystem;

// waveSeconds truncates to whole seconds: the default spec plays 44 100 bytes a second, so 110 250
// bytes (2.5 s) give 2 and 39 690 bytes (0.9 s) give 0. The length comes from the rate, channels
// and bits, not the byte-rate field, and never exceeds the bytes the file holds.
TEST(WaveLength, ReadFromTheChunksAndBoundedByTheFile) {
  TempDir dir;
  WavSpec lying;  // a header that claims 4 GB of data at one byte per second (1 Hz, 8-bit mono)
  lying.rate = 1;
  lying.bits = 8;
  // The data size field claims far more than the 100 bytes written, so the expected 100 s comes
  // from the file's real size at one byte a second.
  lying.dataSizeField = 0xFFFFFF00u;
  WavSpec slowField;  // 44 100 bytes a second as it plays, 1 byte a second by its byte-rate field
  slowField.bytesPerSecond = 1;
  WavSpec fastField;  // and 1 000 000 bytes a second by it
  fastField.bytesPerSecond = 1000000;
  WavSpec stereo8;  // 8-bit stereo at 11 025 Hz: 22 050 bytes a second
  stereo8.rate = 11025;
  stereo8.channels = 2;
  stereo8.bits = 8;
  WavSpec withList;
  // A LIST chunk of 4 bytes sits before the data; the reader must step over it by its size, so 88
  // 200 bytes still give 2 s.
  withList.chunkBeforeData = "LIST" + le32(4) + "INFO";
  struct Case {
    const char* name;
    std::string bytes;
    int seconds;
  } cases[] = {
      {"canonical, 2.5 s", wavFile(WavSpec{}, std::string(110250, '\0')), 2},
      {"canonical, 0.9 s", wavFile(WavSpec{}, std::string(39690, '\0')), 0},
      {"header beyond the file", wavFile(lying, std::string(100, '\0')), 100},
      {"a byte-rate field far too low", wavFile(slowField, std::string(4000, '\0')), 0},
      {"a byte-rate field too low, 3 s", wavFile(slowField, std::string(132300, '\0')), 3},
      {"a byte-rate field too high", wavFile(fastField, std::string(132300, '\0')), 3},
      {"8-bit stereo, 2 s", wavFile(stereo8, std::string(44100, '\0')), 2},
      {"a chunk before the data", wavFile(withList, std::string(88200, '\0')), 2},
      {"no RIFF", std::string(100, 'x'), 0},
      {"cut in the header", wavFile(WavSpec{}, std::string(100, '\0')).substr(0, 30), 0},
      {"empty", "", 0},
  };
  // Every case overwrites the same file, so no earlier case's bytes carry over.
  for (const Case& c : cases) {
    writeBytes(dir.file("s.wav"), c.bytes);
    EXPECT_EQ(waveSeconds(dir.file("s.wav")), c.seconds) << c.name;
  }
  // A directory with a .wav name reads as 0 s rather than failing.
  fs::create_directory(dir.file("folder.wav"));
  EXPECT_EQ(waveSeconds(dir.file("folder.wav")), 0);
}

// The run starts at 36 000 ticks minus the departure sound's whole seconds times 30. A header
// claiming nearly 4 GB at one byte a second must be bounded by the 100 bytes in the file.
TEST(WaveLength, ALyingHeaderDoesNotMoveTheStartClockByYears) {
  PackFixture f;
  WavSpec lying;  // 1 Hz, 8-bit mono: one byte a second
  lying.rate = 1;
  lying.bits = 8;
  lying.dataSizeField = 0xFFFFFF00u;
  writeBytes(f.dir.file("sound/dep.wav"), wavFile(lying, std::string(100, '\0')));
  // Inserting a [SoundData] section before [Station] makes dep.wav the route's first sound, the
  // one that moves the start clock.
  f.edit("line_fixture.dat", "[Station]", "[SoundData]\r\nsound\\dep.wav\r\n#\r\n[Station]");
  ASSERT_FALSE(f.create());
  // Departure at 36000 ticks, minus the 100 s the file really holds.
  EXPECT_EQ(f.st.clockTicks, 36000 - 100 * 30);
}

// A departure melody of 4000 bytes (0.09 s as it plays) whose byte-rate field says 1 byte a
// second: the run starts 0 s before the departure, not 4000 s (which kept the doors open as long).
TEST(WaveLength, TheByteRateFieldDoesNotMakeASoundLongerThanItPlays) {
  // 4000 bytes at the spec's 44 100 bytes a second is 90.7 ms, which truncates to 0 whole seconds,
  // so the clock stays at 36 000.
  PackFixture f;
  WavSpec spec;
  spec.bytesPerSecond = 1;
  writeBytes(f.dir.file("sound/dep.wav"), wavFile(spec, std::string(4000, '\0')));
  f.edit("line_fixture.dat", "[Station]", "[SoundData]\r\nsound\\dep.wav\r\n#\r\n[Station]");
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.clockTicks, 36000);
  auto layout = readWaveLayout(f.dir.file("sound/dep.wav"));
  ASSERT_TRUE(layout);
  // The layout keeps the stated byte-rate field, so a file whose field disagrees with its format
  // is detectable; the fixture's own a.wav does not disagree.
  EXPECT_TRUE(statesAnotherByteRate(*layout));
  EXPECT_NEAR(waveLengthMs(*layout), 90.7, 0.1);
  auto canonical = readWaveLayout(f.dir.file("sound/a.wav"));
  ASSERT_TRUE(canonical);
  EXPECT_FALSE(statesAnotherByteRate(*canonical));
}

// With acceptAllFiles off, the mixer checks each file. Text, 24-bit and ADPCM files are reported
// as unreadable; a folder in the file's place is reported as missing. The message uses the route's
// backslash path, and the start stops before the tick timer runs.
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
         writeBytes(f.dir.file("sound/a.wav"), wavFile(bits24, std::string(30, '\0')));
       },
       "sound\\a.wavを読み込めません", "a WAV format that is not played"},
      {"ADPCM",
       [&](PackFixture& f) {
         writeBytes(f.dir.file("sound/a.wav"), wavFile(compressed, std::string(30, '\0')));
       },
       "sound\\a.wavを読み込めません", "a WAV format that is not played"},
      {"a folder",
       [](PackFixture& f) {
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
    EXPECT_FALSE(f.session.tickTimerRunning) << c.name;
  }
  // The undamaged fixture still starts with the check on, so the failures above come from the
  // damage alone.
  PackFixture good;
  good.mixer.acceptAllFiles = false;
  EXPECT_FALSE(good.create());
}

// An empty first line in [DriveSound] still takes slot 0, so a.wav stays at slot 1 and the count
// is 2.
TEST(SoundLoading, AnEmptyDriveSoundLineKeepsTheNumbersOfTheSoundsAfterIt) {
  PackFixture f;
  f.edit("train_fixture.dat", "[DriveSound]\r\nsound\\a.wav\r\n",
         "[DriveSound]\r\n\r\nsound\\a.wav\r\n");
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.veh.driveSoundCount(), 2);
  EXPECT_FALSE(f.mixer.hasWave(0));  // silent: it ignores every command
  f.mixer.play(0);
  // Playing the silent slot leaves its status at 0, the same as a channel that is not playing.
  EXPECT_EQ(f.mixer.status(0), 0);
  EXPECT_TRUE(f.mixer.hasWave(1));
  EXPECT_EQ(f.st.driveSoundSeconds[0], 0);
}

TEST(SoundLoading, TheDepartureSoundMovesTheStartClockByItsWholeSeconds) {
  PackFixture f;
  // 12.7 s of 22 050 Hz mono 16-bit: 12 whole seconds, 360 ticks of 1/30 s.
  writeBytes(f.dir.file("sound/dep.wav"), wavFile(WavSpec{}, std::string(560070, '\0')));
  f.edit("line_fixture.dat", "[Station]", "[SoundData]\r\nsound\\dep.wav\r\n#\r\n[Station]");
  ASSERT_FALSE(f.create());
  // 12 whole seconds times 30 ticks is the 360 ticks taken from the start clock.
  EXPECT_EQ(f.st.routeSoundSeconds[0], 12);
  EXPECT_EQ(f.st.clockTicks, 36000 - 360);
  EXPECT_EQ(f.st.driveSoundSeconds[0], 0);  // the fixture's own sound lasts 0.2 s
}

// [KankoSound1] has 22 fixed lines: a.wav, an empty line, b.wav, then 19 empty lines from the
// loop. [KankoSound2] therefore begins at index 22 of the 500 call-out slots. The other lists are
// sized by their own lines, and an empty line leaves kNoWave.
TEST(SoundLoading, CallOutClipsAreLoadedOnceAndBoundPerClip) {
  PackFixture f;
  f.mixer.acceptAllFiles = false;
  // 4410 bytes is 0.1 s in the default spec.
  writeBytes(f.dir.file("sound/b.wav"), wavFile(WavSpec{}, std::string(4410, '\0')));
  std::string fixed = "[KankoSound1]\r\nsound\\a.wav\r\n\r\nsound\\b.wav\r\n";
  for (int i = 3; i < 22; ++i) fixed += "\r\n";  // 22 fixed lines
  f.edit("line_fixture.dat", "[Station]",
         fixed +
             "[KankoSound2]\r\nsound\\b.wav\r\n#\r\n"
             "[OtherKanko]\r\nsound\\a.wav\r\n#\r\n[LimitKanko]\r\n\r\nsound\\b.wav\r\n#\r\n["
             "Station]");
  auto err = f.create();
  ASSERT_FALSE(err) << err->messages[0];
  const auto& w = f.st.calloutWaves;
  ASSERT_EQ(w.size(), 500u);
  EXPECT_NE(w[0], Mixer::kNoWave);
  EXPECT_EQ(w[1], Mixer::kNoWave);  // an empty line
  EXPECT_NE(w[2], Mixer::kNoWave);
  EXPECT_NE(w[22], Mixer::kNoWave);  // the first clip of the second list
  EXPECT_EQ(w[23], Mixer::kNoWave);
  ASSERT_EQ(f.st.otherCalloutWaves.size(), 1u);
  EXPECT_NE(f.st.otherCalloutWaves[0], Mixer::kNoWave);
  ASSERT_EQ(f.st.limitCalloutWaves.size(), 2u);
  EXPECT_EQ(f.st.limitCalloutWaves[0], Mixer::kNoWave);
  EXPECT_NE(f.st.limitCalloutWaves[1], Mixer::kNoWave);
  // The call-out channel takes clip after clip from memory.
  const int ch = calloutChannel(f.st);
  // Rebinding the one call-out channel switches its file path from clip to clip without loading
  // the files again.
  f.mixer.bindWave(ch, w[22]);
  EXPECT_NE(f.mixer.channel(ch).path.find("b.wav"), std::string::npos);
  f.mixer.bindWave(ch, w[0]);
  EXPECT_NE(f.mixer.channel(ch).path.find("a.wav"), std::string::npos);
  f.mixer.play(ch);
  EXPECT_EQ(f.mixer.status(ch), Mixer::kPlaying);
}

TEST(SoundLoading, AMalformedCallOutClipStopsTheStartNamingIt) {
  PackFixture f;
  f.mixer.acceptAllFiles = false;
  // A RIFF header that ends at the format chunk's name must fail the start with the clip's name,
  // like the damaged files above.
  writeBytes(f.dir.file("sound/bad.wav"), "RIFF\x10\0\0\0WAVEfmt ");
  f.edit("line_fixture.dat", "[Station]", "[LimitKanko]\r\nsound\\bad.wav\r\n#\r\n[Station]");
  auto err = f.create();
  ASSERT_TRUE(err);
  ASSERT_EQ(err->messages.size(), 1u);
  EXPECT_NE(err->messages[0].find("sound\\bad.wavを読み込めません"), std::string::npos)
      << err->messages[0];
}

// The engine sound section gives motor channel 0 a wave. At the start every level and master is 1,
// no channel of the mixer is playing, and the EB lamp sprite exists but is hidden.
TEST(SoundLoading, TheRunBeginsWithLevelsAtOneAndTheEmergencyLampDark) {
  PackFixture f;
  f.edit("train_fixture.dat", "[DriveSound]",
         "[EngineSound1]\r\nsound\\a.wav\r\n0\r\n0\r\n20\r\n60\r\n120\r\n0.5\r\n1\r\n1.5\r\n2\r\n"
         "50\r\n90\r\n80\r\n55\r\n#\r\n[Lamp_EB]\r\npanel\\lamp.png\r\n10\r\n10\r\n[DriveSound]");
  ASSERT_FALSE(f.create());
  EXPECT_EQ(f.st.motorLayerLevel, std::vector<double>{1.0});
  EXPECT_EQ(f.st.motorLayerGate, std::vector<double>{1.0});
  EXPECT_EQ(f.st.motorMaster, 1.0);
  EXPECT_EQ(f.st.gearMaster, 1.0);
  EXPECT_TRUE(f.mixer.hasWave(motorChannel(f.st, 0)));
  for (int c = 0; c < Mixer::kChannelCount; ++c) EXPECT_EQ(f.mixer.status(c), 0) << c;
  ASSERT_GE(f.st.sprites.lampEB, 0);
  EXPECT_FALSE(f.session.scene.visible(f.st.sprites.lampEB));
}

}  // namespace
}  // namespace rv::test
