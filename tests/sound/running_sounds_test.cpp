// The running sounds: volume laws, running bands, motor and engine layers, brake squeal, brake
// air sounds, idle and gear sounds, the resistor-step sound. Worked figures throughout.
#include "sound/running_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/memory/memory_mixer.h"
#include "state/channels.h"
#include "view/sound_presenter.h"

namespace rv {
namespace {

// A train with `drive` vehicle sounds on channels 0 ..., its motor layers and gear sounds after
// them, every channel holding a wave.
struct Train {
  DrivingState st;
  MemoryMixer m;
  explicit Train(int drive = 40) {
    for (int i = 0; i < drive; ++i) {
      st.veh.driveSoundFiles.add("s" + std::to_string(i) + ".wav");
      m.load(i, "s.wav");
    }
    st.veh.brakeNotchCount = 8;
    st.ebPressMax = 400;
  }
  void addMotor(const MotorSoundData& d) {
    st.veh.motorSounds.add(d);
    m.load(motorChannel(st, st.veh.motorSoundCount() - 1), "motor.wav");
    st.motorLayerLevel.push_back(1.0);
    st.motorLayerGate.push_back(1.0);
  }
  void addGear(const HensokuSoundData& d) {
    st.veh.gearChangeSounds.add(d);
    m.load(gearChannel(st, st.veh.gearChangeSoundCount() - 1), "gear.wav");
    st.gearLayerLevel.push_back(1.0);
    st.gearLayerGate.push_back(1.0);
  }
  // One run of a rule as the session runs it: the desk reads the mixer, the rule asks for
  // sounds, the presenter applies them.
  void run(void (*rule)(DrivingState&)) {
    refreshSoundDesk(st.sound, m);
    rule(st);
    EXPECT_TRUE(presentSounds(st.sound, m).empty());
  }
  bool playing(int ch) { return m.status(ch) != 0; }
  int volume(int ch) { return m.channel(ch).volume; }
  double rate(int ch) { return m.channel(ch).freq; }
  int plays(int ch) { return m.channel(ch).plays; }
};

MotorSoundData layer(int kagen) {
  MotorSoundData d;
  d.index = "motor.wav";
  d.kagen = kagen;
  d.Speed1 = 0, d.Speed2 = 20, d.Speed3 = 60, d.Speed4 = 120;
  d.Rate1 = 0.5, d.Rate2 = 1.0, d.Rate3 = 1.5, d.Rate4 = 2.0;
  d.Volume1 = 50, d.Volume2 = 90, d.Volume3 = 80, d.Volume4 = 55;
  return d;
}

TEST(VolumeLaws, LevelsAndProductsInHundredthsOfADecibel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double percent;
    int volume;
  } levels[] = {{100, 0},    {50, -602},   {90, -92},     {10, -2000}, {1, -4000},
                {0, -10000}, {-5, -10000}, {nan, -10000}, {30, -1046}};
  for (const Case& c : levels) EXPECT_EQ(levelToVolume(c.percent), c.volume) << c.percent;
  struct Product {
    double product;
    int volume;
  } products[] = {{1e6, 0}, {1000, -4980}, {87.5 * 20 * 100, -1257}, {0, -10000}, {nan, -10000}};
  for (const Product& c : products) EXPECT_EQ(layerVolume(c.product), c.volume) << c.product;
}

TEST(RunningBands, TwoBandsCrossFadeByTheSpeedWithinTheirTenKilometres) {
  struct Case {
    double speed;
    int low, high;  // bands b and b + 1
    int lowVolume, highVolume;
  } cases[] = {
      {65, 6, 7, -602, -602},   // r mod 10 = 5: levels 50 and 50
      {61, 6, 7, -92, -2000},   // levels 90 and 10
      {-61, 6, 7, -92, -2000},  // running backwards sounds the same
      {69.5, 7, 8, 0, -4000},   // rounded half away from zero: 70, levels 100 and 0 -> 1
      {115, 11, 12, -602, -602},
  };
  for (const Case& c : cases) {
    Train t;
    t.st.speedKmh = c.speed;
    t.run(updateRunningBands);
    EXPECT_TRUE(t.playing(c.low)) << c.speed;
    EXPECT_TRUE(t.playing(c.high)) << c.speed;
    EXPECT_EQ(t.volume(c.low), c.lowVolume) << c.speed;
    EXPECT_EQ(t.volume(c.high), c.highVolume) << c.speed;
    EXPECT_EQ(t.m.status(c.low), Mixer::kPlaying | Mixer::kLooping);
  }
}

TEST(RunningBands, StandstillSoundsBandZeroAtItsLastVolumeAndBandOneQuietly) {
  Train t;
  t.m.setVolume(0, -700);  // the level it was given last
  t.run(updateRunningBands);
  EXPECT_TRUE(t.playing(0));
  EXPECT_EQ(t.volume(0), -700);
  EXPECT_TRUE(t.playing(1));
  EXPECT_EQ(t.volume(1), -4000);
}

TEST(RunningBands, BandsBelowAndAboveStopAsTheSpeedMoves) {
  Train t;
  for (double v : {5.0, 15.0, 25.0, 35.0}) {
    t.st.speedKmh = v;
    t.run(updateRunningBands);
  }
  // At 35 km/h bands 3 and 4 sound; bands 1 and 2 were stopped on the way up, band 0 never is.
  EXPECT_TRUE(t.playing(3));
  EXPECT_TRUE(t.playing(4));
  EXPECT_FALSE(t.playing(2));
  EXPECT_FALSE(t.playing(1));
  EXPECT_TRUE(t.playing(0));
  t.st.speedKmh = 12;
  t.run(updateRunningBands);
  EXPECT_FALSE(t.playing(3));  // b + 2 stops on the way down
  EXPECT_TRUE(t.playing(2));
}

TEST(RunningBands, AtOneHundredAndTwentyOnlyBandTwelveIsManaged) {
  Train t;
  t.st.speedKmh = 118;
  t.run(updateRunningBands);
  t.m.setVolume(11, -1234);
  t.m.setVolume(12, -3000);
  for (double v : {120.0, 119.6, 135.0}) {
    t.st.speedKmh = v;
    t.run(updateRunningBands);
    EXPECT_TRUE(t.playing(12)) << v;
    EXPECT_EQ(t.volume(11), -1234) << v;  // keeps its last volume, and plays on
    EXPECT_TRUE(t.playing(11)) << v;
  }
  // Band 12 was already looping: it is not restarted, and its level is set only when it starts.
  EXPECT_EQ(t.volume(12), -3000);
  t.m.stop(12);
  t.run(updateRunningBands);
  EXPECT_EQ(t.volume(12), 0);
}

TEST(RunningBands, AShortSoundListSoundsNothingBeyondIt) {
  Train t(3);  // bands 0 to 2 only
  t.st.speedKmh = 65;
  t.run(updateRunningBands);
  for (int c = 3; c < Mixer::kChannelCount; ++c) EXPECT_FALSE(t.playing(c)) << c;
}

TEST(MotorLayers, PitchAndLevelFollowTheSpeedPoints) {
  Train t;
  t.addMotor(layer(2));
  const int ch = motorChannel(t.st, 0);
  struct Case {
    double speed;
    double rate;
    double level;
  } cases[] = {
      {30, 1.125, 87.5}, {10, 0.75, 70}, {-30, 1.125, 87.5},
      {120, 2.0, 55},    {0, 2.0, 1.0},  // outside: the level is 1 and the rate stays as it was
      {150, 2.0, 1.0},
  };
  for (const Case& c : cases) {
    t.st.speedKmh = c.speed;
    t.run(updateMotorLayers);
    EXPECT_DOUBLE_EQ(t.rate(ch), c.rate) << c.speed;
    EXPECT_DOUBLE_EQ(t.st.motorLayerLevel[0], c.level) << c.speed;
  }
}

TEST(MotorLayers, APoweringLayerDecaysByTenAndIsMutedWhenItsGateReachesTen) {
  Train t;
  t.addMotor(layer(0));
  const int ch = motorChannel(t.st, 0);
  t.st.speedKmh = 30;  // level 87.5
  t.run(updateMotorLayers);
  EXPECT_FALSE(t.playing(ch));  // silent until its condition first holds
  t.st.powerNotch = 1;
  for (int i = 0; i < 6; ++i) t.run(updateMotorLayers);  // master 1 -> 100
  EXPECT_DOUBLE_EQ(t.st.motorMaster, 100);
  EXPECT_EQ(t.volume(ch), -96);
  EXPECT_EQ(t.m.status(ch), Mixer::kPlaying | Mixer::kLooping);
  // Power cut, the holding brake keeps the master up: the gate alone decays.
  t.st.powerNotch = 0;
  t.st.suppressLevel = 1;
  const struct {
    double gate;
    int volume;
  } steps[] = {{90, -172}, {80, -257}, {70, -353},  {60, -465},   {50, -596},
               {40, -757}, {30, -964}, {20, -1257}, {10, -10000}, {10, -10000}};
  for (const auto& s : steps) {
    t.run(updateMotorLayers);
    EXPECT_DOUBLE_EQ(t.st.motorLayerGate[0], s.gate);
    EXPECT_EQ(t.volume(ch), s.volume) << s.gate;
    EXPECT_TRUE(t.playing(ch)) << s.gate;  // it loops on, muted
  }
}

TEST(MotorLayers, TheMasterRampsWithTheHandlesAndRestsAtTen) {
  Train t;
  t.addMotor(layer(2));
  t.st.speedKmh = 30;
  t.st.brakeNotch = -2;
  std::vector<double> up;
  for (int i = 0; i < 6; ++i) {
    t.run(updateMotorLayers);
    up.push_back(t.st.motorMaster);
  }
  EXPECT_EQ(up, (std::vector<double>{21, 41, 61, 81, 100, 100}));
  t.st.brakeNotch = 0;
  for (int i = 0; i < 20; ++i) t.run(updateMotorLayers);
  EXPECT_DOUBLE_EQ(t.st.motorMaster, 10);
  // Coasting with a kagen 2 layer: it sounds at master 10, at most -1660.
  const int ch = motorChannel(t.st, 0);
  EXPECT_EQ(t.volume(ch), -1756);  // 1660 x log10(87.5 x 100 x 10 / 1e6)
  EXPECT_TRUE(t.playing(ch));
  // A kagen 3 layer ignores the master; emergency closes the kagen 2 gate.
  t.addMotor(layer(3));
  t.run(updateMotorLayers);
  EXPECT_EQ(t.volume(motorChannel(t.st, 1)), -96);
}

TEST(MotorLayers, ServiceBrakingOpensTheBrakingLayerButEmergencyDoesNot) {
  for (int notch : {-1, -7, -8}) {
    Train t;
    t.addMotor(layer(1));
    t.st.speedKmh = 30;
    t.st.brakeNotch = notch;
    t.run(updateMotorLayers);
    EXPECT_DOUBLE_EQ(t.st.motorLayerGate[0], notch == -8 ? 1.0 : 100.0) << notch;
    EXPECT_EQ(t.playing(motorChannel(t.st, 0)), notch != -8) << notch;
  }
}

TEST(BrakeSqueal, GrowsAsTheSpeedFallsAndFadesWhenReleased) {
  Train t;
  t.st.veh.soundSqueak = 20;
  t.st.veh.elecBrakeMinSpeed = 20;
  t.st.bcTrailer = 300;
  t.st.speedKmh = 30;
  t.run(updateBrakeSqueal);
  EXPECT_TRUE(t.playing(20));
  EXPECT_EQ(t.volume(20), -1250);  // 30 x 500 x -500 / (20 x 300)
  t.st.speedKmh = 6;
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -250);
  // Released: 1 dB per tick until below -50 dB.
  t.st.bcTrailer = 0;
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -350);
  for (int i = 0; i < 46; ++i) t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -4950);
  EXPECT_TRUE(t.playing(20));
  t.run(updateBrakeSqueal);
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -5150);
  EXPECT_FALSE(t.playing(20));
}

