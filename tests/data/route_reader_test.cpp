#include "data/route_reader.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_pictures.h"
#include "platform/random.h"
#include "state/driving_state.h"
#include "state/route_data.h"
#include "test_util.h"

namespace rv {
namespace {

class FixedRandom : public RandomSource {
 public:
  void reseed(uint32_t) override {}
  int next(int n) override { return n <= 0 ? 0 : n - 1; }
};

struct RouteFixture {
  test::TempDir dir;
  RouteData route;
  SpriteScene scene;
  MemoryPictureLoader pictures;
  PanelSprites sprites;
  FixedRandom random;

  std::optional<LoadError> load(const std::vector<std::string>& lines,
                                const std::string& vehicle = "train_E233.dat") {
    test::writeSjisLines(dir.file("line.dat"), lines);
    route = RouteData{};
    scene.clear();
    sprites = PanelSprites{};
    return loadRoute(dir.file("line.dat"), RouteLoadTarget{route, scene, pictures, sprites, random,
                                                           dir.path() + "/", vehicle, 640, 360});
  }
};

std::string station(const std::string& name, int trntype, int start, int pattern = 0) {
  return name + "," + std::to_string(trntype) + "," + std::to_string(start) +
         ",100,0,0,0,36000,90," + std::to_string(pattern) + ",0,0,0,0,0,0,50";
}

TEST(RouteReader, StationsSignalsAndTheirCounts) {
  RouteFixture f;
  ASSERT_FALSE(f.load({"[LineName]", "試験線", "[StartPos]", "120", "[Friction]", "0.25",
                       "[Station]", station("東駅", 0, 100, 15), "西駅,1", "#", "[Signal]",
                       "0,0,1,2,10,20,5,18,0,0,0,0,1,2,0,0,0,0,0,0,0,0,0,7,8", "#", "[Signal2]",
                       "0123401234", "#", "[OneMan]", "1", "1"}));
  EXPECT_EQ(f.route.lineName, "試験線");
  EXPECT_EQ(f.route.startPosition, 120);
  EXPECT_EQ(f.route.railFriction.raw(), 2500);
  ASSERT_EQ(f.route.stationCount(), 2);
  EXPECT_EQ(f.route.stations[0].Name, "東駅");
  EXPECT_EQ(f.route.stations[0].percent, 50);
  EXPECT_EQ(f.route.stations[1].trntype, StationKind::Pass);
  EXPECT_EQ(f.route.stations[1].percent, 0);  // missing fields read as 0
  EXPECT_EQ(f.route.signals[0].showTo, 20);
  EXPECT_EQ(f.route.signals[0].leftStopImage, 7);
  EXPECT_EQ(f.route.signals[0].rightStopImage, 8);
  EXPECT_EQ(f.route.signal2[0].next[4], 4);
  EXPECT_EQ(f.route.signal2[0].supp[1], 1);
  EXPECT_EQ(f.route.oneMan2, 1);
  EXPECT_FALSE(checkRoute(f.route, "line.dat"));
}

TEST(RouteReader, SignalCountMismatch) {
  RouteFixture f;
  std::vector<std::string> lines{"[Signal]"};
  for (int i = 0; i < 12; ++i) lines.push_back("0,0,0,1,0," + std::to_string(i * 10));
  lines.push_back("#");
  lines.push_back("[Signal2]");
  for (int i = 0; i < 11; ++i) lines.push_back("1111111111");
  lines.push_back("#");
  ASSERT_FALSE(f.load(lines));
  auto err = checkRoute(f.route, "line.dat");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->messages, std::vector<std::string>{"信号機数不一致:12:11"});
}

TEST(RouteReader, ErrorsNameTheSectionAndTheLine) {
  RouteFixture f;
  struct Case {
    std::vector<std::string> lines;
    std::string first;
  };
  const Case cases[] = {
      {{"[Signal2]", "012345678"}, "路線ファイルに誤りがあります。[Signal2]:012345678"},
      {{"[StafSwitch]", "#"}, "路線ファイルに誤りがあります。[StafSwitch]:#"},
      {{"[StartPos]", "1.5"}, "路線ファイルに誤りがあります。その他:1.5"},
      {{"[Station]", "a,b"}, "路線ファイルに誤りがあります。[Station]:a,b"},
  };
  for (const auto& c : cases) {
    auto err = f.load(c.lines);
    ASSERT_TRUE(err) << c.first;
    ASSERT_EQ(err->messages.size(), 2u);
    EXPECT_EQ(err->messages[0], c.first);
  }
}

TEST(RouteReader, MonitorOnlyForTheCurrentVehicle) {
  RouteFixture f;
  ASSERT_FALSE(f.load({"[Monitor]", "train_209.dat", "1", "2", "3", "4", "mon209.png", "[Monitor]",
                       "train_E233.dat", "5", "6", "0", "0", "mon233.png"}));
  ASSERT_GE(f.sprites.monitor, 0);
  const Sprite* s = f.scene.sprite(f.sprites.monitor);
  EXPECT_EQ(s->z, 51);
  EXPECT_EQ(s->x, 5);
  EXPECT_EQ(f.scene.images().size(), 1u);
  EXPECT_EQ(f.scene.image(s->image)->path, f.dir.path() + "/mon233.png");
}

TEST(RouteReader, SoundListsCalloutsAndAnnouncements) {
  RouteFixture f;
  std::vector<std::string> lines{"[Sound]",    "1,2,3,4,5,6,7,8,9",
                                 ";skipped",   "2,2,3,4,5,6,7,8,9",
                                 "#",          "[KankoSound2]",
                                 "a.wav",      "b.wav",
                                 "c.wav",      "#",
                                 "[Announce]", "11",
                                 "1,0,2,300,5"};
  for (int i = 2; i <= 120; ++i) lines.push_back(std::to_string(i) + ",0,2,300,5");
  lines.push_back("#");
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.route.environmentSounds.count(), 2);
  EXPECT_EQ(f.route.calloutClipCount(), 25);
  EXPECT_EQ(f.route.calloutClips[2].name, 2);
  EXPECT_EQ(f.route.calloutClips[2].filename, "c.wav");
  EXPECT_EQ(f.route.signalStopSound, 11);
  EXPECT_EQ(f.route.signalStopFollowUp, 0);  // a missing field reads as 0
  EXPECT_EQ(f.route.announcementCount(), 120);
  EXPECT_EQ(f.route.announcements[98].sound, 99);  // row 99 no longer replaces the follow-up
}

