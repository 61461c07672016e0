#include "sound/running_sounds.h"

#include <algorithm>
#include <cmath>

#include "state/channels.h"

namespace rv {
namespace {

constexpr int kSilent = SoundDesk::kSilent;

bool idle(const SoundDesk& m, int channel) {
  return m.status(channel) == 0;
}

// Column 2 (the air sound) of line n (from 1) of a per-position list; -1 for a line number below
// 1 or beyond the list.
int airSound(const Slots<SoundPair, 11>& list, int line) {
  const SoundPair* p = list.at(line - 1);
  return p ? p->air : -1;
}

// Starts the air sound of a brake line once per latch; a line that does not exist plays nothing
// and leaves the latch as it is.
void startAirOnce(DrivingState& st, SoundDesk& m, int sound) {
  if (sound < 0) return;
  const int ch = vehicleChannel(st, sound);
  if (st.brakeAirLatch == 0 && m.status(ch) == 0) {
    startSound(m, ch);
    st.brakeAirLatch = 1;
  }
}

// A straight line through (x1, y1) and (x2, y2) at x; y1 where the two points coincide.
extended along(extended x1, extended y1, extended x2, extended y2, extended x) {
  if (x2 == x1) return y1;
  return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

// A sound segment from (x1: rate r1, level v1) to (x4: r4, v4). Inside it the rate and the level
// follow the segment; within 10 outside it the rate goes on along the segment and the level ramps
// to 0 at the far side; farther away the level is 1 and the rate is left alone.
void followSegment(SoundDesk& m, int ch, extended x, extended x1, extended r1, extended v1,
                   extended x4, extended r4, extended v4, extended& lv) {
  if (x1 < x && x < x4) {
    m.setFreqRate(ch, along(x1, r1, x4, r4, x));
    lv = along(x1, v1, x4, v4, x);
  } else if (x1 - 10 < x && x < x4 + 10) {
    m.setFreqRate(ch, along(x1, r1, x4, r4, x));
    if (x <= x1) {
      lv = v1 * (1 + (x - x1) / 10);
    } else if (x >= x4) {
      lv = v4 * (x4 + 10 - x) / 10;
    }
  } else {
    lv = 1.0;
  }
}

// The emergency conditions that sound the emergency-brake valve.
bool emergencyDemanded(const DrivingState& st) {
  return st.atsEmergency == 1 || st.ebDeviceEmergency == 1 ||
         st.brakeHandle == -st.veh.brakeNotchCount;
}

extended at(const std::vector<extended>& v, size_t i) {
  return i < v.size() ? v[i] : 1.0;
}

}  // namespace

int levelToVolume(extended percent) {
  if (!(percent > 0) || !std::isfinite(percent)) return kSilent;
  return Round(2000 * std::log10(percent / 100));
}

int layerVolume(extended product) {
  if (!(product > 0) || !std::isfinite(product)) return kSilent;
  return Round(1660 * std::log10(product / 1000000));
}

void updateBrakeSqueal(DrivingState& st) {
  SoundDesk& m = st.sound;
  const int s = vehicleChannel(st, st.veh.soundSqueak);
  int32_t& level = st.brakeSquealVolume;
  // The level is remembered as the channel keeps it: held to the mixer's range, and only while
  // the channel holds a wave.
  auto setLevel = [&](int volume) {
    m.setVolume(s, volume);
    if (m.hasWave(s)) level = std::clamp(volume, kSilent, SoundDesk::kFull);
  };
  const double bc = st.bcTrailer;
  const double v = st.speedKmh;
  const bool mechanical = bc > 0 && st.elecBrakeCurrent == 0;
  if (mechanical && std::fabs(v) > 1) keepLooping(m, s);
  // With the cylinders empty it dies away slowly, at a standstill quickly.
  if (bc == 0) {
    if (level > -6000) setLevel(level - 100);
    if (level < -5000) m.stop(s);
  }
  if (std::fabs(v) < 1) {
    if (level > -6000) setLevel(level - 1000);
    if (level < -5000) m.stop(s);
  }
  if (mechanical && std::fabs(v) > 1) {
    // Louder as the speed falls and the pressure rises. Without a second "[Lose_elec]" speed the
    // formula has no scale: silent. Running backwards it comes out positive: full level.
    const double minSpeed = st.veh.elecBrakeMinSpeed;
    int volume = kSilent;
    if (minSpeed != 0) {
      const double x = v * 500 * (-500) / (minSpeed * bc);
      volume = std::isfinite(x) ? Round(std::clamp(x, -10000.0, 0.0)) : kSilent;
    }
    setLevel(volume);
  }
}

void updateBrakeAirSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  const VehicleData& veh = st.veh;
  const int n = veh.brakeNotchCount;
  const double bc = st.bcTrailer;
  const int type = static_cast<int>(veh.brakeType);
  auto vehicle = [&](int sound) { return vehicleChannel(st, sound); };