TEST(BrakeSqueal, ElectricBrakeCurrentLeavesOnlyTheFades) {
  Train t;
  t.st.veh.soundSqueak = 20;
  t.st.veh.elecBrakeMinSpeed = 20;
  t.st.bcTrailer = 300;
  t.st.speedKmh = 30;
  t.st.elecBrakeCurrent = 150;
  t.run(updateBrakeSqueal);
  EXPECT_FALSE(t.playing(20));
  EXPECT_EQ(t.volume(20), 0);
  // Playing from before: neither restarted nor given a volume; at a standstill it fades fast.
  t.m.loopPlay(20);
  t.m.setVolume(20, -800);
  t.st.brakeSquealVolume = -800;  // the level the squeal was given then
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -800);
  t.st.speedKmh = 0.5;
  for (int i = 0; i < 4; ++i) t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -4800);
  EXPECT_TRUE(t.playing(20));
  t.run(updateBrakeSqueal);
  EXPECT_FALSE(t.playing(20));
}

TEST(BrakeSqueal, FadesFromTheLevelItWasGivenNotFromWhatTheMixerReads) {
  Train t;
  t.st.veh.soundSqueak = 20;
  t.st.veh.elecBrakeMinSpeed = 20;
  t.st.bcTrailer = 300;
  t.st.speedKmh = 6;
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -250);
  EXPECT_EQ(t.st.brakeSquealVolume, -250);
  // The channel's level changes behind the squeal's back (another sound on its channel, say);
  // the rule reads only what it remembers.
  t.m.setVolume(20, -4000);
  t.st.bcTrailer = 0;
  t.run(updateBrakeSqueal);
  EXPECT_EQ(t.volume(20), -350);
  EXPECT_EQ(t.st.brakeSquealVolume, -350);
  EXPECT_TRUE(t.playing(20));
  // Without a mixer at all the rule fades the same way: it asks, and remembers what it asked.
  DrivingState st;
  for (int i = 0; i < 21; ++i) st.veh.driveSoundFiles.add("s.wav");
  st.sound.noteWave(0);
  st.sound.bindWave(20, 0);
  st.veh.soundSqueak = 20;
  st.speedKmh = 30;  // released while running: 1 dB per tick
  st.brakeSquealVolume = -4900;
  updateBrakeSqueal(st);
  updateBrakeSqueal(st);
  EXPECT_EQ(st.brakeSquealVolume, -5100);
  EXPECT_EQ(st.sound.commands().back(), (SoundCommand{SoundCommand::Stop, 20, 0, 0, ""}));
}