TEST(RouteReader, SignImageListCreatesItsSpritesWithItsOwnMessages) {
  RouteFixture f;
  std::vector<std::string> signs = {"[SignImageList]", "t.png,64",  "s.png,8",   "m.png,8",
                                    "e.png,8",         "sl.png,48", "li.png,48", "re.png,32",
                                    "cr.png,40",       "ot.png,0"};
  f.pictures.sizes[f.dir.path() + "/ot.png"] = PictureInfo{30, 20, 0};
  ASSERT_FALSE(f.load(signs));
  EXPECT_EQ(f.scene.sprite(f.sprites.teimoku)->x, 640 - 64);
  EXPECT_EQ(f.scene.sprite(f.sprites.teimokuS)->alpha, 64);
  EXPECT_EQ(f.scene.sprite(f.sprites.teimokuS)->width, 640);
  EXPECT_EQ(f.scene.sprite(f.sprites.slope)->x, Round(640 * 0.825));
  EXPECT_EQ(f.scene.sprite(f.sprites.slope)->y, Round(360 * 0.55));
  EXPECT_EQ(f.scene.image(f.scene.sprite(f.sprites.remain)->image)->transparentColor, 0xFF000000u);
  EXPECT_NE(f.sprites.cross1, f.sprites.cross2);
  // A size of 0 means the whole image.
  EXPECT_EQ(f.scene.sprite(f.sprites.otherSign)->width, 30);
  EXPECT_EQ(f.scene.image(f.scene.sprite(f.sprites.otherSign)->image)->patternCount(), 1);

  // Pattern sizes at the ends of the range place the signs far off the screen, never wrapped.
  signs[1] = "t.png,-2147483648";
  signs[7] = "re.png,-2147483648";
  ASSERT_FALSE(f.load(signs));
  EXPECT_EQ(f.scene.sprite(f.sprites.teimoku)->x, 640.0 + 2147483648.0);
  EXPECT_EQ(f.scene.sprite(f.sprites.remain)->x, 640.0 + 2147483648.0);
  signs[1] = "t.png,64";
  signs[7] = "re.png,32";

  signs[5] = "sl.png,x";
  auto err = f.load(signs);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->messages, std::vector<std::string>{"勾配標の生成エラー"});
  f.pictures.missing.insert(f.dir.path() + "/bad.png");
  auto err2 =
      f.load({"[SignalImageList]", "1,2,10,10,bad.png", "1,1,a.png", "1,1,b.png", "1,1,c.png"});
  ASSERT_TRUE(err2);
  EXPECT_EQ(err2->messages, std::vector<std::string>{"信号機の生成エラー"});
}

