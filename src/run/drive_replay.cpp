/*
 * Replays a recording's events against a driving session, one event per step, and stops at the
 * first disagreement, which it notes in the shared divergence record; after that, finished() is
 * true. Each event must arrive after exactly the number of passes it was recorded after. Passes,
 * ticks and deliveries call the session, each preceded by the beforeInstant hook. Message boxes
 * are replayed nested, through runBox from the host's box. Script and automatic-driver events go
 * to the other hook, and everything else goes to performDriveInput.
 */
#include "run/drive_replay.h"

#include "run/session.h"

namespace rv {

using K = DriveEvent::Kind;

namespace {

// Only these kinds carry a host-clock time: nextTimeMs and lengthMs report it, and runBox takes
// one as lying outside the box.
bool timed(K kind) {
  return kind == K::Pass || kind == K::Tick || kind == K::PausedTick;
}

std::string where(const DriveEvent& e) {
  return "line " + std::to_string(e.line) + " (" + driveEventText(e) + ")";
}

}  // namespace

DriveReplayer::DriveReplayer(DrivingSession& session, const DriveRecording& recording,
                             ReplayDivergence& divergence, Hooks hooks)
    : s_(session), events_(recording.events), divergence_(divergence), hooks_(std::move(hooks)) {}

double DriveReplayer::nextTimeMs() const {
  if (finished()) return -1;
  const DriveEvent& e = events_[next_];
  return timed(e.kind) ? e.ms : -1;
}

double DriveReplayer::lengthMs() const {
  // Scans from the back; the i-- > 0 form ends cleanly at index 0 and skips the loop for an empty
  // recording.
  for (size_t i = events_.size(); i-- > 0;) {
    if (timed(events_[i].kind)) return events_[i].ms;
  }
  return 0;
}

bool DriveReplayer::step() {
  if (finished()) return false;
  // next_ moves on before running, so current() is this event and a runBox entered during it
  // starts with the event after it.
  const DriveEvent& e = events_[next_++];
  run(e);
  return divergence_.first.empty();
}

void DriveReplayer::runBox() {
  ++boxDepth_;
  while (!finished()) {
    const DriveEvent& e = events_[next_];
    // The recorded box had already ended, so the timed event is left unconsumed for step().
    if (timed(e.kind)) {
      divergence_.note(where(e) + ": the run showed a message here that the recording does not " +
                       "have");
      break;
    }
    ++next_;
    // BoxEnd is consumed but not run, and ends this nesting level.
    if (e.kind == K::BoxEnd) break;
    run(e);
  }
  --boxDepth_;
}

void DriveReplayer::run(const DriveEvent& e) {
  // A mismatch skips the event, and the noted divergence ends the replay.
  if (e.passes != passes_) {
    divergence_.note(where(e) + ": recorded after " + std::to_string(e.passes) +
                     " passes, reached after " + std::to_string(passes_));
    return;
  }
  switch (e.kind) {
    case K::Pass:
      if (hooks_.beforeInstant) hooks_.beforeInstant(e.ms);
      // Counted before the pass runs, matching the recorder, which counts a pass once it is
      // written.
      ++passes_;
      s_.runIdlePass(e.ms);
      return;
    case K::Tick:
      if (hooks_.beforeInstant) hooks_.beforeInstant(e.ms);
      s_.runTick();
      if (hooks_.afterTick) hooks_.afterTick(e.ms);
      return;
    case K::PausedTick:
      if (hooks_.beforeInstant) hooks_.beforeInstant(e.ms);
      if (hooks_.afterTick) hooks_.afterTick(e.ms);
      return;
    case K::Box:
      // The window opened a box: what was asked for sounds while it is open.
      if (e.number == 1) s_.presentSounds();
      return;
    case K::BoxEnd:
      return;
    case K::Deliver:
      if (hooks_.beforeInstant) hooks_.beforeInstant(e.ms);
      s_.deliverPostedChars();
      return;
    case K::Script:
    case K::AutoDrive:
      // Delivered at an instant of the runner's clock, before its tick and pass.
      if (hooks_.beforeInstant) hooks_.beforeInstant(e.ms);
      // Fails when no hook is set or the hook cannot run the event.
      if (!hooks_.other || !hooks_.other(e)) {
        divergence_.note(where(e) + ": an event of the headless runner, which only it replays");
      }
      return;
    default:
      if (!performDriveInput(s_, e)) divergence_.note(where(e) + ": cannot be replayed here");
      return;
  }
}

}  // namespace rv
