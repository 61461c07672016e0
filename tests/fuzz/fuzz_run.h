// A run for the fuzz targets: a driving session on the in-memory ports, created from the files of
// a pack folder as the driving window creates it, then driven on a simulated clock with the
// headless runner's scheduling (idle passes at the frame time, ticks every 100 ms).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../app/headless/run_loop.h"
#include "../../app/headless/script.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_pictures.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "run/form_create.h"
#include "run/session.h"

namespace rv::fuzz {

struct FuzzRun {
  RecordingUi ui;
  MemoryMixer mixer;
  MemoryStore store;
  MemoryPictureLoader pictures;
  NullVideoSource video;
  DefaultRandom random{1};
  DrivingSession session{Ports{ui, mixer, store, pictures, video, random}};

  FuzzRun() {
    mixer.acceptAllFiles = false;
    mixer.setClock([this] { return session.st.lastStepMs; });
    // Pictures are sizes only: any named picture is there, so that inputs reach the run.
    pictures.requireFiles = false;
  }

  // Creates the run from `folder` (ending with a separator) at a start station; false when a file
  // is refused.
  bool create(const std::string& folder, const std::string& train, const std::string& line,
              int startStation = 0) {
    ScenarioChoice c;
    c.programFolder = folder;
    c.vehicleFolder = folder;
    c.vehicleFileName = train;
    c.routeFileName = line;
    c.startStationIndex = startStation;
    auto e = startRun(session, c);
    if (e && verbose()) std::fprintf(stderr, "not created: %s\n", e->detail.c_str());
    return !e;
  }

  // Starts the run and drives it for `seconds` of simulated time at 60 frames per second.
  void drive(const std::vector<ScriptEvent>& script, double seconds) {
    session.togglePause();
    RunOptions o;
    o.frameMs = 16.667;
    o.seconds = seconds;
    const RunResult r = runSimulated(session, script, o);
    if (verbose()) {
      std::fprintf(stderr, "%ld ticks, %ld passes: %.1f km/h at %lld cm\n", r.ticks, r.passes,
                   static_cast<double>(session.st.speedKmh),
                   static_cast<long long>(session.st.positionCm));
    }
  }

  // RAILVANE_FUZZ_VERBOSE set: says how far each input got (for checking a corpus).
  static bool verbose() {
    static const bool on = std::getenv("RAILVANE_FUZZ_VERBOSE") != nullptr;
    return on;
  }
};

}  // namespace rv::fuzz