TEST(RouteReader, PrecedingTrainDelaysAccumulate) {
  RouteFixture f;
  ASSERT_FALSE(
      f.load({"[Pre_Train]", "100,900", "0,60,1000,0", "1,60,2000,5", "2,60,3000,3", "#"}));
  EXPECT_EQ(f.route.preTrainStartFrame, 100);
  EXPECT_EQ(f.route.preTrainEndFrame, 900);
  ASSERT_EQ(f.route.precedingTrains.count(), 3);
  EXPECT_EQ(f.route.precedingTrains[0].ptDeparture, 1000);
  EXPECT_EQ(f.route.precedingTrains[1].ptDelay, 4);  // the fixed draw gives spread - 1
  EXPECT_EQ(f.route.precedingTrains[2].ptDelay, 6);
  EXPECT_EQ(f.route.precedingTrains[2].ptDeparture, 3006);
}

TEST(RouteReader, PrecedingTrainDelaysOfAWideSpreadDoNotWrap) {
  RouteFixture f;
  std::vector<std::string> lines{"[Pre_Train]", "100,900"};
  for (int i = 0; i < 999; ++i) lines.push_back("0,60,2000000000,2147483647");
  lines.push_back("#");
  ASSERT_FALSE(f.load(lines));
  const auto& trains = f.route.precedingTrains;
  ASSERT_EQ(trains.count(), 999);
  EXPECT_EQ(trains[0].ptDelay, 2147483646);
  EXPECT_EQ(trains[0].ptDeparture, INT32_MAX);
  EXPECT_EQ(trains[998].ptDelay, INT32_MAX);  // saturated, never negative
  EXPECT_EQ(trains[998].ptDeparture, INT32_MAX);
}

TEST(RouteReader, FilmingSpeedsBeyondAnyTrainAreRejectedNamingTheLine) {
  RouteFixture f;
  for (const char* row : {"0,300,1e300,36", "0,300,36,-2000", "0,300,1001,0"}) {
    auto err = f.load({"[SpeedUnit]", "0,300,0,36", row, "#"});
    ASSERT_TRUE(err) << row;
    EXPECT_EQ(err->messages[0], std::string("路線ファイルに誤りがあります。[SpeedUnit]:") + row);
    EXPECT_EQ(err->line, 3) << row;
  }
  // The fastest rows over the longest frame spans still give positions without wrapping.
  std::vector<std::string> lines{"[SpeedUnit]"};
  for (int i = 0; i < 30000; ++i) lines.push_back("-2147483648,2147483647,1000,1000");
  lines.push_back("#");
  ASSERT_FALSE(f.load(lines));
  deriveRoutePositions(f.route, 1);
  int64_t previous = 0;
  for (const auto& u : f.route.speedUnits) {
    EXPECT_GT(u.endPosition, previous);
    previous = u.endPosition;
  }
}