  // Stepped brakes: the release air when the handle has gone back while a notch still holds,
  // and when the handle is eased off while the cylinders hold more than it asks for.
  if (type >= 1 && st.atsServiceMax == 0 && st.atsEmergency == 0 && st.ebDeviceEmergency == 0) {
    if (st.brakeNotch != -1 && st.brakeHandle == 0 && bc > 0) {
      startAirOnce(st, m, airSound(veh.soundBK, -st.brakeNotch));
    } else if (st.brakeNotch >= st.brakeHandle) {
      st.brakeAirLatch = 0;
    } else if (n > 0 && bc - 10 > static_cast<double>(st.ebPressMax) * -st.brakeHandle / n) {
      startAirOnce(st, m, airSound(veh.soundBR, -st.brakeHandle + 1));
    } else {
      st.brakeAirLatch = 0;
    }
  }

  // Emergency: once per application.
  if (type == 0 || type == 1) {
    if (emergencyDemanded(st)) {
      if (st.bpPressure > 0 && st.ebSoundLatch == 0) {
        startSound(m, vehicle(veh.soundEB));
        startSound(m, vehicle(airSound(veh.soundBA, n + 1)));
        st.ebSoundLatch = 1;
      }
    } else {
      st.ebSoundLatch = 0;
    }
  } else if (type == 2) {
    if (emergencyDemanded(st)) {
      if (bc < st.ebPressMax && st.ebSoundLatch == 0 && st.speedKmh > veh.soundEBSpeed) {
        startSound(m, vehicle(veh.soundEB));
        st.ebSoundLatch = 1;
      }
    } else {
      st.ebSoundLatch = 0;
    }
  }