TEST(BrakeSqueal, EdgesOfTheFormula) {
  struct Case {
    int minSpeed;
    double speed;
    int volume;
  } cases[] = {{0, 30, -10000}, {20, -30, 0}, {20, 1000, -10000}};
  for (const Case& c : cases) {
    Train t;
    t.st.veh.soundSqueak = 20;
    t.st.veh.elecBrakeMinSpeed = c.minSpeed;
    t.st.bcTrailer = 300;
    t.st.speedKmh = c.speed;
    t.run(updateBrakeSqueal);
    EXPECT_EQ(t.volume(20), c.volume) << c.minSpeed << " " << c.speed;
  }
}

// A stepped-brake train: line n of [Sound_BK], [Sound_BR] air column = 100 + n, 200 + n; the
// channels beyond 40 hold waves too.
struct SteppedTrain : Train {
  SteppedTrain() : Train(260) {
    st.veh.brakeType = BrakeType::ElectroPneumatic;
    for (int n = 1; n <= 9; ++n) {
      st.veh.soundBK.set(n - 1, SoundPair{30, 100 + n});
      st.veh.soundBR.set(n - 1, SoundPair{30, 200 + n});
      st.veh.soundBA.set(n - 1, SoundPair{30, 150 + n});
    }
    st.veh.soundEB = 33;
    st.bpPressure = 490;
  }
};

