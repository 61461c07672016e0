// Drive recordings: everything a run received, in the order it received it, so that the run can be
// repeated exactly on any machine. A recording is a text file in the style of the runner's script:
//
//   railvane-drive 1                      the format and its version
//   program-folder /home/me/packs/demo/   the scenario, one "NAME VALUE" line each
//   train train_E233.dat
//   ...
//   begin
//   0 pause                               then one event per line: the number of idle passes run
//   0 pass 16.702113                      before it, the event and its arguments
//   1 tick 100
//   1 keydown Up 0 0 0
//
// Events are the passes and ticks as the host ran them (with the times it gave them), every input
// (keys, wheel, serial messages, menu choices, buttons of the auxiliary windows) and what the
// machine answered when the run asked: a sound that had ended, the game controller's state, a
// value of the per-user store. Texts are written with %XX for spaces, '%' and control bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/scenario_choice.h"

namespace rv {

class DrivingSession;

inline constexpr int kDriveRecordingVersion = 1;
inline constexpr const char* kDriveRecordingMagic = "railvane-drive";

// One line of the recording after "begin".
struct DriveEvent {
  enum class Kind {
    Pass,                // ms: an idle pass at this time of the host's clock
    Tick,                // ms: the 100 ms tick, the trace row written with this time
    PausedTick,          // ms: the runner's tick instant while paused (a trace row, no tick)
    Deliver,             // ms: the posted characters delivered at this instant
    KeyDown,             // key, shift, ch (the typed character, 0 none), repeat
    KeyUp,               // key, shift
    Wheel,               // number: +1 up, -1 down
    Serial,              // text: the bytes received
    Move,                // number: the Move menu's station
    OverrunRetry,        // the overrun window's retry
    Save,                // number: slot
    Load,                // number: slot
    Option,              // text: callouts, advice, stoplines, effects, labels
    Pause,               // the pause toggle (also the start of the run)
    ControllerKind,      // number: 0 ... 3, the Controller menu's kind
    ControllerCaption,   // the Controller menu's debug caption
    Back,                // the Back button
    Close,               // the driving window closed
    Resume,              // ms: the run goes on from this time (after a menu or a box)
    Redecode,            // the view changed size: the frame on show is decoded again
    ReloadSpeedProfile,  // the value display's SU再読込
    Jump,                // number: the value display's jump to a frame
    FreezeSpeed,         // the value display's speed hold
    StopChannel,         // number: a click on the value display's sound grid
    Post,                // ch: a character posted by the simplified controls
    Ats,                 // number: the train settings' protection choice, 1 on, 0 off
    EngineStart,         // the train settings' engine selector: start, the starter turning
    EngineStarted,       // ... the starter's time is over
    EngineStop,          // ... stop
    Box,                 // number: a message box opened (1: the sounds asked for were applied)
    BoxEnd,              // the message box closed
    Script,              // ms: the instant; text: a line of the runner's script (the rest)
    AutoDrive,           // text: obey or ignore; ms: the automatic driver's turn
    // What the machine answered; read before the run starts, not executed in order.
    SoundsEnded,  // count: the mixer read; text: the channels that read as ended, comma-separated
    Pad,          // count: the controller's poll; x, y, buttons, attached
    StoreRead,    // count: the store's read; text: key; text2: name; number: 0 none, 1 int, 2
                  // text; value in ch (int) or text3
    StoreWrite,   // count: the store's write; number: 1 written, 0 failed; text: the error
  };
  Kind kind = Kind::Pass;
  int64_t passes = 0;  // idle passes run before this event
  double ms = 0;
  int64_t count = 0;
  int32_t number = 0;
  int key = 0;  // rv::Key as a number
  bool shift = false, repeat = false, attached = false;
  int32_t ch = 0;
  int32_t x = 0, y = 0;
  uint32_t buttons = 0;
  std::string text, text2, text3;
  int line = 0;  // its line in the file, for messages

  static DriveEvent of(Kind kind, double ms = 0, std::string text = {}) {
    DriveEvent e;
    e.kind = kind;
    e.ms = ms;
    e.text = std::move(text);
    return e;
  }
};

// The scenario a recording was made on and who made it.
struct DriveRecordingHeader {
  ScenarioChoice choice;  // programFolder absolute, ending with '/'
  std::string madeBy;     // "railvane 0.9 desktop", "railvane-headless 0.9"
  std::string started;    // local date and time, "2026-12-13 23:30:05"
  double frameMs = 0;     // the runner's pass length; 0: the desktop's own clock
};

struct DriveRecording {
  DriveRecordingHeader header;
  std::vector<DriveEvent> events;   // in order: passes, ticks, inputs, boxes
  std::vector<DriveEvent> answers;  // SoundsEnded, Pad, StoreRead, StoreWrite in order
};

// Texts in a recording: %XX for '%', control bytes, DEL and (unless `keepSpaces`, for a text
// that runs to the end of its line) spaces; everything else as it is.
std::string escapeRecordingText(const std::string& text, bool keepSpaces = false);
// The reverse; nullopt for a broken %XX.
std::optional<std::string> unescapeRecordingText(const std::string& text);

// One event as its line (without the passes column and the newline).
std::string driveEventText(const DriveEvent& e);
// Reads a recording; false with `error` naming the line at fault ("line 7: ...").
bool parseDriveRecording(const std::string& text, DriveRecording& out, std::string& error);
// Reads a recording file; false with `error` saying why (it cannot be read, or its line at fault).
bool readDriveRecording(const std::string& path, DriveRecording& out, std::string& error);

// Writes a recording as the run goes on. Every write goes to the file at once (a crash keeps what
// was written up to the last line); a failed write is remembered and told by close().
class DriveRecorder {
 public:
  DriveRecorder() = default;
  DriveRecorder(const DriveRecorder&) = delete;
  DriveRecorder& operator=(const DriveRecorder&) = delete;
  ~DriveRecorder();

  // Creates the file and writes the header; false with the reason.
  bool open(const std::string& path, const DriveRecordingHeader& header, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // Writes an event; `e.passes` is set from the passes counted so far. A pass counts once written.
  void write(DriveEvent e);
  void pass(double ms);
  void tick(double ms, bool paused = false);
  // The answers of the machine, numbered by the recording ports.
  void soundsEnded(int64_t read, const std::vector<int>& channels);
  void pad(int64_t poll, int32_t x, int32_t y, uint32_t buttons, bool attached);
  void storeRead(int64_t read, const std::string& key, const std::string& name,
                 const std::optional<int32_t>& number, const std::optional<std::string>& text);
  void storeWrite(int64_t write, bool ok, const std::string& error);
  // Flushes to the file (after every tick).
  void flush();
  // Closes the file; false with the reason when anything written was lost.
  bool close(std::string& error);
  int64_t passes() const { return passes_; }

 private:
  void line(const std::string& text);
  std::FILE* file_ = nullptr;
  std::string path_;
  int64_t passes_ = 0;
  bool failed_ = false;
};

// Runs an input event as the desktop delivers it (the handlers, inside handleInput where the
// desktop wraps them). Passes, ticks, boxes, scripts and answers are the replayer's own; false for
// those.
bool performDriveInput(DrivingSession& s, const DriveEvent& e);

}  // namespace rv