TEST(RouteReader, ListsBeyondTheirCapacityLeaveNeighboursIntact) {
  RouteFixture f;
  std::vector<std::string> lines{"[MovieStop]"};
  for (int i = 0; i < 101; ++i) lines.push_back(std::to_string(i));
  lines.push_back("#");
  lines.push_back("[Speed_Signal]");
  for (int i = 0; i < 12; ++i) lines.push_back(std::to_string(10 * i));
  lines.push_back("#");
  lines.push_back("[DataName]");
  lines.push_back("route");
  lines.push_back("[Time]");
  for (int i = 0; i < 101; ++i) lines.push_back("1,2,3");
  // no "#": the list ends with the file
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.route.movieStops.count(), 100);
  EXPECT_EQ(f.route.movieStops.dropped(), 1);
  EXPECT_EQ(f.route.speedSignalTable.count(), 11);
  EXPECT_EQ(f.route.speedSignalTable.get(11), 0);
  EXPECT_EQ(f.route.videoName, "route");
  EXPECT_EQ(f.route.timeEvents.count(), 100);
}

TEST(RouteReader, PictureListsStopAtTheirCapacity) {
  RouteFixture f;
  // A pack that repeats one line 100 000 times loads 100 pictures of each list and reads on.
  std::vector<std::string> lines{"[AnimImageList]"};
  lines.insert(lines.end(), 100000, "image\\anim.png");
  lines.insert(lines.end(), {"#", "[TrafficSignalImageList]"});
  lines.insert(lines.end(), 100000, "image\\traffic.png");
  lines.insert(lines.end(), {"#", "[DataName]", "route"});
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.route.animImageCount(), 100);
  EXPECT_EQ(f.route.animImageFiles.dropped(), 99900);
  EXPECT_EQ(f.route.trafficSignalImageFiles.count(), 100);
  EXPECT_EQ(f.scene.images().size(), 200u);
  EXPECT_EQ(f.pictures.loaded.size(), 200u);
  EXPECT_EQ(f.route.videoName, "route");
}

TEST(RouteReader, TrafficSignalPicturesGetALightAndARepeaterHiddenOverTheSignals) {
  RouteFixture f;
  ASSERT_FALSE(f.load({"[TrafficSignalImageList]", "image\\off.png", "image\\red.png", "#"}));
  const Sprite* light = f.scene.sprite(f.sprites.trafficLight);
  const Sprite* repeater = f.scene.sprite(f.sprites.trafficRepeater);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(repeater, nullptr);
  EXPECT_FALSE(light->visible);
  EXPECT_FALSE(repeater->visible);
  EXPECT_EQ(light->z, 102);  // above the signal heads (100, 101)
  EXPECT_EQ(repeater->z, 103);
  EXPECT_EQ(f.scene.image(light->image)->name, "img_traffic0");
  // A route without the list has neither.
  ASSERT_FALSE(f.load({"[DataName]", "route"}));
  EXPECT_EQ(f.sprites.trafficLight, -1);
  EXPECT_EQ(f.sprites.trafficRepeater, -1);
}

// The speed profile of the worked example: a 10 s run-up to 36 km/h, then 20 s at 36 km/h.
RouteData exampleRoute() {
  RouteData d;
  d.speedUnits.add({0, 300, 0.0, 36.0, 0});
  d.speedUnits.add({300, 900, 36.0, 36.0, 0});
  return d;
}