TEST(BrakeAirSounds, ReleaseFromANotchSoundsOnceUntilTheNotchFollows) {
  SteppedTrain t;
  t.st.brakeNotch = -3;
  t.st.brakeHandle = 0;  // returned while the delay keeps notch 3
  t.st.bcTrailer = 150;
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.plays(103), 1);
  EXPECT_EQ(t.st.brakeAirLatch, 1);
  t.m.stop(103);
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.plays(103), 1);  // latched
  t.st.brakeNotch = 0;
  t.st.bcTrailer = 0;
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.st.brakeAirLatch, 0);
  // Notch 0 with air still in the cylinders: "line 0" does not exist and plays nothing.
  t.st.bcTrailer = 50;
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.st.brakeAirLatch, 0);
  for (int c = 0; c < Mixer::kChannelCount; ++c) {
    EXPECT_EQ(t.plays(c), c == 103 ? 1 : 0) << c;
  }
}

TEST(BrakeAirSounds, EasingTheHandleVentsTheCylindersAboveItsPressure) {
  SteppedTrain t;
  t.st.brakeNotch = -6;
  t.st.brakeHandle = -2;  // asks for 400 x 2 / 8 = 100 kPa
  t.st.bcTrailer = 110;   // not more than 10 above
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.plays(203), 0);
  t.st.bcTrailer = 111;
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.plays(203), 1);  // [Sound_BR] line 3
  // Protection braking suspends the stepped-brake sounds.
  t.st.brakeAirLatch = 0;
  t.st.atsServiceMax = 1;
  t.m.stop(203);
  t.run(updateBrakeAirSounds);
  EXPECT_EQ(t.plays(203), 1);
}