  if (type != 0) return;
  // The automatic brake valve: exhaust in the apply position, charging while the pipe fills.
  const double bp = st.bpPressure;
  const double mr = st.mrPressure;
  const int exhaust = vehicle(veh.soundApply.get(0));
  if (st.brakeNotch == -3 && bp > 0) {
    keepLooping(m, exhaust);
    m.setVolume(exhaust, bp < 100 ? levelToVolume(bp) : 0);
  } else {
    m.stop(exhaust);
  }
  const int charge = vehicle(veh.soundApply.get(1));
  if (mr > bp + 10 && st.brakeNotch >= -1 && bp < 490) {
    keepLooping(m, charge);
    int volume = 0;
    if (bp > 440) {
      volume = levelToVolume(490 - bp);
    } else if (mr - 50 >= bp) {
      volume = 0;
    } else {
      volume = levelToVolume(mr - bp);
    }
    m.setVolume(charge, volume);
  } else {
    m.stop(charge);
  }
}

void updateRunningBands(DrivingState& st) {
  SoundDesk& m = st.sound;
  const int r = RoundHalfAway(std::fabs(st.speedKmh));
  auto band = [&](int b) { return vehicleChannel(st, b); };
  if (std::abs(Round(st.speedKmh)) < 120) {
    const int b = std::min(r / 10, 11);
    if (r > 10 && b > 1 && !idle(m, band(b - 1))) m.stop(band(b - 1));
    if (r < 110 && !idle(m, band(b + 2))) m.stop(band(b + 2));
    keepLooping(m, band(b));
    keepLooping(m, band(b + 1));
    st.runBandLow = 100 - 10 * (r % 10);
    st.runBandHigh = 10 * (r % 10);
    if (st.runBandLow == 0) st.runBandLow = 1;
    if (st.runBandHigh == 0) st.runBandHigh = 1;
    // Band 0 keeps the volume it was given last.
    if (b > 0) m.setVolume(band(b), levelToVolume(st.runBandLow));
    m.setVolume(band(b + 1), levelToVolume(st.runBandHigh));
  }
  if (r >= 120 && idle(m, band(12))) {
    m.stop(band(12));
    m.loopPlay(band(12));
    m.setVolume(band(12), 0);
  }
}

void updateMotorLayers(DrivingState& st) {
  SoundDesk& m = st.sound;
  const VehicleData& veh = st.veh;
  const int layers = veh.motorSoundCount();
  st.motorLayerLevel.resize(static_cast<size_t>(layers), 1.0);
  st.motorLayerGate.resize(static_cast<size_t>(layers), 1.0);
  const double v = std::fabs(st.speedKmh);
  const int n = veh.brakeNotchCount;
  for (int i = 0; i < layers; ++i) {
    const MotorSoundData& d = veh.motorSounds[i];
    const extended speed[4] = {d.Speed1, d.Speed2, d.Speed3, d.Speed4};
    const extended rate[4] = {d.Rate1, d.Rate2, d.Rate3, d.Rate4};
    const extended level[4] = {d.Volume1, d.Volume2, d.Volume3, d.Volume4};
    extended& lv = st.motorLayerLevel[i];
    bool inside = false;
    for (int a = 0; a < 3 && !inside; ++a) {
      const int b = a + 1;
      if (speed[a] < v && v <= speed[b]) {
        m.setFreqRate(motorChannel(st, i), along(speed[b], rate[b], speed[a], rate[a], v));
        lv = along(speed[b], level[b], speed[a], level[a], v);
        inside = true;
      }
    }
    if (!inside) lv = 1.0;
    const bool on = (d.kagen == 0 && st.powerNotch > 0) ||
                    (d.kagen == 1 && -n < st.brakeNotch && st.brakeNotch < 0) ||
                    (d.kagen >= 2 && st.brakeNotch != -n);
    extended& gate = st.motorLayerGate[i];
    if (on) {
      gate = 100;
    } else if (gate > 11) {
      gate -= 10;
    }
  }
  const bool active = st.powerNotch != 0 || st.brakeNotch != 0 || st.suppressLevel != 0 ||
                      st.atsServiceMax == 1 || st.atsEmergency == 1 || st.ebDeviceEmergency == 1;
  const bool allZero = st.powerNotch == 0 && st.brakeNotch == 0 && st.suppressLevel == 0 &&
                       st.atsServiceMax == 0 && st.atsEmergency == 0 && st.ebDeviceEmergency == 0;
  if (active && st.motorMaster < 85) st.motorMaster += 20;
  if (allZero && st.motorMaster > 15) st.motorMaster -= 10;
  if (st.motorMaster > 100) st.motorMaster = 100;
  for (int i = 0; i < layers; ++i) {
    const int ch = motorChannel(st, i);
    extended& lv = st.motorLayerLevel[i];
    if (lv < 1) lv = 1;
    const extended gate = st.motorLayerGate[i];
    const extended master = veh.motorSounds[i].kagen == 3 ? 100 : st.motorMaster;
    const int db = layerVolume(lv * gate * master);
    m.setVolume(ch, db > -3000 && gate > 10 ? db : kSilent);
    if (gate < 5) {
      if (!idle(m, ch)) m.stop(ch);
    } else {
      keepLooping(m, ch);
    }
  }
}

void updateDieselLayers(DrivingState& st) {
  SoundDesk& m = st.sound;
  const VehicleData& veh = st.veh;
  const int layers = veh.motorSoundCount();
  st.motorLayerLevel.resize(static_cast<size_t>(layers), 1.0);
  st.motorLayerGate.resize(static_cast<size_t>(layers), 1.0);
  const double r = st.engineRpmShown;
  for (int i = 0; i < layers; ++i) {
    const MotorSoundData& d = veh.motorSounds[i];
    const int ch = motorChannel(st, i);
    followSegment(m, ch, r, d.Speed1, d.Rate1, d.Volume1, d.Speed4, d.Rate4, d.Volume4,
                  st.motorLayerLevel[i]);
    extended& gate = st.motorLayerGate[i];
    if (d.kagen >= 0) {
      gate = d.kagen == st.engineRow ? 100 : 1.0;
    } else if (d.kagen == -1) {
      gate = 100;
    } else if (d.kagen == -2 && st.brakeNotch < 0) {
      gate = 100;
    }
  }
  if (st.powerNotch != 0 && st.clutchOut == 0 && st.engineState == EngineState::Running &&
      st.motorMaster < 95) {
    st.motorMaster += 5;
  }
  if ((st.powerNotch == 0 || st.clutchOut != 0) && st.motorMaster > 5) st.motorMaster -= 5;
  for (int i = 0; i < layers; ++i) {
    const int ch = motorChannel(st, i);
    extended& lv = st.motorLayerLevel[i];
    if (lv < 1) lv = 1;
    m.setVolume(ch, layerVolume(lv * st.motorLayerGate[i] * st.motorMaster));
    keepLooping(m, ch);
  }
}

void updateIdleSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  const int idleCh = vehicleChannel(st, st.veh.idleSound);
  const int doorCh = vehicleChannel(st, st.veh.doorIdleSound);
  auto switchTo = [&](int ch) {
    m.stop(idleCh);
    m.stop(doorCh);
    m.loopPlay(ch);
  };
  if (st.engineState == EngineState::Stopped) {
    m.stop(idleCh);
    m.stop(doorCh);
    return;
  }
  if (st.doorClosingTicks == 55 && idle(m, idleCh)) switchTo(idleCh);
  if (st.doorsNotClosed == 0 && idle(m, idleCh)) switchTo(idleCh);
  if (st.doorsNotClosed == 1 && st.doorClosingTicks < 30 && idle(m, doorCh)) switchTo(doorCh);
}

