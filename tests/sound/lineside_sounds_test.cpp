// The lineside sounds: attenuation, the "[Sound]" rows with their fades, points, announcements
// and Doppler sources. Worked figures throughout.
#include "sound/lineside_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/memory/memory_mixer.h"
#include "route/route_tick.h"
#include "session_fixture.h"
#include "sound/sound_tick.h"
#include "state/channels.h"
#include "view/sound_presenter.h"

namespace rv {
namespace {

// A train with `vehicle` vehicle sounds on channels 0 ... and `route` route sounds after them,
// every channel holding a wave that plays one second.
struct Lineside {
  DrivingState st;
  MemoryMixer m;
  explicit Lineside(int vehicle = 6, int route = 6) {
    for (int i = 0; i < vehicle; ++i) st.veh.driveSoundFiles.add("v.wav");
    for (int i = 0; i < route; ++i) st.route.routeSoundFiles.add("r.wav");
    for (int c = 0; c < vehicle + route; ++c) {
      m.load(c, "w.wav");
      m.channel(c).lengthMs = 1000;
    }
  }
  // One run of a rule as the session runs it: the desk reads the mixer, the rule asks for
  // sounds, the presenter applies them.
  void run(void (*rule)(DrivingState&)) {
    refreshSoundDesk(st.sound, m);
    rule(st);
    EXPECT_TRUE(presentSounds(st.sound, m).empty());
  }
  int route(int sound) const { return routeChannel(st, sound); }
  int volume(int ch) { return m.channel(ch).volume; }
  double rate(int ch) { return m.channel(ch).freq; }
  int plays(int ch) { return m.channel(ch).plays; }
  int status(int ch) { return m.status(ch); }
};

EnvironmentSound soundRow(int sound, int start, int end, int ref, int loop, int pitch, int volume,
                          int pass, int fade) {
  return EnvironmentSound{sound, start, end, ref, loop, pitch, volume, pass, fade};
}

TEST(SoundAttenuation, TheLastRowAroundTheFrameWins) {
  struct Case {
    int frame;
    double attenuation;
  } cases[] = {{150, 0.4}, {250, 0.6}, {100, 1.0}, {300, 0.4}, {400, 1.0}};
  for (const Case& c : cases) {
    Lineside l;
    l.st.route.attenuations.add({100, 300, 0, 60});
    l.st.route.attenuations.add({120, 200, 0, 40});
    l.st.route.attenuations.add({280, 350, 0, 40});
    l.st.videoFrame = c.frame;
    l.st.soundAttenuation = 0.2;
    updateSoundAttenuation(l.st);
    EXPECT_DOUBLE_EQ(l.st.soundAttenuation, c.attenuation) << c.frame;
  }
}

TEST(EnvironmentSounds, ALoopRowFadesInAndOutAndItsDampingCarriesToTheRowsAfterIt) {
  Lineside l;
  auto& rows = l.st.route.environmentSounds;
  rows.add(soundRow(0, 100, 500, 60, 1, 0, 1, 0, 1));  // fades
  rows.add(soundRow(1, 50, 600, 60, 1, 1, 1, 0, 0));   // follows the speed, after it
  l.st.speedKmh = 60;
  l.st.videoFrame = 110;  // 10 frames after the start
  updateSoundAttenuation(l.st);
  l.run(updateEnvironmentSounds);
  EXPECT_NEAR(l.st.soundAttenuation, 0.33, 1e-12);
  EXPECT_EQ(l.status(l.route(0)), Mixer::kPlaying | Mixer::kLooping);
  EXPECT_EQ(l.volume(l.route(0)), -2407);  // 5000 log10(0.33)
  EXPECT_EQ(l.volume(l.route(1)), -2407);  // the same damping
  EXPECT_DOUBLE_EQ(l.rate(l.route(1)), 1.0);
  EXPECT_EQ(l.status(l.route(1)), 0);  // it never saw its start

  // Fully in: the damping of the stretch.
  l.st.videoFrame = 300;
  updateSoundAttenuation(l.st);
  l.run(updateEnvironmentSounds);
  EXPECT_EQ(l.volume(l.route(0)), 0);
  EXPECT_EQ(l.plays(l.route(0)), 1);

  // 25 frames before the end the fade out has reached 0.825.
  l.st.videoFrame = 475;
  updateSoundAttenuation(l.st);
  l.run(updateEnvironmentSounds);
  EXPECT_EQ(l.volume(l.route(0)), -418);  // 5000 log10(0.825)

  // Past the end it stops, and it is not started again in this run.
  l.st.videoFrame = 505;
  updateSoundAttenuation(l.st);
  l.run(updateEnvironmentSounds);
  EXPECT_EQ(l.status(l.route(0)), 0);
  l.st.videoFrame = 110;
  l.run(updateEnvironmentSounds);
  EXPECT_EQ(l.plays(l.route(0)), 1);
}

TEST(EnvironmentSounds, VolumeAndRateBySpeed) {
  struct Case {
    double speed;
    int refSpeed;
    int frame;  // the stretch is 100 ... 200, a once-row
    int volume;
    double rate;
  } cases[] = {
      {30, 60, 150, -1505, 0.5},         // 5000 log10(0.5)
      {120, 60, 150, 0, 2.0},            // louder than full is full
      {-5, 60, 100, 0, 0.0},             // reversing, at the start: full, and no rate
      {-5, 60, 101, -10000, 0.0},        // inside the stretch below 1 km/h: silent
      {0.5, 60, 150, -10000, 0.5 / 60},  // silent below 1 km/h
      {30, 0, 150, -10000, 0.0},         // a reference speed of 0 is silent
  };
  for (const Case& c : cases) {
    Lineside l;
    l.st.route.environmentSounds.add(soundRow(2, 100, 200, c.refSpeed, 0, 1, 1, 0, 0));
    l.st.speedKmh = c.speed;
    l.st.videoFrame = c.frame;
    updateSoundAttenuation(l.st);
    l.run(updateEnvironmentSounds);
    EXPECT_EQ(l.volume(l.route(2)), c.volume) << c.speed << " " << c.frame;
    EXPECT_NEAR(l.rate(l.route(2)), c.rate, 1e-12) << c.speed << " " << c.frame;
  }
}

TEST(EnvironmentSounds, OnceRowsStartOnceAndPassTriggersOnlyForSlowTrains) {
  Lineside l;
  auto& rows = l.st.route.environmentSounds;
  rows.add(soundRow(0, 100, 200, 60, 0, 0, 0, 0, 0));
  rows.add(soundRow(1, 100, 200, 30, 0, 0, 0, 1, 0));  // pass trigger: 30 km/h or slower
  rows.add(soundRow(2, 100, 200, 30, 0, 0, 0, 2, 0));  // a trigger of another kind: nothing
  l.st.speedKmh = 30.4;
  for (int frame : {101, 110, 129, 150}) {
    l.st.videoFrame = frame;
    l.run(updateEnvironmentSounds);
  }
  EXPECT_EQ(l.plays(l.route(0)), 1);
  EXPECT_EQ(l.plays(l.route(1)), 1);
  EXPECT_EQ(l.plays(l.route(2)), 0);
  // A faster train passes without it.
  Lineside f;
  f.st.route.environmentSounds.add(soundRow(1, 100, 200, 30, 0, 0, 0, 1, 0));
  f.st.speedKmh = 30.5;  // 31 rounded
  f.st.videoFrame = 150;
  f.run(updateEnvironmentSounds);
  EXPECT_EQ(f.plays(f.route(1)), 0);
}

TEST(EnvironmentSounds, MoreThanAHundredRowsKeepEachRowsFlag) {
  Lineside l;
  for (int i = 0; i < 150; ++i) {
    l.st.route.environmentSounds.add(soundRow(i % 6, 1000 * i, 1000 * i + 500, 60, 0, 0, 0, 0, 0));
  }
  l.st.videoFrame = 149 * 1000 + 5;
  l.run(updateEnvironmentSounds);
  const auto& rows = l.st.route.environmentSounds;
  EXPECT_TRUE(rows[149].started);
  for (int i = 0; i < 149; ++i) EXPECT_FALSE(rows[i].started) << i;
}

TEST(PointSounds, TheFirstRowOfTheKindBelowItsSpeedSoundsOnce) {
  struct Case {
    int kind;
    double speed;
    int frame;
    int sound;  // -1: silent
  } cases[] = {
      {1, 30, 491, 4},  {1, 30, 509, 4},  {1, 60, 500, 5},
      {0, 30, 500, 3},  {1, 30, 490, -1},  // 10 frames away
      {2, 30, 500, -1},                    // no "[SwitchSound]" row of its kind: silent
      {0, 50, 500, -1},                    // none of its kind below the speed
  };
  for (const Case& c : cases) {
    Lineside l;
    l.st.veh.switchSounds.add({3, 40, 0});
    l.st.veh.switchSounds.add({4, 40, 1});
    l.st.veh.switchSounds.add({5, 999, 1});
    l.st.route.switches.add({500, c.kind});
    l.st.speedKmh = c.speed;
    l.st.videoFrame = c.frame;
    l.run(updatePointSounds);
    l.run(updatePointSounds);
    int total = 0;
    for (int s = 0; s < 6; ++s) total += l.plays(s);
    EXPECT_EQ(total, c.sound < 0 ? 0 : 1) << c.kind << " " << c.speed << " " << c.frame;
    if (c.sound >= 0) {
      EXPECT_EQ(l.plays(c.sound), 1);
    }
    EXPECT_EQ(l.st.route.switches[0].played, c.frame != 490);
  }
}

// Two stations 1 km apart, the train between them.
struct Announcing : Lineside {
  Announcing() {
    for (int p : {0, 100000}) {
      StationData s;
      s.position = p;
      st.route.stations.add(s);
    }
    st.stationArrivedFlag.assign(2, 0);
    st.signalStopAnnounced.assign(2, 0);
    st.route.signalStopSound = 0;
    st.route.signalStopFollowUp = 1;
    st.route.announcements.add({2, 0, 0, 150, 0});  // 150 m after station 0
    st.route.announcements.add({3, 1, 1, 450, 0});  // 450 m before station 1
    st.remainingCm = 50000;
    st.speedKmh = 60;
  }
};

TEST(Announcements, EachRowOnceInItsFiveMetreWindow) {
  struct Case {
    double positionCm;
    double remainingCm;
    int row2, row3;  // plays of each row's sound
  } cases[] = {
      {14999, 85001, 0, 0},
      {15000, 85000, 1, 0},
      {15499, 84501, 1, 0},
      {15500, 84500, 0, 0},
      {15000, 10000, 0, 0},  // the next stop 100 m ahead: not the row after a
                             // station
      {54999, 45001, 0, 0},
      {55000, 45000, 0, 1},
      {55499, 44501, 0, 1},
  };
  for (const Case& c : cases) {
    for (int oneMan : {0, 1, 2}) {
      Announcing a;
      a.st.route.oneMan = oneMan;
      a.st.positionCm = c.positionCm;
      a.st.remainingCm = c.remainingCm;
      a.run(updateAnnouncements);
      a.run(updateAnnouncements);
      const bool spoken = oneMan != 1;  // a one-man train of kind 1 has none
      EXPECT_EQ(a.plays(a.route(2)), spoken ? c.row2 : 0) << c.positionCm << " " << oneMan;
      EXPECT_EQ(a.plays(a.route(3)), spoken ? c.row3 : 0) << c.positionCm << " " << oneMan;
    }
  }
}

TEST(Announcements, ARowDueWhileItsChannelSpeaksIsPassedOverAndAStationOutsideTheTableIsNone) {
  Announcing a;
  a.m.play(a.route(2));  // still speaking
  a.st.positionCm = 15100;
  a.run(updateAnnouncements);
  EXPECT_EQ(a.plays(a.route(2)), 1);
  EXPECT_TRUE(a.st.route.announcements[0].played);

  Announcing b;
  b.st.route.announcements[1].station = 7;
  b.st.positionCm = 55000;
  b.run(updateAnnouncements);
  EXPECT_EQ(b.plays(b.route(3)), 0);
}

TEST(Announcements, TheSignalStopAnnouncementOnceUnderTheIndexOfStationsPassed) {
  Announcing a;
  a.st.speedKmh = 0;
  a.st.positionCm = 60000;
  a.st.remainingCm = -500;
  a.st.stationsPassed = 1;
  a.run(updateAnnouncements);
  a.run(updateAnnouncements);
  EXPECT_EQ(a.plays(a.route(0)), 1);
  EXPECT_EQ(a.st.signalStopAnnounced[1], 1);
  // Not in a station, not while moving, and not for a station index beyond the table.
  for (int variant = 0; variant < 4; ++variant) {
    Announcing b;
    b.st.speedKmh = variant == 1 ? 1.0 : 0.0;
    b.st.remainingCm = variant == 2 ? 0 : -500;
    b.st.stationsPassed = variant == 3 ? 1000 : 1;
    if (variant == 0) b.st.stationArrivedFlag[0] = 1;
    b.run(updateAnnouncements);
    EXPECT_EQ(b.plays(b.route(0)), 0) << variant;
  }
}

// The follow-up is the station step's: at the platform, doors open, standing.
TEST(Announcements, TheFollowUpOfTheSignalStopAtThePlatform) {
  test::SessionFixture f;
  auto& st = f.st;
  for (int i = 0; i < 4; ++i) {
    st.route.routeSoundFiles.add("r.wav");
    f.mixer.load(i, "r.wav");
  }
  st.route.signalStopSound = 2;
  st.route.signalStopFollowUp = 3;
  for (int p : {0, 100000}) {
    StationData s;
    s.position = p;
    s.position_s = p - 200;
    s.position_e = p + 200;
    s.deptime = 1000000;
    st.route.stations.add(s);
  }
  st.stopTargetCm = 100000;
  st.stationsPassed = 1;
  st.currentStation = 1;
  st.sprites.stopBoard = f.session.scene.addSprite(0, 0, 0, 0, 1, 1);
  // Standing between the stations with the doors closed and the stop target behind the train.
  st.positionCm = 60000;
  st.remainingCm = -1;
  f.run([&] {
    updateStations(f.session, f.random);
    updateLinesideSounds(f.session);
  });
  EXPECT_EQ(f.mixer.channel(2).plays, 1);
  ASSERT_EQ(st.signalStopAnnounced[1], 1);
  // Drawn up to the platform: the conductor opens the doors, and the follow-up plays once.
  st.positionCm = 100000;
  st.remainingCm = 0;
  for (int t = 0; t < 3; ++t) {
    f.run([&] {
      updateStations(f.session, f.random);
      updateLinesideSounds(f.session);
    });
  }
  EXPECT_EQ(st.doorsNotClosed, 1);
  EXPECT_EQ(f.mixer.channel(3).plays, 1);
  EXPECT_EQ(st.signalStopAnnounced[1], 0);
}

TEST(DopplerSounds, PitchAboveOneBeforeBelowOneAfterAndVolumeByDistance) {
  struct Case {
    double positionCm;
    double rate;
    int volume;
  } cases[] = {
      {90000, 1.0626878, -602},                      // 100 m before the source, at 72 km/h
      {110000, 0.9442961, -602},                     // 100 m after it
      {99000, 1.0599143, -45},                       // 2000 log10(0.95)
      {101000, 0.9464969, -45},   {100000, 1.0, 0},  // abreast: the rate is left as it was
      {80000, 1.0627103, -10000},                    // at the edge of the radius
  };
  for (const Case& c : cases) {
    Lineside l;
    l.st.route.dopplerSounds.add({4, 0, 20000, 0, 0, 100000});
    l.st.speedKmh = 72;
    l.st.positionCm = c.positionCm;
    l.run(updateDopplerSounds);
    EXPECT_EQ(l.status(l.route(4)), Mixer::kPlaying | Mixer::kLooping) << c.positionCm;
    EXPECT_NEAR(l.rate(l.route(4)), c.rate, 1e-6) << c.positionCm;
    EXPECT_EQ(l.volume(l.route(4)), c.volume) << c.positionCm;
  }
}

TEST(DopplerSounds, AGatedSourceWaitsForTheDepartureAndAllStopOutOfRange) {
  Lineside l;
  l.st.route.dopplerSounds.add({4, 0, 20000, 0, 1, 100000});  // gated by station 1
  l.st.route.dopplerSounds.add({5, 0, 20000, 1, 0, 300000});  // no Doppler pitch
  l.st.stationDeparted = {1, 0};
  l.st.speedKmh = 72;
  l.st.positionCm = 95000;
  l.run(updateDopplerSounds);
  EXPECT_EQ(l.status(l.route(4)), 0);
  l.st.stationDeparted[1] = 1;
  l.run(updateDopplerSounds);
  EXPECT_NE(l.status(l.route(4)), 0);
  // The second source in range: the first, out of its range, is left as it is.
  l.st.positionCm = 290000;
  l.run(updateDopplerSounds);
  EXPECT_NE(l.status(l.route(4)), 0);
  EXPECT_NE(l.status(l.route(5)), 0);
  EXPECT_DOUBLE_EQ(l.rate(l.route(5)), 1.0);
  // None in range: every source stops.
  l.st.positionCm = 200000;
  l.run(updateDopplerSounds);
  EXPECT_EQ(l.status(l.route(4)), 0);
  EXPECT_EQ(l.status(l.route(5)), 0);
}

TEST(LogVolume, HeldToTheMixersRangeAndSilentWithoutALevel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double scale, factor;
    int volume;
  } cases[] = {{2000, 0.5, -602},  {5000, 2, 0},        {5000, 1e-30, -10000}, {2000, 0, -10000},
               {2000, -1, -10000}, {2000, nan, -10000}, {5000, inf, -10000}};
  for (const Case& c : cases) EXPECT_EQ(logVolume(c.scale, c.factor), c.volume) << c.factor;
  // A train faster than sound hears nothing from a source ahead.
  EXPECT_FALSE(validRatio(dopplerRate(1000, 1300)) > 0);
}

}  // namespace
}  // namespace rv