TEST(BrakeAirSounds, EmergencySoundsOncePerApplication) {
  for (BrakeType type : {BrakeType::AutomaticAir, BrakeType::ElectroPneumatic}) {
    SteppedTrain t;
    t.st.veh.brakeType = type;
    t.st.brakeHandle = -8;
    t.st.brakeNotch = -8;
    t.run(updateBrakeAirSounds);
    t.run(updateBrakeAirSounds);
    EXPECT_EQ(t.plays(33), 1);
    EXPECT_EQ(t.plays(159), 1);  // [Sound_BA] line 9 = brakeNotchCount + 1
    t.st.brakeHandle = t.st.brakeNotch = 0;
    t.run(updateBrakeAirSounds);
    EXPECT_EQ(t.st.ebSoundLatch, 0);
    t.st.atsEmergency = 1;
    t.run(updateBrakeAirSounds);
    EXPECT_EQ(t.plays(33), 2);
  }
  SteppedTrain c;  // electric-command brake: only above the [Sound_EB] speed, cylinders not full
  c.st.veh.brakeType = BrakeType::ElectricCommand;
  c.st.veh.soundEBSpeed = 5;
  c.st.ebDeviceEmergency = 1;
  c.st.speedKmh = 4;
  c.run(updateBrakeAirSounds);
  EXPECT_EQ(c.plays(33), 0);
  c.st.speedKmh = 20;
  c.st.bcTrailer = 400;
  c.run(updateBrakeAirSounds);
  EXPECT_EQ(c.plays(33), 0);
  c.st.bcTrailer = 100;
  c.run(updateBrakeAirSounds);
  EXPECT_EQ(c.plays(33), 1);
  EXPECT_EQ(c.plays(159), 0);
}

TEST(BrakeAirSounds, AutomaticBrakeExhaustAndCharging) {
  SteppedTrain t;
  t.st.veh.brakeType = BrakeType::AutomaticAir;
  t.st.veh.soundApply.set(0, 36);
  t.st.veh.soundApply.set(1, 37);
  struct Case {
    int notch;
    double bp, mr;
    bool exhaust;
    int exhaustVolume;
    bool charge;
    int chargeVolume;
  } cases[] = {
      {-3, 50, 700, true, -602, false, 0},  // apply position: the pipe vents
      {-3, 200, 700, true, 0, false, 0},    {-2, 200, 700, false, 0, false, 0},  // lap
      {-1, 300, 700, false, 0, true, 0},     // release: charging at full level
      {0, 460, 700, false, 0, true, -1046},  // near the top: (490 - 460) / 100
      {0, 300, 330, false, 0, true, -1046},  // a weak reservoir: (330 - 300) / 100
      {0, 495, 700, false, 0, false, 0},     // above 490: stopped
      {0, 300, 305, false, 0, false, 0},     // the reservoir not 10 above the pipe
  };
  for (const Case& c : cases) {
    t.st.brakeNotch = c.notch;
    t.st.brakeHandle = c.notch;
    t.st.bpPressure = c.bp;
    t.st.mrPressure = c.mr;
    t.run(updateBrakeAirSounds);
    EXPECT_EQ(t.playing(36), c.exhaust) << c.notch << " " << c.bp;
    if (c.exhaust) {
      EXPECT_EQ(t.volume(36), c.exhaustVolume) << c.bp;
    }
    EXPECT_EQ(t.playing(37), c.charge) << c.notch << " " << c.bp;
    if (c.charge) {
      EXPECT_EQ(t.volume(37), c.chargeVolume) << c.bp;
    }
  }
}

TEST(BrakeAirSounds, OtherBrakesNeverTouchTheApplySlots) {
  SteppedTrain t;  // [Sound_Apply] not given: both slots read 0, the lowest running band
  t.m.loopPlay(0);
  t.st.brakeNotch = -3;
  t.run(updateBrakeAirSounds);
  EXPECT_TRUE(t.playing(0));
}