void updateGearSounds(DrivingState& st) {
  SoundDesk& m = st.sound;
  const VehicleData& veh = st.veh;
  const int sounds = veh.gearChangeSoundCount();
  st.gearLayerLevel.resize(static_cast<size_t>(sounds), 1.0);
  st.gearLayerGate.resize(static_cast<size_t>(sounds), 1.0);
  const double v = st.speedKmh;
  for (int i = 0; i < sounds; ++i) {
    const HensokuSoundData& d = veh.gearChangeSounds[i];
    const int ch = gearChannel(st, i);
    followSegment(m, ch, v, d.StartSpeed, d.StartRate, d.StartVolume, d.EndSpeed, d.EndRate,
                  d.EndVolume, st.gearLayerLevel[i]);
    extended& gate = st.gearLayerGate[i];
    if (d.kagen == 1 && st.powerNotch > 0) {
      if (d.gear == st.engineRow && gate < 95) gate += 10;
    } else if (d.kagen == 2 && st.brakeNotch < 0 && v > veh.elecBrakeLoseSpeed) {
      if (gate < 95) gate += 10;
    } else if (gate > 10) {
      gate -= 10;
    }
  }
  if ((st.powerNotch != 0 || st.brakeNotch != 0) && st.clutchOut == 0 &&
      st.engineState == EngineState::Running && st.gearMaster < 95) {
    st.gearMaster += 10;
  }
  if (((st.powerNotch == 0 && st.brakeNotch == 0) || st.clutchOut != 0) && st.gearMaster > 10) {
    st.gearMaster -= 10;
  }
  for (int i = 0; i < sounds; ++i) {
    const int ch = gearChannel(st, i);
    extended& lv = st.gearLayerLevel[i];
    if (lv < 1) lv = 1;
    m.setVolume(ch, layerVolume(lv * at(st.gearLayerGate, static_cast<size_t>(i)) * st.gearMaster));
    keepLooping(m, ch);
  }
}

void updateResistorStepSound(DrivingState& st) {
  SoundDesk& m = st.sound;
  // A step sound that cannot start now (it is still sounding) stays pending for the next tick.
  if (st.stepChanged != 1) return;
  const CurrentPRow* row = st.veh.currentCurveP.at(st.currentPRow);
  if (!row || row->stepSound <= 0) return;
  const int ch = vehicleChannel(st, row->stepSound);
  if (!idle(m, ch)) return;
  startSound(m, ch);
  st.stepChanged = 0;
}

}  // namespace rv
