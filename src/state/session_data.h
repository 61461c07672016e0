// The data of one run as the session holds it: the driving state, the sprite scene, the decoded
// video frames, the ports to the outside world, and what the input handlers keep between events.
// The input entry points (keyboard, controllers, serial controller) receive it; the rules of the
// rooms take the narrower Cab (or only the DrivingState).
#pragma once

#include <deque>
#include <functional>

#include "platform/controller_port.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/ui_port.h"
#include "platform/video.h"
#include "state/aux_display.h"
#include "state/cab.h"
#include "state/callout_requests.h"
#include "state/driving_state.h"
#include "state/keys.h"

namespace rv {

class Mixer;  // reached by the session's orchestration only
class PictureLoader;

struct Ports {
  UiPort& ui;
  Mixer& mixer;
  KeyValueStore& store;
  PictureLoader& pictures;
  VideoSource& video;
  RandomSource& random;
};

class SessionData {
 public:
  explicit SessionData(Ports ports) : ports_(ports) {}
  SessionData(const SessionData&) = delete;
  SessionData& operator=(const SessionData&) = delete;
  virtual ~SessionData() = default;

  DrivingState st;
  FrameBuffer frameBitmap;   // the route video's frame
  FrameBuffer frameBitmap2;  // a side video's frame

  UiPort& ui() { return ports_.ui; }
  KeyValueStore& store() { return ports_.store; }
  PictureLoader& pictures() { return ports_.pictures; }
  VideoSource& video() { return ports_.video; }
  RandomSource& random() { return ports_.random; }
  CalloutRequests& callouts() { return *callouts_; }
  // What the rules of the rooms reach. Input handlers and tests hand the session to a rule as it.
  Cab cab() { return Cab{st, callouts()}; }
  operator Cab() { return cab(); }  // NOLINT: implicit by design

  // Keyboard: the keys held now, and characters and key-downs posted to arrive later at
  // typeChar and handleKeyDown, as typed keys do (the wheel, the simplified control window, the
  // game controller and the serial controller post them).
  HeldKeys heldKeys;
  struct PostedInput {
    char c = 0;           // a character for typeChar
    Key key = Key::None;  // or a key going down (handleKeyDown, then its character)
  };
  std::deque<PostedInput> posted;
  void postChar(char c) { posted.push_back({c, Key::None}); }
  void postKeyDown(Key k) { posted.push_back({0, k}); }
  // Vertical offset of the cab view in the window (Shift+Up / Shift+Down), -150 ... 0.
  int viewTop = 0;
  // Shows or hides the value display window (F3).
  std::function<void()> toggleValueDisplay;
  // Moves the video to a frame (the debug jumps and the value display's jump): the session
  // places the train there.
  std::function<void(int32_t frame)> jumpToFrame;
  // The auxiliary windows as the tick fills them: whether the value display is shown, its
  // labels and its grids, and the simplified control window's notch column.
  std::function<bool()> valueDisplayShown;
  std::function<void(const ValueDisplay&)> showValues;
  std::function<void(const ValueDisplay&)> showValueGrids;
  std::function<void(const SimpleCabColours&)> showSimpleCab;
  // Appends a line of the protection log to the value display's list (shown or not).
  std::function<void(const std::string&)> appendLogLine;

  // The 100 ms tick timer (Timer1).
  bool tickTimerRunning = false;
  // Set when the fade-out at the end of the run (after the last stop, or Back) has ended and the
  // driving window closes; a headless run ends there.
  bool windowClosing = false;

  // The game controller the tick reads; null reads as a controller at rest (all zero).
  void setGameController(GameController* c) { controller_ = c; }
  ControllerReading pollController() {
    return controller_ ? controller_->poll() : ControllerReading{};
  }
  // The Controller menu's choice and what the scan keeps between ticks: the kind (0 = no game
  // controller, 1 ... 3 the kinds of the menu), the debug caption item, and the sum of the
  // inputs the last scan saw.
  struct ControllerScan {
    int controllerType = 0;
    bool captionShowsController = false;
    int32_t lastInputSum = 0;
  } controllerScan;
  bool controllerSelected() const { return controllerScan.controllerType >= 1; }

  // Serial master controller: the bytes received since the last carriage return.
  std::string serialReceived;

 protected:
  void setCallouts(CalloutRequests* callouts) { callouts_ = callouts ? callouts : &none_; }
  // The mixer, for the session's orchestration only (the sound presenter, loading, pause and
  // shutdown): input handlers and rules, which receive this data, ask for sounds through
  // st.sound.
  Mixer& mixer() { return ports_.mixer; }

 private:
  Ports ports_;
  GameController* controller_ = nullptr;
  NoCallouts none_;
  CalloutRequests* callouts_ = &none_;
};

}  // namespace rv
