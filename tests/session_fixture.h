// A driving session on in-memory ports, for tests of the core.
#pragma once

#include <utility>

#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_pictures.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "run/session.h"
#include "view/cab_presenter.h"
#include "view/sound_presenter.h"

namespace rv::test {

struct SessionFixture {
  RecordingUi ui;
  MemoryMixer mixer;
  MemoryStore store;
  MemoryPictureLoader pictures;
  NullVideoSource video;
  DefaultRandom random{1};
  DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};
  DrivingState& st = session.st;

  // Runs rules as the session runs them: the sound desk reads the mixer first, and what the
  // rules asked for is applied to the mixer afterwards.
  template <typename Rules>
  void run(Rules&& rules) {
    session.handleInput(std::forward<Rules>(rules));
  }
  // After a test has given the mixer its waves itself: the sound desk reads every channel, as
  // loading does last (between batches the session reads again only sounds played once).
  void soundsLoaded() { refreshSoundDesk(st.sound, mixer); }
  // The sprites as the view shows what the rules decided (the display state, presented).
  SpriteScene& shown() {
    presentCab(st, session.scene);
    return session.scene;
  }
  // After a test has built its sprites: the display starts as they are, as a run's does.
  void displayFromScene() { readDisplayFromScene(st.display, st, session.scene); }
};

}  // namespace rv::test
