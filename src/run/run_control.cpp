// Starting, pausing and ending a run.
#include "controls/keyboard.h"
#include "data/settings.h"
#include "run/place_train.h"
#include "run/session.h"
#include "state/channels.h"

namespace rv {

DrivingSession::DrivingSession(Ports ports)
    : SessionData(ports), calloutQueue_(st, scene, mixer()) {
  setCallouts(&calloutQueue_);
  jumpToFrame = [this](int32_t frame) {
    Placement p;
    p.kind = Placement::Kind::Jump;
    p.frame = frame;
    placeTrain(*this, p);
  };
}

void DrivingSession::deliverPostedChars() {
  while (!posted.empty()) {
    const PostedInput in = posted.front();
    posted.pop_front();
    if (in.key != Key::None) {
      // A posted key-down arrives as a pressed key does: the key-down, then its character.
      keydowns(*this, in.key, false);
      if (in.key == Key::Enter) AsciiDown(*this, 13);
    } else {
      AsciiDown(*this, in.c);
    }
  }
}

void DrivingSession::start1Click() {
  Mixer& m = mixer();
  if (!timer1Enabled) {
    st.movieReady = 1;
    timer1Enabled = true;
    ui().setMenuCaption(MenuItem::start1, "一時停止(&S)");
    for (int c = 0; c < Mixer::kChannelCount; ++c) {
      const int state = st.pausedChannelState[c];
      if (state == 1) {
        m.stop(c);
        m.play(c);
      } else if (state == 2) {
        m.stop(c);
        m.loopPlay(c);
      }
    }
  } else {
    for (int c = 0; c < Mixer::kChannelCount; ++c) {
      if (!m.hasWave(c)) continue;  // channels without a wave keep their remembered state
      const int status = m.status(c);
      st.pausedChannelState[c] = (status & Mixer::kLooping) ? 2 : status == Mixer::kPlaying ? 1 : 0;
      if (status != 0) m.stop(c);
    }
    st.movieReady = 0;
    timer1Enabled = false;
    ui().setMenuCaption(MenuItem::start1, "運転再開(&S)");
  }
  st.decodedFrame -= 1;
}

void DrivingSession::FormCloseQuery() {
  st.movieReady = 0;
  timer1Enabled = false;
  st.remainingCm = 0;
  st.patternState = 0;
  st.patternStatePrev = 0;
  st.engineRpmShown = 0;
  st.engineRpmTarget = 0;
  st.atsEmergency = st.ebDeviceEmergency = st.atsServiceMax = 0;
  st.powerNotch = 0;
  // Every channel stops before any wave is freed.
  Mixer& m = mixer();
  m.stopAll();
  m.freeAll();
  // A store that cannot be written is said once; the run ends all the same.
  if (!saveOptions(store(), st.options) && store().takeFailureReport()) {
    ui().showMessage("設定を保存できませんでした。\n" + store().lastWriteError());
  }
  st.fadeOutStep = 0;
}

}  // namespace rv