TEST(DieselLayers, TheEngineSpeedDrivesPitchAndLevelWithRampsAtTheEnds) {
  Train t;
  MotorSoundData d = layer(-1);
  d.Speed1 = 30, d.Speed4 = 100, d.Rate1 = 0.6, d.Rate4 = 1.3, d.Volume1 = 60, d.Volume4 = 95;
  t.addMotor(d);
  const int ch = motorChannel(t.st, 0);
  struct Case {
    double rpm;
    double rate, level;
  } cases[] = {
      {65, 0.95, 77.5},   // on the segment
      {25, 0.55, 30},     // 5 below its start: rate extrapolated, level half of Volume1
      {105, 1.35, 47.5},  // 5 above its end
      {200, 1.35, 1.0},   // far outside: level 1, rate kept
  };
  for (const Case& c : cases) {
    t.st.engineRpmShown = c.rpm;
    t.run(updateDieselLayers);
    EXPECT_NEAR(t.rate(ch), c.rate, 1e-12) << c.rpm;
    EXPECT_NEAR(t.st.motorLayerLevel[0], c.level, 1e-12) << c.rpm;
    EXPECT_DOUBLE_EQ(t.st.motorLayerGate[0], 100);
    EXPECT_TRUE(t.playing(ch));
  }
}

TEST(DieselLayers, GatesByGearAndTheMasterByPowerAndClutch) {
  Train t;
  MotorSoundData d = layer(1);  // sounds in gear row 1
  t.addMotor(d);
  t.addMotor(layer(-2));  // sounds while braking
  t.st.engineRow = 2;
  t.st.engineRpmShown = 30;
  t.run(updateDieselLayers);
  EXPECT_DOUBLE_EQ(t.st.motorLayerGate[0], 1.0);
  EXPECT_DOUBLE_EQ(t.st.motorLayerGate[1], 1.0);
  t.st.engineRow = 1;
  t.st.brakeNotch = -1;
  t.st.powerNotch = 2;
  t.st.motorMaster = 1;
  std::vector<double> master;
  for (int i = 0; i < 21; ++i) {
    t.run(updateDieselLayers);
    master.push_back(t.st.motorMaster);
  }
  EXPECT_DOUBLE_EQ(t.st.motorLayerGate[0], 100);
  EXPECT_DOUBLE_EQ(t.st.motorLayerGate[1], 100);
  EXPECT_DOUBLE_EQ(master[0], 6);
  EXPECT_DOUBLE_EQ(master[18], 96);
  EXPECT_DOUBLE_EQ(master[20], 96);
  t.st.clutchOut = 1;  // a gear change: the master falls back
  for (int i = 0; i < 30; ++i) t.run(updateDieselLayers);
  EXPECT_DOUBLE_EQ(t.st.motorMaster, 1);
  // Level 51.25 x gate 100 x master 1, no floor.
  EXPECT_EQ(t.volume(motorChannel(t.st, 0)), -3802);
}

TEST(IdleSounds, TheDoorIdleRunsFromOpeningUntilThreeSecondsIntoClosing) {
  Train t;
  t.st.veh.idleSound = 34;
  t.st.veh.doorIdleSound = 35;
  t.run(updateIdleSounds);
  EXPECT_TRUE(t.playing(34));
  t.st.doorsNotClosed = 1;
  t.st.doorsOpen = 1;
  t.m.stop(34);  // what the switch does first
  t.run(updateIdleSounds);
  EXPECT_TRUE(t.playing(35));
  EXPECT_FALSE(t.playing(34));
  t.st.doorsOpen = 0;
  t.st.doorClosingTicks = 30;
  t.m.stop(35);
  t.run(updateIdleSounds);
  EXPECT_FALSE(t.playing(35));  // no longer below 30
  t.st.doorClosingTicks = 55;
  t.run(updateIdleSounds);
  EXPECT_TRUE(t.playing(34));
  t.st.engineState = EngineState::Stopped;
  t.run(updateIdleSounds);
  EXPECT_FALSE(t.playing(34));
  EXPECT_FALSE(t.playing(35));
}