TEST(RoutePositions, WorkedExample) {
  RouteData d = exampleRoute();
  StationData s;
  s.Start = 600;
  s.genkai = 250;
  s.trntype = StationKind::Stop;
  s.pattern = 15;
  d.stations.add(s);
  deriveRoutePositions(d, 30);
  EXPECT_EQ(d.speedUnits[0].endPosition, 5000);
  EXPECT_EQ(d.speedUnits[1].endPosition, 25000);
  EXPECT_EQ(d.stations[0].position, 15000);
  EXPECT_EQ(d.stations[0].position_s, 14750);
  EXPECT_EQ(d.stations[0].position_e, 15250);
  ASSERT_EQ(d.patternTargets.size(), 1u);
  EXPECT_EQ(d.patternTargets[0].posCm, 16500);
  EXPECT_EQ(d.patternTargets[0].kind, 3);
}

TEST(RoutePositions, BoundariesOutsideObjectsAndSorting) {
  RouteData d = exampleRoute();
  SignalRow sig;
  sig.showTo = 300;  // on the boundary of rows 0 and 1
  d.signals.add(sig);
  sig.showTo = 2000;  // outside every row
  d.signals.add(sig);
  sig.showTo = 150;
  d.signals.add(sig);
  StationData before;
  before.Start = -5;
  before.trntype = StationKind::Stop;
  before.pattern = 10;
  d.stations.add(before);
  StationData second;
  second.Start = 600;
  second.trntype = StationKind::StopOther;  // never a pattern target
  second.pattern = 10;
  d.stations.add(second);
  SpeedLimit lim;
  lim.startFrame = 450;
  lim.limit = 45;
  lim.kind = 5;
  d.speedLimits.add(lim);
  deriveRoutePositions(d, 30);
  // The boundary signal gets two targets with the same position; the outside one none.
  std::vector<std::pair<int, int>> got;
  for (const auto& t : d.patternTargets) got.emplace_back(t.posCm, t.kind);
  const std::vector<std::pair<int, int>> want = {{1250, 2}, {5000, 2}, {5000, 2}, {10000, 5}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(d.patternTargets[0].signalIndex, 2);
  EXPECT_EQ(d.speedLimits[0].startCm, 10000);
  EXPECT_EQ(d.stations[0].position, 0);
}

TEST(RoutePositions, ZeroLengthRowTakesItsStart) {
  RouteData d;
  d.speedUnits.add({0, 300, 36.0, 36.0, 0});
  d.speedUnits.add({300, 300, 20.0, 0.0, 0});
  d.speedUnits.add({300, 600, 36.0, 36.0, 0});
  StationData s;
  s.Start = 300;
  d.stations.add(s);
  deriveRoutePositions(d, 30);
  EXPECT_EQ(d.speedUnits[1].endPosition, d.speedUnits[0].endPosition);
  EXPECT_EQ(d.stations[0].position, 10000);
  auto w = speedProfileWarnings(d);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("row 2"), std::string::npos);
}

TEST(RouteVideoStart, ReadsTheVideoNameAndTheStartFrameAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool found;
    std::string videoName;
    int startFrame;
  };
  const Case cases[] = {
      {"both", {"[LineName]", "x", "[StartPos]", "507", "[DataName]", "lumen"}, true, "lumen", 507},
      {"no start: frame 0", {"[DataName]", "lumen"}, true, "lumen", 0},
      {"the last of each counts",
       {"[DataName]", "a", "[StartPos]", "1", "[DataName]", "b", "[StartPos]", "2"},
       true,
       "b",
       2},
      {"no video named", {"[StartPos]", "507"}, false, "", 0},
      {"an empty name", {"[DataName]", "", "[StartPos]", "5"}, false, "", 0},
      {"a start that is no number", {"[DataName]", "lumen", "[StartPos]", "abc"}, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::writeSjisLines(dir.file("line.dat"), c.lines);
    const std::optional<RouteVideoStart> got = readRouteVideoStart(dir.file("line.dat"));
    ASSERT_EQ(got.has_value(), c.found);
    if (!got) continue;
    EXPECT_EQ(got->videoName, c.videoName);
    EXPECT_EQ(got->startFrame, c.startFrame);
  }
  EXPECT_FALSE(readRouteVideoStart("/nowhere/line.dat"));
}

}  // namespace
}  // namespace rv
