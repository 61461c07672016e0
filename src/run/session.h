// The driving session: one run of the driving window. It owns the driving state and the sprite
// scene, talks to the world through the platform ports, and exposes the handlers that the
// desktop window and the headless runner call: the tick, the idle pass, the dynamics step and
// the input handlers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cab_view.h"
#include "platform/sprite_scene.h"
#include "sound/callouts.h"
#include "state/session_data.h"
#include "view/video_frames.h"

namespace rv {

class DrivingSession;

// One step of the 100 ms tick: its name, whether it is built, what is missing while it is not,
// and what it does (false: the tick ends at once).
struct TickStep {
  enum State { Built, Partly, NotBuilt };
  const char* name;
  State state;
  const char* missing;  // what the player does not get yet; empty when built
  bool (*run)(DrivingSession& s);
};

class DrivingSession : public SessionData {
 public:
  explicit DrivingSession(Ports ports);

  // The sprites the view presenter builds from the display state, and the cab view the idle
  // loop draws them into (null draws nothing, and never sleeps).
  SpriteScene scene;
  void setCabView(CabView* view) { cabView_ = view; }
  CabView* cabView() { return cabView_; }
  // The mixer, for the orchestration and the hosts: the sound presenter, loading, pause and
  // shutdown, and the headless runner's sound log.
  using SessionData::mixer;

  // Delivers the posted characters in order; the host calls it from its event loop.
  void deliverPostedChars();
  // Applies the sounds the rules asked for to the mixer and brings the sound desk up to date
  // (view/sound_presenter.h). A failure on the call-out channel is the call-out's: its two
  // message boxes, and the clip is tried again next tick; any other is thrown as the mixer threw
  // it.
  void presentSounds();
  // Runs an input handler (keyboard, wheel, controller, serial, menus) as a host delivers it: the
  // handler reads the channels as they are now, and what it asks for sounds at once.
  template <typename Handler>
  void handleInput(Handler&& handler) {
    presentSounds();
    handler();
    presentAskedSounds();
  }
  // The video frame source's view of the session.
  VideoPlayback playback() {
    return VideoPlayback{st, video(), frameBitmap, frameBitmap2, ui(), cabView()};
  }

  // The 100 ms tick.
  void runTick();
  // One pass of the idle loop (frame composition, then one dynamics step); `nowMs` is the
  // high-resolution clock in milliseconds.
  void runIdlePass(double nowMs);
  // Whether an idle pass at `nowMs` would run (not paused, and a frame time since the last one);
  // a pass that does not run changes nothing.
  bool passDue(double nowMs) const;
  // Toggles between running and paused: the tick timer, the dynamics and every sound channel.
  void togglePause();
  // Ends the run when the window is asked to close: stops everything, writes the options back.
  void endRun();

  // What the windows ask of the run. The windows forward a menu choice or a button and the
  // session changes the state; the headless runner's script uses the same commands.
  enum class DisplayOption { Callouts, Advice, StopLines, VisualEffects, TextLabels };
  // Switches a display option of the menu on or off and ticks its menu item.
  void toggleDisplayOption(DisplayOption which);
  // Holds the speed where it is, or lets it go again (the value display's button); true while
  // it is held.
  bool toggleFreezeSpeed();
  // Stops one mixer channel (a click on the value display's sound grid).
  void stopSoundChannel(int channel) {
    handleInput([this, channel] { st.sound.stop(channel); });
  }
  // The run goes on from this instant of the pass clock: the time a menu, a dialog or a move
  // took is no pass of the run.
  void resumeAt(double nowMs) { st.lastStepMs = nowMs; }
  // The frame on show is decoded again (the view is shown at a new size).
  void redecodeFrame() { st.decodedFrame = -1; }

  // The steps of the tick in their fixed order; after them the labels are written.
  static const std::vector<TickStep>& tickSteps();
  // Called before each tick step with its number (1 ... tickSteps().size(), then one more for the
  // labels); tests observe the order with it and can make a step fail by throwing.
  std::function<void(int)> tickProbe;

 private:
  CabView* cabView_ = nullptr;
  bool runTickSteps();
  // Before a tick or an idle pass: a sound played once that has ended since the last look reads
  // as ended (the only change a channel makes by itself); anything still asked for is applied
  // first.
  void refreshSounds();
  // After a batch (a tick, an idle pass, an input handler): what it asked for goes to the mixer.
  // A batch that asked for nothing has nothing to apply, and the next batch reads the channels
  // afresh before its rules run.
  void presentAskedSounds() {
    if (!st.sound.commands().empty()) presentSounds();
  }
  void step(int n) {
    if (tickProbe) tickProbe(n);
  }
  void reportTickError(const std::string& message);

  // The tick's hand-overs to the windows: a failing call-out clip is told, the auxiliary windows
  // get what the tick computed for them.
  void playCallouts();
  void updateSimpleCab();
  void updateValueDisplay();
  void updateValueGrids();

  CalloutQueue calloutQueue_;
  int64_t logLinesShown_ = 0;  // protection log lines handed to the value display
  bool tickErrorBoxOpen_ = false;
  std::string lastTickError_;
};

}  // namespace rv
