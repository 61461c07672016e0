#include "sound/lineside_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "state/channels.h"

namespace rv {
namespace {

constexpr int kFadeFrames = 30;    // a "[Sound]" row starts, fades and stops within 30 frames
constexpr int kSwitchFrames = 10;  // a point sounds within 10 frames of its frame
constexpr double kAnnounceWindowCm = 500;
constexpr double kSpeedOfSoundKmh = 1220;
constexpr double kSourceBesideCm = 300;  // a Doppler source stands this far beside the track

bool inStretch(int64_t from, int64_t frame, int64_t to) {
  return from < frame && frame < to;
}
// 0 <= a - b < 30, in 64 bits so that no frame number from a file overflows.
bool withinFade(int64_t a, int64_t b) {
  return 0 <= a - b && a - b < kFadeFrames;
}

flag flagAt(const std::vector<flag>& flags, int64_t i) {
  return i >= 0 && static_cast<uint64_t>(i) < flags.size() ? flags[static_cast<size_t>(i)] : 0;
}

// The rate and the volume of a "[Sound]" row at the current speed and damping.
void setRate(DrivingState& st, SoundDesk& m, const EnvironmentSound& row, int ch) {
  if (row.pitchFollowsSpeed == 0) {
    m.setFreqRate(ch, 1.0);
  } else {
    // A reference speed of 0 gives no rate the mixer plays: silent.
    m.setFreqRate(ch, SoundDesk::validRatio(row.refSpeed != 0 ? st.speedKmh / row.refSpeed : 0.0));
  }
}
void setVolume(DrivingState& st, SoundDesk& m, const EnvironmentSound& row, int ch) {
  if (st.speedKmh > 0 && row.volumeFollowsSpeed == 1) {
    const double factor = row.refSpeed > 0 ? st.speedKmh * st.soundAttenuation / row.refSpeed : 0;
    m.setVolume(ch, logVolume(5000, factor));
  } else {
    m.setVolume(ch, SoundDesk::kFull);
  }
}
// The fade of a row that fades: the damping follows the frames from its start or to its end.
// The damping is one value for all rows, so it carries over to the rows after this one.
void fade(DrivingState& st, const EnvironmentSound& row, int64_t frames) {
  if (row.fade == 1) st.soundAttenuation = frames * 3.3 / 100;
  st.soundAttenuation = std::clamp<extended>(st.soundAttenuation, 0.1, 1.0);
}

void startLooping(SoundDesk& m, int ch) {
  m.stop(ch);
  m.loopPlay(ch);
}

}  // namespace

int logVolume(double scale, double factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return SoundDesk::kSilent;
  const double v = scale * std::log10(factor);
  if (!std::isfinite(v)) return SoundDesk::kSilent;
  return Round(std::clamp<double>(v, SoundDesk::kSilent, SoundDesk::kFull));
}

double dopplerRate(double aheadCm, double speedKmh) {
  if (aheadCm == 0) return 1.0;
  const double c = std::cos(std::atan(kSourceBesideCm / aheadCm));
  return aheadCm > 0 ? kSpeedOfSoundKmh / (kSpeedOfSoundKmh - c * speedKmh)
                     : kSpeedOfSoundKmh / (kSpeedOfSoundKmh + c * speedKmh);
}

void updateSoundAttenuation(DrivingState& st) {
  st.soundAttenuation = 1.0;
  for (const Attenuation& row : st.route.attenuations) {
    if (inStretch(row.startFrame, st.videoFrame, row.endFrame)) {
      st.soundAttenuation = row.value / 100.0;
    }
  }
}

void updateEnvironmentSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  const int64_t vf = st.videoFrame;
  for (EnvironmentSound& row : st.route.environmentSounds) {
    const int ch = routeChannel(st, row.sound);
    // A sound for trains that pass the stretch slowly: started once, nothing more.
    if (row.passTrigger != 0) {
      if (row.passTrigger == 1 && inStretch(row.startFrame, vf, row.endFrame) && !row.started &&
          RoundHalfAway(st.speedKmh) <= row.refSpeed) {
        startSound(m, ch);
        row.started = true;
      }
      continue;
    }
    if (row.loop == 0) {
      if (withinFade(vf, row.startFrame)) {
        setRate(st, m, row, ch);
        setVolume(st, m, row, ch);
        if (!row.started) {
          startSound(m, ch);
          row.started = true;
        }
      }
    } else {
      if (withinFade(vf, row.startFrame)) {
        fade(st, row, vf - row.startFrame);
        setRate(st, m, row, ch);
        setVolume(st, m, row, ch);
        if (!row.started) {
          startLooping(m, ch);
          row.started = true;
        }
      }
      if (withinFade(row.endFrame, vf)) fade(st, row, int64_t{row.endFrame} - vf);
      if (withinFade(vf, row.endFrame) && row.started) m.stop(ch);
    }
    if (inStretch(row.startFrame, vf, row.endFrame)) {
      setRate(st, m, row, ch);
      setVolume(st, m, row, ch);
      if (st.speedKmh < 1) m.setVolume(ch, SoundDesk::kSilent);
    }
    // Volumes above full never reach the mixer: the volume law holds them to 0 at once.
  }
}

void updatePointSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  const auto& sounds = st.veh.switchSounds;
  for (SwitchRow& sw : st.route.switches) {
    if (std::llabs(int64_t{sw.frame} - st.videoFrame) >= kSwitchFrames) continue;
    // The first row of the switch's kind for a speed below its limit; a point without one is
    // silent.
    const SwitchSound* match = nullptr;
    for (const SwitchSound& s : sounds) {
      if (s.belowSpeed > st.speedKmh && s.kind == sw.kind) {
        match = &s;
        break;
      }
    }
    if (match && !sw.played) startSound(m, vehicleChannel(st, match->sound));
    sw.played = true;
  }
}

void updateAnnouncements(DrivingState& st) {
  SoundDesk& m = st.sound;
  RouteData& r = st.route;
  // After a stop outside any station, with the doors closed.
  bool inStation = false;
  for (flag f : st.stationArrivedFlag) inStation = inStation || f == 1;
  const int64_t passed = st.stationsPassed;
  if (st.speedKmh < 1 && st.doorsNotClosed == 0 && st.remainingCm < 0 && !inStation &&
      passed >= 0 && static_cast<uint64_t>(passed) < st.signalStopAnnounced.size() &&
      st.signalStopAnnounced[static_cast<size_t>(passed)] == 0) {
    m.play(routeChannel(st, r.signalStopSound));
    st.signalStopAnnounced[static_cast<size_t>(passed)] = 1;
  }

  if (r.oneMan != 0 && r.oneMan != 2) return;
  for (AnnounceRow& row : r.announcements) {
    const StationData* station = r.stations.at(row.station);
    if (!station) continue;  // a station outside the table: no announcement
    // Side 0 after the station (while the next stop is more than 100 m away), 1 before it.
    double from = 0;
    if (row.side == 0) {
      if (!(st.remainingCm > 10000)) continue;
      from = station->position + row.distance * 100.0;
    } else if (row.side == 1) {
      from = station->position - row.distance * 100.0;
    } else {
      continue;
    }
    if (!(from <= st.positionCm && st.positionCm < from + kAnnounceWindowCm)) continue;
    const int ch = routeChannel(st, row.sound);
    if (m.status(ch) == 0 && !row.played) m.play(ch);
    row.played = true;
  }
}

void updateDopplerSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  bool anyInRange = false;
  for (const DopplerSound& row : st.route.dopplerSounds) {
    const double d = st.positionCm - row.sourceCm;
    if (!(std::fabs(d) <= row.radius)) continue;
    anyInRange = true;
    const int ch = routeChannel(st, row.sound);
    if (m.status(ch) == 0) {
      // A source gated by a station starts only once the train has departed from there.
      if (row.gateStation == 0 || flagAt(st.stationDeparted, row.gateStation) == 1) {
        startLooping(m, ch);
      }
    }
    if (row.pitchMode == 0 && d != 0)
      m.setFreqRate(ch, SoundDesk::validRatio(dopplerRate(-d, st.speedKmh)));
    // At the edge of the radius the level runs to minus infinity, and a radius of 0 has none.
    const double level = row.radius > 0 ? (row.radius - std::fabs(d)) / row.radius : 0;
    m.setVolume(ch, logVolume(2000, level));
  }
  if (anyInRange) return;
  for (const DopplerSound& row : st.route.dopplerSounds) {
    const int ch = routeChannel(st, row.sound);
    if (m.status(ch) != 0) m.stop(ch);
  }
}

}  // namespace rv
