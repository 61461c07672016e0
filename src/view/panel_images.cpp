/*
 * Creates sprites for the vehicle's multi-pattern image blocks. buildPanelImages walks the vehicle
 * reader's readings in file order and maps each section to an image item name and Z through
 * kLooks. It then loads the picture cut into patterns and stores the sprite id in that section's
 * ImageBlock. shiftPanel and presentCab later use those ids.
 */
#include "view/panel_images.h"

#include "data/vehicle_reader.h"
#include "platform/sprite_scene.h"
#include "state/vehicle_data.h"

namespace rv {
namespace {

// The image item's name and the Z of each section's sprite.
struct BlockLook {
  PanelImageSection section;
  const char* image;
  int z;
};
// A section missing from this table gets no sprite even if it names a file.
constexpr BlockLook kLooks[] = {
    {PanelImageSection::CabSignal, "img_cabsignal", 30},
    {PanelImageSection::NotchP, "img_lamp_p", 41},
    {PanelImageSection::NotchB, "img_lamp_b", 33},
    {PanelImageSection::NotchP2, "img_lamp_p2", 41},
    {PanelImageSection::NotchB2, "img_lamp_b2", 33},
    {PanelImageSection::Gear, "img_lamp_gear", 40},
    {PanelImageSection::GearLever, "img_gearlever", 40},
    {PanelImageSection::DigitalSpeed, "img_digi_speed", 37},
};

const BlockLook* lookOf(PanelImageSection section) {
  for (const BlockLook& l : kLooks) {
    if (l.section == section) return &l;
  }
  return nullptr;
}

}  // namespace

std::optional<LoadError> buildPanelImages(PanelImagesTarget t) {
  for (const ImageBlockReading& reading : t.veh.imageBlockReadings) {
    ImageBlock& block = t.veh.imageBlock(reading.section);
    // Clearing to -1 first means a skipped section, or one whose picture fails, reads as having no
    // sprite.
    block.sprite = -1;
    const BlockLook* look = lookOf(reading.section);
    const ImageBlock& b = reading.block;
    if (b.name.empty() || !look) continue;
    const int img = t.scene.addImage(t.pictures, look->image, t.vehicleFolder + b.name,
                                     b.patternWidth, b.patternHeight, true);
    if (img < 0) return imageBlockError(reading, t.vehicleFile);
    const ImageItem* item = t.scene.image(img);
    // The sprite is one cell in size, so each pattern fills it.
    block.sprite = t.scene.addSprite(img, b.x, b.y, look->z, item->cellWidth(), item->cellHeight());
  }
  return std::nullopt;
}

}  // namespace rv
