#include "view/route_scene.h"

#include <gtest/gtest.h>

#include "data/route_reader.h"
#include "platform/memory/memory_pictures.h"
#include "platform/random.h"
#include "state/driving_state.h"
#include "state/route_data.h"
#include "test_util.h"

namespace rv {
namespace {

// The signs of a route, one line each, and its signal pictures.
const std::vector<std::string> kSigns = {"[SignImageList]", "t.png,64",  "s.png,8",   "m.png,8",
                                         "e.png,8",         "sl.png,48", "li.png,48", "re.png,32",
                                         "cr.png,40",       "ot.png,0"};
const std::vector<std::string> kSignals = {"[SignalImageList]", "1,2,10,12,sig.png", "8,9,s.png",
                                           "8,9,l.png", "8,9,r.png"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads a route file and builds its scene on a 640 x 360 view.
struct RouteSceneFixture {
  test::TempDir dir;
  RouteData route;
  PanelSprites sprites;
  SpriteScene scene;
  MemoryPictureLoader pictures;

  std::optional<LoadError> build(const std::vector<std::string>& lines,
                                 const std::string& vehicle = "train_E233.dat") {
    test::writeSjisLines(dir.file("line.dat"), lines);
    route = RouteData{};
    sprites = PanelSprites{};
    scene.clear();
    DefaultRandom random(1);
    auto read = loadRoute(dir.file("line.dat"), RouteLoadTarget{route, random, vehicle});
    EXPECT_FALSE(read) << read->where();
    return buildRouteScene(
        {route, sprites, scene, pictures, dir.path() + "/", dir.file("line.dat"), 640, 360});
  }
  const Sprite& sprite(int id) const {
    static const Sprite none;
    const Sprite* s = scene.sprite(id);
    EXPECT_NE(s, nullptr) << id;
    return s ? *s : none;
  }
  const ImageItem& imageOf(int id) const { return *scene.image(sprite(id).image); }
};

TEST(RouteScene, SignsAtTheirPlacesOnTheView) {
  RouteSceneFixture f;
  f.pictures.sizes[f.dir.path() + "/ot.png"] = PictureInfo{30, 20, 0};
  f.pictures.sizes[f.dir.path() + "/s.png"] = PictureInfo{50, 6, 0};
  ASSERT_FALSE(f.build(kSigns));
  const auto& sp = f.sprites;
  EXPECT_EQ(f.sprite(sp.stopBoard).x, 640 - 64);
  EXPECT_EQ(f.sprite(sp.stopBoard).y, 0);
  EXPECT_EQ(f.sprite(sp.stopBoard).z, 100);
  EXPECT_EQ(f.sprite(sp.stopBoard).width, 64);
  EXPECT_EQ(f.imageOf(sp.stopBoard).name, "img_unten_teimoku");
  EXPECT_EQ(f.imageOf(sp.stopBoard).path, f.dir.path() + "/t.png");
  // The stop lines: the whole picture over the view's width, the line's size high, faint, and
  // under the cab panel (Z 0) and everything else, for they mark the track.
  for (int line : {sp.stopLineS, sp.stopLineM, sp.stopLineE}) {
    EXPECT_EQ(f.sprite(line).width, 640);
    EXPECT_EQ(f.sprite(line).height, 8);
    EXPECT_EQ(f.sprite(line).alpha, 64);
    EXPECT_EQ(f.sprite(line).x, 0);
    EXPECT_LT(f.sprite(line).z, 0);
    EXPECT_FALSE(f.imageOf(line).transparent);
  }
  EXPECT_EQ(f.imageOf(sp.stopLineS).patternCount(), 1);
  EXPECT_EQ(f.imageOf(sp.stopLineE).name, "img_unten_teimokuE");
  EXPECT_EQ(f.sprite(sp.slope).x, 528);  // Round(640 x 0.825)
  EXPECT_EQ(f.sprite(sp.slope).y, 198);  // Round(360 x 0.55)
  EXPECT_EQ(f.sprite(sp.limit).x, 528);
  EXPECT_EQ(f.sprite(sp.limit).y, 126);  // Round(360 x 0.35)
  EXPECT_EQ(f.sprite(sp.remain).x, 640 - 32);
  EXPECT_EQ(f.sprite(sp.remain).height, 900);
  EXPECT_EQ(f.imageOf(sp.remain).transparentColor, 0xFF000000u);  // black, not the corner pixel
  EXPECT_EQ(f.imageOf(sp.stopBoard).transparentColor, 0xFF00FF00u);
  EXPECT_NE(sp.cross1, sp.cross2);
  EXPECT_EQ(f.sprite(sp.cross1).image, f.sprite(sp.cross2).image);
  EXPECT_EQ(f.sprite(sp.cross2).y, 144);  // Round(360 x 0.4)
  EXPECT_EQ(f.sprite(sp.otherSign).y, 162);
  // A size of 0 means the whole image.
  EXPECT_EQ(f.sprite(sp.otherSign).width, 30);
  EXPECT_EQ(f.imageOf(sp.otherSign).patternCount(), 1);
  EXPECT_EQ(f.scene.images().size(), 9u);
  EXPECT_EQ(f.scene.sprites().size(), 10u);

  // A stop line of size 0 is as high as its picture.
  std::vector<std::string> lines = kSigns;
  lines[2] = "s.png,0";
  ASSERT_FALSE(f.build(lines));
  EXPECT_EQ(f.sprite(f.sprites.stopLineS).height, 6);

  // Pattern sizes at the ends of the range place the signs far off the screen, never wrapped.
  lines = kSigns;
  lines[1] = "t.png,-2147483648";
  lines[7] = "re.png,-2147483648";
  ASSERT_FALSE(f.build(lines));
  EXPECT_EQ(f.sprite(f.sprites.stopBoard).x, 640.0 + 2147483648.0);
  EXPECT_EQ(f.sprite(f.sprites.remain).x, 640.0 + 2147483648.0);
}

TEST(RouteScene, SignalHeadsAndSubSignals) {
  RouteSceneFixture f;
  f.pictures.sizes[f.dir.path() + "/sig.png"] = PictureInfo{100, 24, 0};
  ASSERT_FALSE(f.build(kSignals));
  const struct {
    int sprite;
    const char* image;
    int z, width, height;
  } cases[] = {
      {f.sprites.signal, "img_unten_signal", 100, 10, 12},
      {f.sprites.signalS, "img_unten_signal_S", 101, 8, 9},
      {f.sprites.signalL, "img_unten_signal_L", 100, 8, 9},
      {f.sprites.signalR, "img_unten_signal_R", 100, 8, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.imageOf(c.sprite).name, c.image);
    EXPECT_TRUE(f.imageOf(c.sprite).transparent) << c.image;
    EXPECT_EQ(f.sprite(c.sprite).z, c.z) << c.image;
    EXPECT_EQ(f.sprite(c.sprite).width, c.width) << c.image;
    EXPECT_EQ(f.sprite(c.sprite).height, c.height) << c.image;
    EXPECT_EQ(f.sprite(c.sprite).x, 0) << c.image;
    EXPECT_TRUE(f.sprite(c.sprite).visible) << c.image;
  }
  EXPECT_EQ(f.imageOf(f.sprites.signal).patternCount(), 20);  // 10 x 2 patterns of 10 x 12
}

TEST(RouteScene, MonitorOnlyForTheCurrentVehicle) {
  RouteSceneFixture f;
  ASSERT_FALSE(f.build({"[Monitor]", "train_209.dat", "1", "2", "3", "4", "mon209.png", "[Monitor]",
                        "train_E233.dat", "5", "6", "0", "0", "mon233.png"}));
  ASSERT_GE(f.sprites.monitor, 0);
  EXPECT_EQ(f.route.monitorImage.sprite, f.sprites.monitor);
  const Sprite& s = f.sprite(f.sprites.monitor);
  EXPECT_EQ(s.z, 51);
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 6);
  EXPECT_EQ(s.width, 32);  // pattern size 0: the whole picture
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(f.scene.images().size(), 1u);
  EXPECT_EQ(f.imageOf(f.sprites.monitor).name, "img_mon");
  EXPECT_EQ(f.imageOf(f.sprites.monitor).path, f.dir.path() + "/mon233.png");
  // A monitor without a file: no picture and no sprite.
  ASSERT_FALSE(f.build({"[Monitor]", "train_E233.dat", "5", "6", "0", "0", ""}));
  EXPECT_EQ(f.sprites.monitor, -1);
  EXPECT_TRUE(f.scene.images().empty());
}

TEST(RouteScene, PictureListsLoadEveryPictureTheyHold) {
  RouteSceneFixture f;
  std::vector<std::string> lines{"[AnimImageList]"};
  lines.insert(lines.end(), 100000, "image\\anim.png");
  lines.insert(lines.end(), {"#", "[TrafficSignalImageList]"});
  lines.insert(lines.end(), 100000, "image\\traffic.png");
  lines.push_back("#");
  ASSERT_FALSE(f.build(lines));
  EXPECT_EQ(f.scene.images().size(), 200u);
  EXPECT_EQ(f.pictures.loaded.size(), 200u);
  EXPECT_GE(f.scene.findImage("img_anim99"), 0);
  EXPECT_GE(f.scene.findImage("img_traffic99"), 0);
  EXPECT_EQ(f.scene.image(f.scene.findImage("img_traffic99"))->patternWidth, 100);
  EXPECT_EQ(f.scene.image(f.scene.findImage("img_traffic99"))->patternHeight, 75);
}

TEST(RouteScene, TrafficSignalPicturesGetALightAndARepeaterHiddenOverTheSignals) {
  RouteSceneFixture f;
  ASSERT_FALSE(f.build({"[TrafficSignalImageList]", "image\\off.png", "image\\red.png", "#"}));
  const Sprite& light = f.sprite(f.sprites.trafficLight);
  const Sprite& repeater = f.sprite(f.sprites.trafficRepeater);
  EXPECT_FALSE(light.visible);
  EXPECT_FALSE(repeater.visible);
  EXPECT_EQ(light.z, 102);  // above the signal heads (100, 101)
  EXPECT_EQ(repeater.z, 103);
  EXPECT_EQ(light.x, 352);  // Round(640 x 0.55)
  EXPECT_EQ(light.y, 29);   // Round(360 x 0.08)
  EXPECT_EQ(repeater.y, 29 + 80);
  EXPECT_EQ(light.width, 100);
  EXPECT_EQ(light.height, 75);
  EXPECT_EQ(f.scene.image(light.image)->name, "img_traffic0");
  // A route without the list has neither; an empty list neither.
  ASSERT_FALSE(f.build({"[DataName]", "route"}));
  EXPECT_EQ(f.sprites.trafficLight, -1);
  EXPECT_EQ(f.sprites.trafficRepeater, -1);
  ASSERT_FALSE(f.build({"[TrafficSignalImageList]", "#"}));
  EXPECT_EQ(f.sprites.trafficLight, -1);
}

TEST(RouteScene, TheFirstAnimationListWithPicturesMakesTheAnimationSprite) {
  RouteSceneFixture f;
  ASSERT_FALSE(f.build({"[AnimImageList]", "#", "[AnimImageList]", "a.png", "b.png", "#",
                        "[AnimImageList]", "c.png", "#"}));
  ASSERT_EQ(f.scene.sprites().size(), 1u);  // one sprite, made by the second list
  const Sprite& anim = f.sprite(f.sprites.animation);
  EXPECT_FALSE(anim.visible);
  EXPECT_EQ(anim.z, kAnimationZ);
  EXPECT_EQ(anim.x, 32);  // Round(640 x 0.05)
  EXPECT_EQ(anim.y, 29);  // Round(360 x 0.08)
  EXPECT_EQ(anim.width, 100);
  EXPECT_EQ(anim.height, 75);
  EXPECT_EQ(f.scene.image(anim.image)->path, f.dir.path() + "/a.png");
  // Every reading adds its pictures; the first of a name is the one found by name.
  EXPECT_EQ(f.scene.images().size(), 3u);
  EXPECT_EQ(f.scene.findImage("img_anim0"), anim.image);
}

// Sprite ids are indices in creation order, and sprites of equal Z are drawn in that order: the
// sections make their sprites in the order of the file, a section read twice twice, and the
// route's sprites are the last reading's.
TEST(RouteScene, SpritesAreMadeInTheOrderOfTheFile) {
  RouteSceneFixture f;
  ASSERT_FALSE(f.build(
      std::vector<std::string>{"[Monitor]", "train_E233.dat", "5", "6", "0", "0", "mon.png"} +
      kSignals + kSigns +
      std::vector<std::string>{"[AnimImageList]", "a.png", "#", "[TrafficSignalImageList]",
                               "t0.png", "t1.png", "#"} +
      kSigns));
  const auto& sp = f.sprites;
  const int want[] = {sp.monitor, sp.signal,    sp.signalS,      sp.signalL,
                      sp.signalR, sp.animation, sp.trafficLight, sp.trafficRepeater};
  const int ids[] = {0, 1, 2, 3, 4, 15, 16, 17};
  for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(want[i], ids[i]) << i;
  // The second sign list made sprites 18 ... 27, and the rules move those.
  const int signs[] = {sp.stopBoard, sp.stopLineS, sp.stopLineM, sp.stopLineE, sp.slope,
                       sp.limit,     sp.remain,    sp.cross1,    sp.cross2,    sp.otherSign};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(signs[i], 18 + i) << i;
  ASSERT_EQ(f.scene.sprites().size(), 28u);
  EXPECT_EQ(f.scene.image(f.scene.sprite(5)->image)->name, "img_unten_teimoku");
  // Images likewise: monitor, 4 signals, 9 signs, 1 animation, 2 traffic, 9 signs.
  ASSERT_EQ(f.scene.images().size(), 26u);
  EXPECT_EQ(f.scene.images()[14].name, "img_anim0");
  EXPECT_EQ(f.scene.images()[16].name, "img_traffic1");
  EXPECT_EQ(f.scene.images()[17].name, "img_unten_teimoku");
}

// A picture that cannot be loaded ends the building with the message the route reader gives a
// fault of the line that named it, with the file and the line; nothing after it is made.
TEST(RouteScene, APictureThatCannotBeLoadedIsNamedByItsLine) {
  struct Case {
    const char* missing;
    std::vector<std::string> messages;
    int line;
    const char* lineText;
  };
  const Case cases[] = {
      {"t.png", {"停目の生成エラー"}, 2, "t.png,64"},
      {"m.png", {"停止線Mの生成エラー"}, 4, "m.png,8"},
      {"re.png", {"残り距離表示の生成エラー"}, 8, "re.png,32"},
      {"cr.png", {"踏切表示灯の生成エラー"}, 9, "cr.png,40"},
      {"sig.png", {"信号機の生成エラー"}, 12, "1,2,10,12,sig.png"},
      {"l.png", {"サブ信号機1の生成エラー"}, 14, "8,9,l.png"},
      {"image\\a.png",
       {"路線ファイルに誤りがあります。[AnimImageList]:image\\a.png",
        "image\\a.pngが見つかりません"},
       18,
       "image\\a.png"},
      {"mon.png",
       {"路線ファイルに誤りがあります。[SoundData]:mon.png", "mon.pngが見つかりません"},
       26,
       "mon.png"},
  };
  const std::vector<std::string> lines = kSigns + kSignals +
                                         std::vector<std::string>{"[AnimImageList]",
                                                                  "image\\b.png",
                                                                  "image\\a.png",
                                                                  "#",
                                                                  "[Monitor]",
                                                                  "train_E233.dat",
                                                                  "1",
                                                                  "2",
                                                                  "3",
                                                                  "4",
                                                                  "mon.png"};
  for (const Case& c : cases) {
    RouteSceneFixture f;
    f.pictures.missing.insert(f.dir.path() + "/" + c.missing);
    auto err = f.build(lines);
    ASSERT_TRUE(err) << c.missing;
    EXPECT_EQ(err->messages, c.messages) << c.missing;
    EXPECT_EQ(err->file, f.dir.file("line.dat"));
    EXPECT_EQ(err->line, c.line) << c.missing;
    EXPECT_EQ(err->lineText, c.lineText) << c.missing;
    EXPECT_EQ(f.pictures.loaded.back(), f.dir.path() + "/" + c.missing);  // the last one tried
  }
}

}  // namespace
}  // namespace rv
