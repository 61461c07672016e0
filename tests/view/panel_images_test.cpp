/*
 * Tests that reading a vehicle file's image sections produces one sprite and one image per
 * section, placed, layered and named as each section requires. The fixture writes the given lines
 * as a vehicle file, loads it into a fresh VehicleData and a cleared SpriteScene, then builds the
 * panel images against an in-memory picture loader. Tests fill that loader's size or missing
 * tables before building and then inspect the block's sprite id and the scene.
 */
#include "view/panel_images.h"

#include <gtest/gtest.h>

#include "data/vehicle_reader.h"
#include "platform/memory/memory_pictures.h"
#include "state/vehicle_data.h"
#include "test_util.h"

namespace rv {
namespace {

// Reads a vehicle file and builds its image sections.
struct PanelImagesFixture {
  // Holds train.dat; picture paths are resolved against this directory plus a trailing slash.
  test::TempDir dir;
  VehicleData veh;
  SpriteScene scene;
  MemoryPictureLoader pictures;

  // Resets the vehicle and the scene on every call, so each build starts from sprite id 0. A load
  // failure is only reported through the test; the returned value is the image-building error.
  std::optional<LoadError> build(const std::vector<std::string>& lines) {
    test::writeSjisLines(dir.file("train.dat"), lines);
    veh = VehicleData{};
    scene.clear();
    auto read = loadVehicle(dir.file("train.dat"), VehicleLoadTarget{veh});
    EXPECT_FALSE(read) << read->where();
    return buildPanelImages({veh, scene, pictures, dir.path() + "/", dir.file("train.dat")});
  }
};

// Six lines per section: header, x, y, width, height, picture file. The file name is the sixth
// line, which fixes the line numbers that errors report.
std::vector<std::string> block(const char* header, const char* file) {
  return {header, "10", "20", "50", "40", file};
}

TEST(PanelImages, EachSectionHasItsImageAndZ) {
  const struct {
    const char* header;
    ImageBlock VehicleData::*block;
    const char* image;
    int z;
  } cases[] = {
      {"[Lamp_signal]", &VehicleData::cabSignalImage, "img_cabsignal", 30},
      {"[NotchImageP]", &VehicleData::notchImageP, "img_lamp_p", 41},
      {"[NotchImageB]", &VehicleData::notchImageB, "img_lamp_b", 33},
      {"[NotchImageP2]", &VehicleData::notchImageP2, "img_lamp_p2", 41},
      {"[NotchImageB2]", &VehicleData::notchImageB2, "img_lamp_b2", 33},
      {"[GearImageList]", &VehicleData::gearImage, "img_lamp_gear", 40},
      {"[GearImageList2]", &VehicleData::gearLeverImage, "img_gearlever", 40},
      {"[Digi_Speed]", &VehicleData::digitalSpeedImage, "img_digi_speed", 37},
  };
  for (const auto& c : cases) {
    PanelImagesFixture f;
    // A 300 px wide picture cut into 50 px wide patterns gives 300 / 50 = 6 patterns.
    f.pictures.sizes[f.dir.path() + "/notch.png"] = PictureInfo{300, 40, 0xFFFF00FF};
    ASSERT_FALSE(f.build(block(c.header, "notch.png"))) << c.header;
    const int id = (f.veh.*c.block).sprite;
    // Each case uses a new fixture, so its one sprite is the scene's first, id 0.
    ASSERT_EQ(id, 0) << c.header;
    const Sprite* s = f.scene.sprite(id);
    EXPECT_EQ(s->z, c.z) << c.header;
    EXPECT_EQ(s->x, 10);
    EXPECT_EQ(s->y, 20);
    EXPECT_EQ(s->width, 50);  // one pattern
    EXPECT_EQ(s->height, 40);
    EXPECT_TRUE(s->visible);
    const ImageItem* img = f.scene.image(s->image);
    EXPECT_EQ(img->name, c.image);
    EXPECT_EQ(img->path, f.dir.path() + "/notch.png");
    EXPECT_EQ(img->patternCount(), 6);
    EXPECT_EQ(img->transparentColor, 0xFFFF00FFu);  // the bottom-left pixel
  }
}

// Sprites follow the order of the file; a section read twice makes a sprite per reading and its
// block keeps the last one; a reading without a file makes none and leaves the block without.
TEST(PanelImages, SpritesFollowTheReadingsOfTheFile) {
  PanelImagesFixture f;
  auto lines = block("[Digi_Speed]", "digits.png");
  for (const auto& more : {block("[NotchImageP]", "p.png"), block("[NotchImageB]", ""),
                           block("[NotchImageP]", "p2.png"), block("[GearImageList]", "g.png"),
                           block("[GearImageList]", "")}) {
    lines.insert(lines.end(), more.begin(), more.end());
  }
  // Trace: digits gets 0, p.png gets 1, the empty B gets none, p2.png gets 2 and replaces 1 in
  // notchImageP, g.png gets 3, and the later empty gear section resets that block to -1.
  ASSERT_FALSE(f.build(lines));
  EXPECT_EQ(f.veh.digitalSpeedImage.sprite, 0);
  EXPECT_EQ(f.veh.notchImageP.sprite, 2);
  EXPECT_EQ(f.veh.notchImageB.sprite, -1);
  EXPECT_EQ(f.veh.gearImage.sprite, -1);
  ASSERT_EQ(f.scene.sprites().size(), 4u);
  EXPECT_EQ(f.scene.image(f.scene.sprite(1)->image)->path, f.dir.path() + "/p.png");
  EXPECT_EQ(f.scene.image(f.scene.sprite(2)->image)->path, f.dir.path() + "/p2.png");
  EXPECT_EQ(f.scene.image(f.scene.sprite(3)->image)->name, "img_lamp_gear");
}

TEST(PanelImages, APictureThatCannotBeLoadedIsAnErrorOfItsSection) {
  PanelImagesFixture f;
  f.pictures.missing.insert(f.dir.path() + "/gone.png");
  auto lines = block("[NotchImageP]", "p.png");
  for (const auto& more : {block("[GearImageList]", "gone.png"), block("[Digi_Speed]", "d.png")}) {
    lines.insert(lines.end(), more.begin(), more.end());
  }
  auto err = f.build(lines);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->messages, std::vector<std::string>{"車両ファイルに誤りがあります[GearImageList]"});
  EXPECT_EQ(err->file, f.dir.file("train.dat"));
  EXPECT_EQ(err->line, 12);
  EXPECT_EQ(err->lineText, "gone.png");
  // Only p.png's sprite exists, because building stops at the failing section.
  EXPECT_EQ(f.scene.sprites().size(), 1u);  // nothing after it
}

}  // namespace
}  // namespace rv
