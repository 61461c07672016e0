// Starting, pausing and ending a run.
#include <optional>
#include <stdexcept>

#include "controls/keyboard.h"
#include "data/settings.h"
#include "run/place_train.h"
#include "run/session.h"
#include "state/channels.h"
#include "view/sound_presenter.h"

namespace rv {

DrivingSession::DrivingSession(Ports ports) : SessionData(ports), calloutQueue_(st) {
  setCallouts(&calloutQueue_);
  jumpToFrame = [this](int32_t frame) {
    Placement p;
    p.kind = Placement::Kind::Jump;
    p.frame = frame;
    placeTrain(*this, p);
  };
}

void DrivingSession::deliverPostedChars() {
  if (posted.empty()) return;
  presentSounds();
  while (!posted.empty()) {
    const PostedInput in = posted.front();
    posted.pop_front();
    if (in.key != Key::None) {
      // A posted key-down arrives as a pressed key does: the key-down, then its character.
      handleKeyDown(*this, in.key, false);
      if (in.key == Key::Enter) typeChar(*this, 13);
    } else {
      typeChar(*this, in.c);
    }
  }
  presentAskedSounds();
}

void DrivingSession::refreshSounds() {
  if (st.sound.commands().empty()) {
    refreshEndedSounds(st.sound, mixer());
  } else {
    presentSounds();
  }
}

void DrivingSession::presentSounds() {
  const std::vector<SoundFailure> failures = rv::presentSounds(st.sound, mixer());
  bool calloutSaid = false;
  std::optional<std::string> other;
  for (const SoundFailure& f : failures) {
    const bool callout =
        f.command.channel == calloutChannel(st) &&
        (f.command.kind == SoundCommand::Bind || f.command.kind == SoundCommand::Play);
    if (callout && !calloutSaid) {
      calloutSaid = true;
      calloutRefused(st);
      ui().showMessage("喚呼の再生エラー");
      ui().showMessage(f.message);
    } else if (!callout && !other) {
      other = f.message;
    }
  }
  if (other) throw std::runtime_error(*other);
}

void DrivingSession::togglePause() {
  // Pausing and resuming reach the mixer directly, with every sound asked for before applied.
  presentSounds();
  Mixer& m = mixer();
  if (!tickTimerRunning) {
    st.movieReady = 1;
    tickTimerRunning = true;
    ui().setMenuCaption(MenuItem::PauseResume, "一時停止(&S)");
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
    tickTimerRunning = false;
    ui().setMenuCaption(MenuItem::PauseResume, "運転再開(&S)");
  }
  refreshSoundDesk(st.sound, m);
  st.decodedFrame -= 1;
}

void DrivingSession::endRun() {
  st.movieReady = 0;
  tickTimerRunning = false;
  st.remainingCm = 0;
  st.patternState = PatternState::None;
  st.patternStatePrev = PatternState::None;
  st.engineRpmShown = 0;
  st.engineRpmTarget = 0;
  st.atsEmergency = st.ebDeviceEmergency = st.atsServiceMax = 0;
  st.powerNotch = 0;
  // Every channel stops before any wave is freed.
  presentSounds();
  Mixer& m = mixer();
  m.stopAll();
  m.freeAll();
  st.sound.forgetWaves();
  refreshSoundDesk(st.sound, m);
  // A store that cannot be written is said once; the run ends all the same.
  if (!saveOptions(store(), st.options) && store().takeFailureReport()) {
    ui().showMessage("設定を保存できませんでした。\n" + store().lastWriteError());
  }
  st.fadeOutStep = 0;
}

}  // namespace rv