TEST(GearSounds, RampUpInTheirGearWhilePoweringAndFallBack) {
  Train t;
  HensokuSoundData g;
  g.index = "gear.wav";
  g.kagen = 1;
  g.gear = 1;
  g.StartSpeed = 0, g.EndSpeed = 50, g.StartRate = 0.5, g.EndRate = 1.5, g.StartVolume = 30,
  g.EndVolume = 70;
  t.addGear(g);
  const int ch = gearChannel(t.st, 0);
  t.st.speedKmh = 25;
  t.st.engineRow = 1;
  t.st.powerNotch = 1;
  for (int i = 0; i < 12; ++i) t.run(updateGearSounds);
  EXPECT_DOUBLE_EQ(t.rate(ch), 1.0);
  EXPECT_DOUBLE_EQ(t.st.gearLayerLevel[0], 50);
  EXPECT_DOUBLE_EQ(t.st.gearLayerGate[0], 101);  // 1, 11, ... 91, 101
  EXPECT_DOUBLE_EQ(t.st.gearMaster, 101);
  EXPECT_EQ(t.volume(ch), -485);  // 1660 x log10(50 x 101 x 101 / 1e6)
  t.st.engineRow = 2;             // another gear: the gate holds while powering
  t.run(updateGearSounds);
  EXPECT_DOUBLE_EQ(t.st.gearLayerGate[0], 101);
  t.st.powerNotch = 0;
  for (int i = 0; i < 20; ++i) t.run(updateGearSounds);
  EXPECT_DOUBLE_EQ(t.st.gearLayerGate[0], 1);  // 101, 91, ... 11, 1
  EXPECT_DOUBLE_EQ(t.st.gearMaster, 1);
}

TEST(ResistorStepSound, APendingStepSoundWaitsUntilItsChannelIsFree) {
  Train t;
  t.st.veh.currentCurveP.add(CurrentPRow{1, 0, 0, 0, 0});
  t.st.veh.currentCurveP.add(CurrentPRow{1, 0, 0, 0, 31});
  t.st.currentPRow = 1;
  t.st.stepChanged = 1;
  t.m.play(31);  // still sounding from the last step
  t.run(updateResistorStepSound);
  EXPECT_EQ(t.st.stepChanged, 1);
  EXPECT_EQ(t.plays(31), 1);
  t.m.stop(31);
  t.run(updateResistorStepSound);
  EXPECT_EQ(t.st.stepChanged, 0);
  EXPECT_EQ(t.plays(31), 2);
  t.st.currentPRow = 0;  // a row without sound keeps the flag
  t.st.stepChanged = 1;
  t.run(updateResistorStepSound);
  EXPECT_EQ(t.st.stepChanged, 1);
}

TEST(ChannelLayout, SoundNumbersOutsideTheirListOrTheMixerAddressNoChannel) {
  DrivingState st;
  for (int i = 0; i < 13; ++i) st.veh.driveSoundFiles.add("v.wav");
  for (int i = 0; i < 20; ++i) st.route.routeSoundFiles.add("r.wav");
  for (int i = 0; i < 4; ++i) st.veh.motorSounds.add(MotorSoundData{});
  EXPECT_EQ(calloutChannel(st), 38);
  EXPECT_EQ(eventChannel(st), 39);
  EXPECT_EQ(routeChannel(st, 19), 32);
  EXPECT_EQ(motorChannel(st, 3), 36);
  struct Case {
    const char* what;
    int channel;
  } outside[] = {
      {"vehicle sound 13", vehicleChannel(st, 13)}, {"vehicle sound -1", vehicleChannel(st, -1)},
      {"route sound 20", routeChannel(st, 20)},     {"motor layer 4", motorChannel(st, 4)},
      {"gear sound 0", gearChannel(st, 0)},
  };
  for (const Case& c : outside) EXPECT_EQ(c.channel, -1) << c.what;
  // Lists that do not fit the mixer: what lies beyond channel 319 is no channel.
  for (int i = 0; i < 290; ++i) st.veh.driveSoundFiles.add("v.wav");
  EXPECT_EQ(routeChannel(st, 16), 319);
  EXPECT_EQ(routeChannel(st, 17), -1);
  EXPECT_EQ(motorChannel(st, 0), -1);
  EXPECT_EQ(calloutChannel(st), -1);
  EXPECT_EQ(eventChannel(st), -1);
}

}  // namespace
}  // namespace rv
