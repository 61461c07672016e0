/*
 * Exercises the route file reader: loadRoute fills RouteData from Shift JIS lines, and checkRoute
 * and checkEndStation validate it. routePictureError words faults of recorded pictures,
 * deriveRoutePositions turns frame numbers into centimetre positions from the speed profile, and
 * frameAtPosition inverts that. reloadSpeedProfile and readRouteVideoStart read parts of the file
 * alone. RouteFixture rewrites one file and resets the route before each load, so looped cases
 * never see each other's data, and FixedRandom makes every draw predictable for the
 * preceding-train delays.
 */
#include "data/route_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/random.h"
#include "state/route_data.h"
#include "test_util.h"

namespace rv {
namespace {

class FixedRandom : public RandomSource {
 public:
  void reseed(uint32_t) override {}
  // Always the largest draw below n, or 0 when n is not positive; with spread 5 a delay draw is 4.
  int next(int n) override { return n <= 0 ? 0 : n - 1; }
};

struct RouteFixture {
  test::TempDir dir;
  RouteData route;
  FixedRandom random;

  // Returns the loader's error, empty when the file loaded. The default vehicle name selects which
  // [Monitor] block applies.
  std::optional<LoadError> load(const std::vector<std::string>& lines,
                                const std::string& vehicle = "train_E233.dat") {
    test::writeSjisLines(dir.file("line.dat"), lines);
    route = RouteData{};
    return loadRoute(dir.file("line.dat"), RouteLoadTarget{route, random, vehicle});
  }
};

// Builds a station row with name, kind, start frame and pattern in their places and fixed values
// elsewhere. Its last field, 50, is what the reader stores as percent.
std::string station(const std::string& name, int trntype, int start, int pattern = 0) {
  return name + "," + std::to_string(trntype) + "," + std::to_string(start) +
         ",100,0,0,0,36000,90," + std::to_string(pattern) + ",0,0,0,0,0,0,50";
}

TEST(RouteReader, StationsSignalsAndTheirCounts) {
  RouteFixture f;
  // Friction 0.25 is stored with four decimal places, raw 2500. In the signal row showTo is the
  // sixth field and the last two fields are the stop images. The ten Signal2 digits split into
  // five next and five supp values, so next[4] is the fifth digit and supp[1] the seventh.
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

TEST(RouteReader, TheEndStationIsAStopAfterTheStart) {
  RouteData route;
  // Stations 0 to 4 are Stop, Stop, Pass, StopOther, Stop. An end is accepted when it lies after
  // the start and is either stop kind. It is refused when the train passes it, when it lies at or
  // before the start, or when it falls outside 0 to 4.
  for (StationKind kind : {StationKind::Stop, StationKind::Stop, StationKind::Pass,
                           StationKind::StopOther, StationKind::Stop}) {
    StationData s;
    s.trntype = kind;
    route.stations.add(s);
  }
  struct Case {
    int start, end;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {0, kNoEndStation, ""},  // none chosen: the route's last
      {0, 1, ""},
      {0, 3, ""},
      {1, 4, ""},
      {0, 2, "には停車しません"},
      {0, 0, "より先にありません"},
      {3, 1, "より先にありません"},
      {0, 5, "はこの路線にありません"},
      {0, -1, "はこの路線にありません"},
      {0, 998, "はこの路線にありません"},
      {0, 1000, "はこの路線にありません"},
  };
  for (const Case& c : cases) {
    auto e = checkEndStation(route, c.start, c.end, "line.dat");
    if (*c.refusal == '\0') {
      EXPECT_FALSE(e) << c.start << " to " << c.end;
      continue;
    }
    ASSERT_TRUE(e) << c.start << " to " << c.end;
    // Each refusal begins with the end station number and a space, then gives the reason.
    EXPECT_EQ(e->messages.at(0).find("終了駅 " + std::to_string(c.end) + " "), 0u)
        << e->messages.at(0);
    EXPECT_NE(e->messages.at(0).find(c.refusal), std::string::npos) << e->messages.at(0);
    EXPECT_EQ(e->file, "line.dat");
  }
}

TEST(RouteReader, SignalCountMismatch) {
  RouteFixture f;
  std::vector<std::string> lines{"[Signal]"};
  for (int i = 0; i < 12; ++i) lines.push_back("0,0,0,1,0," + std::to_string(i * 10));
  lines.push_back("#");
  lines.push_back("[Signal2]");
  for (int i = 0; i < 11; ++i) lines.push_back("1111111111");
  lines.push_back("#");
  // Twelve [Signal] rows against eleven [Signal2] rows still load; only checkRoute reports the
  // mismatch, with both counts.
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
  // A nine-digit Signal2 row, a bare # in [StafSwitch], a fractional start and a non-numeric
  // station row each fail. The first of the two messages names the section, or the generic label
  // for StartPos, followed by the line text.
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
  EXPECT_EQ(f.route.monitorImage.x, 5);
  EXPECT_EQ(f.route.monitorImage.name, "mon233.png");
  EXPECT_EQ(f.route.monitorImage.line, 14);
  EXPECT_EQ(f.route.monitorImage.sprite, -1);  // the scene building creates it
  ASSERT_EQ(f.route.pictureSections.size(), 1u);
  const RoutePictureSection& monitor = f.route.pictureSections[0];
  EXPECT_EQ(monitor.list, RoutePictureList::Monitor);
  ASSERT_EQ(monitor.pictures.size(), 1u);
  EXPECT_EQ(monitor.pictures[0].file, "mon233.png");
  EXPECT_EQ(monitor.pictures[0].x, 5);
  EXPECT_EQ(monitor.pictures[0].y, 6);
  EXPECT_EQ(monitor.pictures[0].line, 14);
}

TEST(RouteReader, SoundListsCalloutsAndAnnouncements) {
  RouteFixture f;
  // The line starting with ; is skipped, leaving two environment sounds. The callout list reports
  // 25 clips though three files are named, and clip names are their 0-based indexes. In [Announce]
  // the first line sets signalStopSound, and each later row starts with its sound number.
  std::vector<std::string> lines{"[Sound]",    "1,2,3,4,5,6,7,8,9",
                                 ";skipped",   "2,2,3,4,5,6,7,8,9",
                                 "#",          "[KankoSound2]",
                                 "a.wav",      "b.wav",
                                 "c.wav",      "#",
                                 "[Announce]", "11",
                                 "1,0,2,300,5"};
  // Rows 2 to 120 after row 1 make 120 announcements, enough to reach row 99.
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

// The reader records the pictures as the file names them, section by section in file order, with
// the numbers and the line of each; it loads none of them.
TEST(RouteReader, PictureSectionsAreRecordedInFileOrder) {
  RouteFixture f;
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : std::vector<std::vector<std::string>>{
           {"[AnimImageList]", "a0.png", "a1.png", "#"},
           {"[SignalImageList]", "3,-4,10,20,sig.png", "8,9,s.png", "8,9,l.png", "8,9,r.png"},
           {"[SignImageList]", "t.png,64", "s.png,8", "m.png,8", "e.png,8", "sl.png,48",
            "li.png,48", "re.png,32", "cr.png,40", "ot.png,0"},
           {"[TrafficSignalImageList]", "#"},
           {"[AnimImageList]", "b0.png", "#"}}) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  ASSERT_FALSE(f.load(lines));
  const auto& sections = f.route.pictureSections;
  ASSERT_EQ(sections.size(), 5u);
  const RoutePictureList lists[] = {RoutePictureList::Animation, RoutePictureList::Signals,
                                    RoutePictureList::Signs, RoutePictureList::TrafficSignals,
                                    RoutePictureList::Animation};
  const size_t counts[] = {2, 4, 9, 0, 1};
  for (size_t i = 0; i < sections.size(); ++i) {
    EXPECT_EQ(sections[i].list, lists[i]) << i;
    EXPECT_EQ(sections[i].pictures.size(), counts[i]) << i;
  }
  EXPECT_EQ(sections[0].pictures[1].file, "a1.png");
  EXPECT_EQ(sections[0].pictures[1].line, 3);
  // The head line gives offsets 3 and -4 and a pattern size of 10 by 20; each sub-signal line
  // gives width 8 and height 9.
  const RoutePicture& head = sections[1].pictures[0];
  EXPECT_EQ(head.file, "sig.png");
  EXPECT_EQ(head.patternWidth, 10);
  EXPECT_EQ(head.patternHeight, 20);
  EXPECT_EQ(head.line, 6);
  EXPECT_EQ(head.lineText, "3,-4,10,20,sig.png");
  EXPECT_EQ(f.route.signalOffsetX, 3);
  EXPECT_EQ(f.route.signalOffsetY, -4);
  EXPECT_EQ(sections[1].pictures[3].file, "r.png");
  EXPECT_EQ(sections[1].pictures[3].patternHeight, 9);
  EXPECT_EQ(sections[2].pictures[6].file, "re.png");
  EXPECT_EQ(sections[2].pictures[6].size, 32);
  EXPECT_EQ(sections[2].pictures[8].size, 0);
  EXPECT_EQ(sections[2].pictures[8].line, 19);
  // The tables the rules read hold the last reading of each list.
  EXPECT_EQ(f.route.animImageCount(), 1);
  EXPECT_EQ(f.route.animImageFiles[0], "b0.png");
}

// A line of the sign or signal image lists whose numbers are not numbers is reported with the
// line's own message; the pictures named before it stay recorded, so that a missing one among
// them can still be reported first.
TEST(RouteReader, ImageLinesWithoutNumbersHaveTheirOwnMessages) {
  RouteFixture f;
  struct Case {
    std::vector<std::string> lines;
    const char* message;
    int line;
    size_t recorded;  // pictures of the section read before the fault
  };
  // In every case the fault is on the last line. The recorded count is what was kept before it:
  // four signs before the non-numeric fifth size, and two signal lines before the bad sub-signal
  // line.
  const Case cases[] = {
      {{"[SignImageList]", "t.png,64", "s.png,8", "m.png,8", "e.png,8", "sl.png,x"},
       "勾配標の生成エラー",
       6,
       4},
      {{"[SignImageList]", "t.png,"}, "停目の生成エラー", 2, 0},
      {{"[SignalImageList]", "1,2,10,10,sig.png", "8,9,s.png", "8,x,l.png"},
       "サブ信号機1の生成エラー",
       4,
       2},
      {{"[SignalImageList]", "a,2,10,10,sig.png"}, "信号機の生成エラー", 2, 0},
  };
  for (const Case& c : cases) {
    auto err = f.load(c.lines);
    ASSERT_TRUE(err) << c.message;
    EXPECT_EQ(err->messages, std::vector<std::string>{c.message});
    EXPECT_EQ(err->line, c.line) << c.message;
    EXPECT_EQ(err->lineText, c.lines.back()) << c.message;
    ASSERT_EQ(f.route.pictureSections.size(), 1u) << c.message;
    EXPECT_EQ(f.route.pictureSections[0].pictures.size(), c.recorded) << c.message;
  }
}

// A picture that cannot be loaded is reported as the reader reports a fault of the line that named
// it: the sign and signal lines with their own message, the other pictures with the route file
// message of the part being read (the part of "[Monitor]" is the one tested before it).
TEST(RouteReader, MissingPicturesAreWordedAsFaultsOfTheirLine) {
  RouteFixture f;
  // Loading succeeds although none of these files exist, because the reader loads no picture. Each
  // Case then asks routePictureError about one recorded picture by section and index.
  ASSERT_FALSE(f.load({"[SignImageList]",
                       "t.png,64",
                       "s.png,8",
                       "m.png,8",
                       "e.png,8",
                       "sl.png,48",
                       "li.png,48",
                       "re.png,32",
                       "cr.png,40",
                       "ot.png,0",
                       "[SignalImageList]",
                       "1,2,10,10,sig.png",
                       "8,9,s.png",
                       "8,9,l.png",
                       "8,9,r.png",
                       "[AnimImageList]",
                       "image\\a.png",
                       "#",
                       "[TrafficSignalImageList]",
                       "image\\red.png",
                       "#",
                       "[Monitor]",
                       "train_E233.dat",
                       "1",
                       "2",
                       "3",
                       "4",
                       "mon.png"}));
  const std::string path = f.dir.file("line.dat");
  struct Case {
    size_t section;
    int picture;
    std::vector<std::string> messages;
    int line;
    const char* lineText;
  };
  const Case cases[] = {
      {0, 0, {"停目の生成エラー"}, 2, "t.png,64"},
      {0, 3, {"停止線Eの生成エラー"}, 5, "e.png,8"},
      {0, 6, {"残り距離表示の生成エラー"}, 8, "re.png,32"},
      {0, 8, {"その他標識の生成エラー"}, 10, "ot.png,0"},
      {1, 0, {"信号機の生成エラー"}, 12, "1,2,10,10,sig.png"},
      {1, 3, {"サブ信号機2の生成エラー"}, 15, "8,9,r.png"},
      {2,
       0,
       {"路線ファイルに誤りがあります。[AnimImageList]:image\\a.png",
        "image\\a.pngが見つかりません"},
       17,
       "image\\a.png"},
      {3,
       0,
       {"路線ファイルに誤りがあります。[TrafficSignalImageList]:image\\red.png",
        "image\\red.pngが見つかりません"},
       20,
       "image\\red.png"},
      {4,
       0,
       {"路線ファイルに誤りがあります。[SoundData]:mon.png", "mon.pngが見つかりません"},
       28,
       "mon.png"},
  };
  ASSERT_EQ(f.route.pictureSections.size(), 5u);
  for (const Case& c : cases) {
    const LoadError e = routePictureError(f.route.pictureSections[c.section], c.picture, path);
    EXPECT_EQ(e.messages, c.messages) << c.lineText;
    EXPECT_EQ(e.file, path);
    EXPECT_EQ(e.line, c.line) << c.lineText;
    EXPECT_EQ(e.lineText, c.lineText);
  }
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
  // Each row draws 2147483646 from the widest spread. Both the departure, 2000000000 plus the
  // delay, and the growing total delay saturate at INT32_MAX.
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
  // There are 30000 rows, each spanning the whole int32 frame range at 1000 km/h. endPosition must
  // rise row after row, which rules out any wrap in the running sum.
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
  // Sets up 101 movie stops against a capacity of 100, twelve speed signal values of which 11 are
  // kept, and 101 time rows ending with the file. The sections after each overflow still read
  // correctly.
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
  // A pack that repeats one line 100 000 times names 100 pictures of each list and reads on.
  std::vector<std::string> lines{"[AnimImageList]"};
  lines.insert(lines.end(), 100000, "image\\anim.png");
  lines.insert(lines.end(), {"#", "[TrafficSignalImageList]"});
  lines.insert(lines.end(), 100000, "image\\traffic.png");
  lines.insert(lines.end(), {"#", "[DataName]", "route"});
  ASSERT_FALSE(f.load(lines));
  EXPECT_EQ(f.route.animImageCount(), 100);
  EXPECT_EQ(f.route.animImageFiles.dropped(), 99900);
  EXPECT_EQ(f.route.trafficSignalImageFiles.count(), 100);
  ASSERT_EQ(f.route.pictureSections.size(), 2u);
  EXPECT_EQ(f.route.pictureSections[0].pictures.size(), 100u);
  EXPECT_EQ(f.route.pictureSections[1].pictures.size(), 100u);
  EXPECT_EQ(f.route.pictureSections[1].pictures[99].line, 100103);
  EXPECT_EQ(f.route.videoName, "route");
}

// The speed profile of the worked example: a 10 s run-up to 36 km/h, then 20 s at 36 km/h.
RouteData exampleRoute() {
  // At 30 frames per second, frames 0 to 300 accelerate from 0 to 36 km/h (10 m/s) and cover 5000
  // cm. Frames 300 to 900 cover 20000 cm more, ending at 25000.
  RouteData d;
  d.speedUnits.add({0, 300, 0.0, 36.0, 0});
  d.speedUnits.add({300, 900, 36.0, 36.0, 0});
  return d;
}

// The value display's "SU再読込" reads the speed profile alone; a damaged one leaves the route's
// profile as it was and names the line at fault.
TEST(RouteReader, SpeedProfileReadAgainAloneOrNotAtAll) {
  RouteFixture f;
  ASSERT_FALSE(f.load({"[LineName]", "試験線", "[SpeedUnit]", "0,300,0,36", "300,900,36,36", "#"}));
  ASSERT_EQ(f.route.speedUnits.count(), 2);
  f.route.lineName = "kept";
  struct Case {
    std::vector<std::string> lines;
    int rows;           // -1: refused
    int errorLine = 0;  // the line named when refused
  };
  const Case cases[] = {
      {{"[LineName]", "別線", "[SpeedUnit]", "0,900,72,72", "#"}, 1},
      {{"[SpeedUnit]", "0,300,0,36", "#", "[SpeedUnit]", "0,10,5,5", "10,20,5,5", "#"}, 2},
      {{"[SpeedUnit]", "0,300,0,36", "300,900,fast,36", "#"}, -1, 3},
      {{"[SpeedUnit]", "0,300,0,3000", "#"}, -1, 2},  // no train is filmed at 3000 km/h
      {{"[LineName]", "試験線"}, -1},
  };
  for (const Case& c : cases) {
    test::writeSjisLines(f.dir.file("line.dat"), c.lines);
    // A copy taken before each reload lets a refused case show that the profile is untouched.
    const RouteData before = f.route;
    auto e = reloadSpeedProfile(f.dir.file("line.dat"), f.route);
    if (c.rows < 0) {
      ASSERT_TRUE(e) << c.lines.back();
      EXPECT_EQ(e->line, c.errorLine);
      EXPECT_EQ(e->file, f.dir.file("line.dat"));
      EXPECT_EQ(f.route.speedUnits.count(), before.speedUnits.count());
      EXPECT_EQ(f.route.speedUnits[1].fromFrame, before.speedUnits[1].fromFrame);
      continue;
    }
    ASSERT_FALSE(e) << e->where();
    EXPECT_EQ(f.route.speedUnits.count(), c.rows);
    EXPECT_EQ(f.route.lineName, "kept");  // nothing but the profile is read
    // Put back the two-row profile for the refused cases.
    f.route.speedUnits = before.speedUnits;
  }
  // A missing file is refused too.
  EXPECT_TRUE(reloadSpeedProfile(f.dir.file("missing.dat"), f.route));
}

TEST(RoutePositions, WorkedExample) {
  RouteData d = exampleRoute();
  StationData s;
  // Frame 600 is 300 frames into the second row: 5000 + 300 × 33.3 cm = 15000. genkai 250 widens
  // this to 14750 and 15250, and pattern 15 places a kind 3 target at 16500.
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
  // Acceleration is 1/9 cm per frame squared, so the signal at frame 150 sits at 150² / 18 = 1250
  // cm. Frame 300 lies on both rows and yields two targets at 5000, while frame 2000 lies past the
  // last row and yields none. The limit at frame 450 lands at 10000. The station before the first
  // frame sits at 0 and, like the StopOther station, adds no target, and the targets are sorted by
  // position.
  deriveRoutePositions(d, 30);
  // The boundary signal gets two targets with the same position; the outside one none.
  std::vector<std::pair<int, int>> got;
  for (const auto& t : d.patternTargets) got.emplace_back(t.posCm, t.kind);
  const std::vector<std::pair<int, int>> want = {{1250, 2}, {5000, 2}, {5000, 2}, {10000, 5}};
  EXPECT_EQ(got, want);
  // The first sorted target is the third signal added, the one at frame 150.
  EXPECT_EQ(d.patternTargets[0].signalIndex, 2);
  EXPECT_EQ(d.speedLimits[0].startCm, 10000);
  EXPECT_EQ(d.stations[0].position, 0);
}

TEST(RoutePositions, FrameAtPositionInvertsTheSpeedProfile) {
  RouteData d = exampleRoute();
  deriveRoutePositions(d, 30);
  const struct {
    double cm;
    int frame;
  } cases[] = {
      {0, 3},       // frames 0 ... 3 all lie within half a centimetre of the start
      {2500, 212},  // accelerating: 0.0556 cm per frame squared
      {5000, 300}, {15000, 600},       {25000, 900}, {25000.5, -1},  // beyond the line's end
      {-1, -1},    {std::nan(""), -1},
  };
  // For 2500 cm, t = sqrt(2500 × 18) ≈ 212.1, giving frame 212. Frame 3 sits at 0.5 cm, so 0 cm
  // returns the latest frame within half a centimetre of it. Positions past 25000, negative
  // positions and NaN give -1.
  for (const auto& c : cases) EXPECT_EQ(frameAtPosition(d, c.cm, 30), c.frame) << c.cm;
  // This is a round trip over the constant-speed row: each position framePosition gives for row 1
  // maps back to its frame.
  for (int f = 300; f <= 900; f += 37) {
    EXPECT_EQ(frameAtPosition(d, static_cast<double>(framePosition(d, 1, 5000, f, 30)), 30), f);
  }
  EXPECT_EQ(frameAtPosition(d, 100, 0), -1);  // no frame rate
}

TEST(RoutePositions, ZeroLengthRowTakesItsStart) {
  RouteData d;
  d.speedUnits.add({0, 300, 36.0, 36.0, 0});
  // A row whose start and end frames are both 300 has no length, so it ends where row 0 ends and a
  // station at frame 300 sits at 10000 cm. speedProfileWarnings names it row 2, counting from 1.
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
  // Only [DataName] and [StartPos] are read, and the last of each wins. A missing start means
  // frame 0. A missing or empty name, or a start that is no number, yields no result.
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
  // A file that cannot be opened gives no result.
  EXPECT_FALSE(readRouteVideoStart("/nowhere/line.dat"));
}

}  // namespace
}  // namespace rv
