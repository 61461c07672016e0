/*
 * Checks the drive recording file and the recorded ports: a DriveRecorder writes a header, the
 * input events and the answers the machine's mixer, store and controller gave, and
 * parseDriveRecording or readDriveRecording read them back unchanged or refuse damaged text with
 * its line number. The RecordedMixer, RecordedStore and RecordedController wrap a machine port; in
 * record mode they pass calls through and write the answers, and in replay mode they give the
 * recorded answers at the same read counts and report the first read that departs from the
 * recording in a ReplayDivergence.
 */
#include "run/drive_recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/key_names.h"
#include "platform/memory/memory_controller.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_store.h"
#include "run/recorded_ports.h"

namespace rv {
namespace {

using K = DriveEvent::Kind;

const char* kHeader =
    "railvane-drive 1\n"
    "program-folder /packs/my demo/\n"
    "train train_E233.dat\n"
    "route line_Lumen_up1.dat\n"
    "start 2\n"
    "end 4\n"
    "begin\n";

// The process id and the test's own name keep concurrent test runs and tests in one run from
// sharing a file; getpid is the POSIX call.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("rv-drive-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A recorder writing into a temporary file, and the recording it wrote once closed.
struct TempRecording {
  // A constructor cannot stop the test, so it only records whether open succeeded; each test
  // asserts on opened before using the recorder.
  explicit TempRecording(const char* name) : path(tempPath(name)) {
    DriveRecordingHeader header;
    header.choice.vehicleFileName = "t.dat";
    header.choice.routeFileName = "r.dat";
    std::string error;
    opened = recorder.open(path, header, error);
  }
  // Removes the file even when an expectation failed, so no temporary recordings are left behind.
  ~TempRecording() { std::remove(path.c_str()); }
  // The recorder is closed before reading, so what is parsed is the finished file; a failed close
  // or read is reported but an empty recording is still returned.
  DriveRecording readBack() {
    std::string error;
    EXPECT_TRUE(recorder.close(error)) << error;
    DriveRecording r;
    EXPECT_TRUE(readDriveRecording(path, r, error)) << error;
    return r;
  }
  std::string path;
  DriveRecorder recorder;
  bool opened = false;
};

// Every kind of event survives the file: written by the recorder, read back the same, with the
// times exact to the last bit and texts with spaces, '%', carriage returns and Japanese.
TEST(DriveRecording, EveryEventReadsBackAsWritten) {
  std::vector<DriveEvent> events;
  auto add = [&](DriveEvent e) { events.push_back(std::move(e)); };
  add(DriveEvent::of(K::Pause));
  // A time with many significant digits; the exact EXPECT_EQ on ms below checks it is written with
  // enough precision to read back the same double.
  add(DriveEvent::of(K::Pass, 16.702113000000001));
  add(DriveEvent::of(K::Tick, 100));
  add(DriveEvent::of(K::PausedTick, 200.5));
  DriveEvent key = DriveEvent::of(K::KeyDown);
  key.key = static_cast<int>(Key::F2);
  key.shift = true;
  key.ch = 'z';
  key.repeat = true;
  add(key);
  DriveEvent up = DriveEvent::of(K::KeyUp);
  up.key = static_cast<int>(Key::Numpad3);
  up.shift = true;
  add(up);
  DriveEvent wheel = DriveEvent::of(K::Wheel);
  wheel.number = -1;
  add(wheel);
  // A carriage return, a '%' and a space in one text; the error case "AB%2" below shows such
  // characters travel as %XX escapes.
  add(DriveEvent::of(K::Serial, 0, "TSA50\r% x"));
  DriveEvent move = DriveEvent::of(K::Move);
  move.number = 3;
  add(move);
  add(DriveEvent::of(K::Option, 0, "stoplines"));
  add(DriveEvent::of(K::Resume, 123456.78901234567));
  DriveEvent jump = DriveEvent::of(K::Jump);
  jump.number = -5;
  add(jump);
  DriveEvent post = DriveEvent::of(K::Post);
  post.ch = 200;
  add(post);
  DriveEvent box = DriveEvent::of(K::Box);
  box.number = 1;
  add(box);
  add(DriveEvent::of(K::BoxEnd));
  add(DriveEvent::of(K::Script, 0, "1500 serial TSA 50"));
  add(DriveEvent::of(K::AutoDrive, 16.667, "obey"));
  add(DriveEvent::of(K::Close));

  const std::string path = tempPath("roundtrip");
  DriveRecorder recorder;
  DriveRecordingHeader header;
  header.choice.programFolder = "/packs/my demo/";
  header.choice.vehicleFileName = "train_E233.dat";
  header.choice.routeFileName = "line_Lumen_up1.dat";
  header.madeBy = "railvane test";
  std::string error;
  ASSERT_TRUE(recorder.open(path, header, error)) << error;
  for (const DriveEvent& e : events) recorder.write(e);
  // Answers follow the events: the first number is the read count at which the machine gave the
  // answer, as "ended 3 5" in the mixer test shows; the pad's axes use both ends of the 16-bit
  // range.
  recorder.soundsEnded(17, {3, 250});
  recorder.pad(4, -32768, 32767, 0x8001, true);
  recorder.storeRead(9, "Software/Railvane/orbisline", "Save1", std::nullopt,
                     std::string("line 1.dat,2,0\n運転"));
  recorder.storeRead(10, "k", "n", 42, std::nullopt);
  recorder.storeWrite(2, false, "disk full");
  ASSERT_TRUE(recorder.close(error)) << error;

  DriveRecording r;
  // Parsing the text directly rather than through readDriveRecording, so the test also checks what
  // was written, not only the file reader.
  ASSERT_TRUE(parseDriveRecording(readAll(path), r, error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(r.header.choice.programFolder, "/packs/my demo/");
  EXPECT_EQ(r.header.choice.routeFileName, "line_Lumen_up1.dat");
  EXPECT_EQ(r.header.madeBy, "railvane test");
  ASSERT_EQ(r.events.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(driveEventText(events[i]));
    const DriveEvent& a = events[i];
    const DriveEvent& b = r.events[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.ms, b.ms);  // exactly
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.shift, b.shift);
    EXPECT_EQ(a.repeat, b.repeat);
    EXPECT_EQ(a.ch, b.ch);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(driveEventText(a), driveEventText(b));
  }
  // The pass before the tick counts: events after it were recorded after one pass.
  EXPECT_EQ(r.events[1].passes, 0);
  // The Pass event itself carries count 0, and the Tick after it carries 1.
  EXPECT_EQ(r.events[2].passes, 1);
  // Five answers, in the order written: sounds ended as "3,250", the pad's buttons, a store text
  // with a newline and Japanese kept whole, a store integer held in ch, and a failed write as
  // number 0 with its message.
  ASSERT_EQ(r.answers.size(), 5u);
  EXPECT_EQ(r.answers[0].text, "3,250");
  EXPECT_EQ(r.answers[1].buttons, 0x8001u);
  EXPECT_EQ(r.answers[2].text3, "line 1.dat,2,0\n運転");
  EXPECT_EQ(r.answers[3].ch, 42);
  EXPECT_EQ(r.answers[4].number, 0);
  EXPECT_EQ(r.answers[4].text, "disk full");
}

// A damaged recording, or one of a later version, is refused naming the line at fault.
TEST(DriveRecording, DamagedRecordingsAreRefusedWithTheirLine) {
  // The first number on an event line is the pass count, which may not decrease; header faults are
  // reported at the line where the reader found them, such as "begin" when no route was named, or
  // the last line when "begin" never came.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "line 1: not a drive recording"},
      {"railvane-script 1\n", "line 1: not a drive recording"},
      {"railvane-drive 2\n", "line 1: a recording of version 2, made by a later Railvane"},
      {"railvane-drive 1\ntrain t.dat\nbegin\n", "line 3: the recording names no route"},
      {"railvane-drive 1\ntrain t.dat\nroute r.dat\n", "line 3: the recording ends before"},
      {std::string(kHeader) + "0 pass 16\n0 fly 3\n", "line 9: unknown event \"fly\""},
      {std::string(kHeader) + "0 keydown Up 0 0\n", "line 8: \"keydown\" lacks an argument"},
      {std::string(kHeader) + "0 keydown Space 0 0 0\n", "line 8: unknown key \"Space\""},
      {std::string(kHeader) + "0 keyup Up 2\n", "line 8: a flag is 0 or 1"},
      {std::string(kHeader) + "0 pass -1\n", "line 8: bad time \"-1\""},
      {std::string(kHeader) + "0 pass nan\n", "line 8: bad time \"nan\""},
      {std::string(kHeader) + "3 pass 16\n2 tick 100\n", "line 9: the pass count goes back"},
      {std::string(kHeader) + "0 serial AB%2\n", "line 8: a broken %XX"},
      {std::string(kHeader) + "0 wheel left\n", "line 8: the wheel turns up or down"},
      {std::string(kHeader) + "0 move 1 2\n", "line 8: \"move\" takes fewer arguments"},
      {std::string(kHeader) + "0 pad 1 0 0 70000 1\n", "line 8: the pad's state"},
      {std::string(kHeader) + "0 ended 4 1,x\n", "line 8: the ended channels"},
      {std::string(kHeader) + "0 store-read 1 k n float 2\n", "line 8: a store answer"},
  };
  // The message is matched as a substring, so the parser may add detail around it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DriveRecording r;
    std::string error;
    EXPECT_FALSE(parseDriveRecording(c.text, r, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Comment lines and blank lines are skipped; header lines of later versions too.
  DriveRecording r;
  std::string error;
  // Offset 17 is the length of "railvane-drive 1\n", so a comment, a blank line and an unknown
  // header line are placed straight after the version line and must all be skipped.
  EXPECT_TRUE(parseDriveRecording(
      std::string(kHeader).insert(17, "# made by hand\n\nweather rain\n") + "0 pause\n", r, error))
      << error;
  EXPECT_EQ(r.header.choice.startStationIndex, 2);
  EXPECT_EQ(r.events.size(), 1u);
}

// A sound played once ends when the machine's mixer says so; the recording holds the read at which
// it did, and a replay reads it as ended at that read exactly, whatever its own mixer says.
TEST(RecordedPorts, TheMixerEndsASoundAtTheRecordedRead) {
  // The horn lasts 1000 ms and the motor loops; each status call and each readChannels call counts
  // as one mixer read.
  TempRecording file("mixer");
  ASSERT_TRUE(file.opened);
  DriveRecorder& recorder = file.recorder;
  MemoryMixer machine;
  machine.load(5, "horn.wav");
  machine.channel(5).lengthMs = 1000;
  machine.load(6, "motor.wav");
  RecordedMixer recording(machine);
  recording.record(recorder);
  recording.play(5);
  recording.loopPlay(6);
  EXPECT_EQ(recording.status(5), Mixer::kPlaying);  // read 1
  machine.advance(600);
  EXPECT_EQ(recording.status(5), Mixer::kPlaying);  // read 2
  machine.advance(600);
  std::array<Mixer::ChannelState, Mixer::kChannelCount> seen{};
  recording.readChannels(seen.data());  // read 3: the horn has ended
  EXPECT_EQ(seen[5].status, 0);
  EXPECT_EQ(seen[6].status, Mixer::kPlaying | Mixer::kLooping);
  const DriveRecording r = file.readBack();
  ASSERT_EQ(r.answers.size(), 1u);
  // Only the end of the once-played horn is written, at the read that saw it; reads with nothing
  // ended and the never-ending loop write nothing.
  EXPECT_EQ(driveEventText(r.answers[0]), "ended 3 5");

  // Replayed on a mixer whose own clock ends the horn at once: it still plays until read 3.
  MemoryMixer other;
  other.load(5, "horn.wav");
  other.channel(5).lengthMs = 1;
  other.load(6, "motor.wav");
  ReplayDivergence divergence;
  RecordedMixer replay(other);
  replay.replay(r.answers, divergence);
  replay.play(5);
  replay.loopPlay(6);
  other.advance(50);
  EXPECT_EQ(replay.status(5), Mixer::kPlaying);
  EXPECT_EQ(replay.status(5), Mixer::kPlaying);
  replay.readChannels(seen.data());
  EXPECT_EQ(seen[5].status, 0);
  EXPECT_EQ(seen[6].status, Mixer::kPlaying | Mixer::kLooping);
  EXPECT_EQ(replay.status(5), 0);
  EXPECT_TRUE(divergence.first.empty()) << divergence.first;

  // A recording that ends a sound this run does not play once has parted from it.
  RecordedMixer stray(other);
  ReplayDivergence d2;
  stray.replay(r.answers, d2);
  stray.loopPlay(5);
  stray.status(5);
  stray.status(5);
  stray.status(5);
  EXPECT_NE(d2.first.find("mixer read 3: channel 5"), std::string::npos) << d2.first;
}

// The store answers a replay from the recording and is never written; the controller gives the
// recorded readings at the recorded polls.
TEST(RecordedPorts, TheStoreAndTheControllerAnswerFromTheRecording) {
  TempRecording file("store");
  ASSERT_TRUE(file.opened);
  DriveRecorder& recorder = file.recorder;
  MemoryStore machineStore;
  // The machine store holds the two values the drive reads; the missing key's empty answer is
  // recorded as well.
  machineStore.set(kOptionsKey, "Kanko", int32_t{1});
  machineStore.set(kOptionsKey, "Save1", std::string("saved state"));
  RecordedStore store(machineStore);
  store.record(recorder);
  MemoryController pad;
  RecordedController recordedPad(&pad);
  recordedPad.record(recorder);
  EXPECT_EQ(store.readInt(kOptionsKey, "Kanko"), 1);
  EXPECT_EQ(store.readText(kOptionsKey, "Save1"), "saved state");
  EXPECT_EQ(store.readInt(kOptionsKey, "Missing"), std::nullopt);
  EXPECT_TRUE(store.write(kOptionsKey, {{"Save2", std::string("another")}}));
  pad.set(0, 0, 0);
  recordedPad.poll();  // 1
  pad.set(1000, -2000, 5);
  recordedPad.poll();  // 2
  recordedPad.poll();  // 3: unchanged, not written
  pad.attached = false;
  recordedPad.poll();  // 4
  const DriveRecording r = file.readBack();

  // Replaying over an empty store shows the answers come from the recording alone.
  MemoryStore empty;
  ReplayDivergence divergence;
  RecordedStore replay(empty);
  replay.replay(r.answers, divergence);
  EXPECT_EQ(replay.readInt(kOptionsKey, "Kanko"), 1);
  EXPECT_EQ(replay.readText(kOptionsKey, "Save1"), "saved state");
  EXPECT_EQ(replay.readInt(kOptionsKey, "Missing"), std::nullopt);
  EXPECT_TRUE(replay.write(kOptionsKey, {{"Save2", std::string("another")}}));
  // The replayed write reports the recorded success but reaches no store.
  EXPECT_EQ(empty.readText(kOptionsKey, "Save2"), std::nullopt);  // nothing written
  EXPECT_TRUE(divergence.first.empty()) << divergence.first;
  // A fifth read the drive did not make has parted from the recording.
  replay.readInt(kOptionsKey, "Kanko");
  EXPECT_NE(divergence.first.find("store read 4"), std::string::npos) << divergence.first;

  // No pad is given: every reading comes from the recording, the third poll repeating the second's
  // buttons because an unchanged reading was not written.
  RecordedController replayPad;
  replayPad.replay(r.answers);
  const ControllerReading first = replayPad.poll();
  EXPECT_TRUE(first.attached);
  EXPECT_EQ(first.x, 0);
  const ControllerReading second = replayPad.poll();
  EXPECT_EQ(second.x, 1000);
  EXPECT_EQ(second.y, -2000);
  EXPECT_EQ(second.buttons, 5u);
  EXPECT_EQ(replayPad.poll().buttons, 5u);
  EXPECT_FALSE(replayPad.poll().attached);
}

}  // namespace
}  // namespace rv
