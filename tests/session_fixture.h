// A driving session on in-memory ports, for tests of the core.
#pragma once

#include <utility>

#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_pictures.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "run/session.h"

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
};

}  // namespace rv::test
