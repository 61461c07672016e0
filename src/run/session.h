// The driving session: one run of the driving window. It owns the driving state and the sprite
// scene, talks to the world through the platform ports, and exposes the handlers that the
// desktop window and the headless runner call: the tick, the idle pass, the dynamics step and
// the input handlers.
#pragma once

#include <functional>
#include <string>

#include "controls/keyboard.h"
#include "platform/cab_view.h"
#include "platform/mixer.h"
#include "platform/random.h"
#include "platform/sprite_scene.h"
#include "platform/store.h"
#include "platform/ui_port.h"
#include "platform/video.h"
#include "state/driving_state.h"

namespace rv {

struct Ports {
  UiPort& ui;
  Mixer& mixer;
  KeyValueStore& store;
  PictureLoader& pictures;
  VideoSource& video;
  RandomSource& random;
};

class DrivingSession {
 public:
  explicit DrivingSession(Ports ports) : ports_(ports) {}
  DrivingSession(const DrivingSession&) = delete;
  DrivingSession& operator=(const DrivingSession&) = delete;

  DrivingState st;
  SpriteScene scene;
  FrameBuffer frameBitmap;
  FrameBuffer frameBitmap2;

  UiPort& ui() { return ports_.ui; }
  Mixer& mixer() { return ports_.mixer; }
  KeyValueStore& store() { return ports_.store; }
  PictureLoader& pictures() { return ports_.pictures; }
  VideoSource& video() { return ports_.video; }
  RandomSource& random() { return ports_.random; }
  // The cab view the idle loop draws into; null draws nothing (and never sleeps).
  void setCabView(CabView* view) { cabView_ = view; }
  CabView* cabView() { return cabView_; }

  // Keyboard: the keys held now, and characters posted to arrive later at AsciiDown (the
  // wheel, the simplified control window and the serial controller post characters).
  HeldKeys heldKeys;
  std::deque<char> postedChars;
  void postChar(char c) { postedChars.push_back(c); }
  // Delivers the posted characters in order; the host calls it from its event loop.
  void deliverPostedChars() {
    while (!postedChars.empty()) {
      char c = postedChars.front();
      postedChars.pop_front();
      AsciiDown(*this, c);
    }
  }
  // Vertical offset of the cab view in the window (Shift+Up / Shift+Down), -150 ... 0.
  int viewTop = 0;
  // Shows or hides the value display window (F3).
  std::function<void()> toggleValueDisplay;

  // The 100 ms tick timer (Timer1) and whether a game controller is selected.
  bool timer1Enabled = false;
  bool controllerSelected = false;

  // The 100 ms tick.
  void Timer1Timer();
  // One pass of the idle loop (frame composition, then one dynamics step); `nowMs` is the
  // high-resolution clock in milliseconds.
  void AppIdle(double nowMs);
  // One dynamics step with the elapsed time in st.frameMs.
  void keisan();
  // Refreshes the handle texts and notch images and keeps the constant-speed bookkeeping.
  void masconupdate();
  // Toggles between running and paused: the tick timer, the dynamics and every sound channel.
  void start1Click();
  // Ends the run when the window is asked to close: stops everything, writes the options back.
  // Returns false when the mixer could not be re-initialised (the program must end).
  bool FormCloseQuery();
  // Clock text and analog clock hands for a clock value.
  void timecalc(int32_t clockTicks);
  // Writes the display texts into the window's labels (when texts are shown in labels).
  void updateLabels();

  // Called before each tick step with its number (1 ... 41); tests observe the order with it
  // and can make a step fail by throwing.
  std::function<void(int)> tickProbe;

 private:
  bool runTickSteps();
  void step(int n) {
    if (tickProbe) tickProbe(n);
  }
  void reportTickError(const std::string& message);

  // Steps the tick defines itself.
  void updateAtsWarningSound();
  void updateSectionMaxSpeed();
  void resetPrecedingTrainAtEnd();
  void updateSpeedTexts();
  void detectDoorsClosed();
  void updatePanelLamps();
  void blinkLimitSign();
  void smoothGauges();
  void updateOtherLamps();
  void updateCaption();
  void updateStopRequestLamp();
  void closeDoorsWhenMoving();
  void applyAdvice();

  Ports ports_;
  CabView* cabView_ = nullptr;
  bool tickErrorBoxOpen_ = false;
  std::string lastTickError_;
};

}  // namespace rv
