// A driving session on in-memory ports, for tests of the core.
#pragma once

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
};

}  // namespace rv::test
