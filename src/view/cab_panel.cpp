/*
 * Builds the cab panel's sprites from the vehicle data and later moves them up and down as a
 * group. buildCabPanel walks a table of Elements, one row per panel lamp or needle. Each row names
 * the layout entry, the image item, the Z and the PanelSprites slot to fill. For each row the
 * function loads the picture through the scene, creates a sprite at the entry's Left/Top and
 * writes the sprite's id into st.sprites. It then adds the "[Others]" lamps and, if the clock
 * geometry is set, a clock sprite whose picture size comes from ClockFaceSize rather than a file.
 * shiftPanel reads the same ids back from st.sprites, so it relies on what buildCabPanel stored.
 */
#include "view/cab_panel.h"

#include "platform/sprite_scene.h"
#include "platform/text_file.h"
#include "state/driving_state.h"

namespace rv {
namespace {

// One row of the build table, pairing a layout entry with the image item name, the Z given to its
// sprite, and the st.sprites slot that receives the sprite id.
struct Element {
  // Supplies the picture's file name and the sprite's Left/Top; an empty name means the vehicle
  // has no such element and the row is skipped.
  const Lamp* lamp;
  const char* image;
  int z;
  // Points into st.sprites, so writing through it is how the built id reaches shiftPanel and the
  // presenter.
  int* sprite;
  // A lamp is dark until a rule lights it (a lamp lit from the start would report a protection
  // fault that nobody caused); the panel and the needles are always shown.
  bool startsDark = false;
};

// The clock face is not a file: the view draws it with the hands of the tick. Its image item
// only carries the 50 x 50 size.
class ClockFaceSize : public PictureLoader {
 public:
  // Reports a 50 x 50 picture whatever id and path it is given, so addImage succeeds without
  // reading any file.
  std::optional<PictureInfo> load(int, const std::string&) override {
    return PictureInfo{kClockFaceSize, kClockFaceSize, 0};
  }
  // Accepts any transparent colour and does nothing with it, so setting the colour key on the
  // clock item cannot fail.
  bool setTransparentColor(int, std::optional<Argb>) override { return true; }
};

}  // namespace

// Stops at the first picture that fails to load. Rows built before that failure have already
// written their ids into st.sprites.
std::optional<LoadError> buildCabPanel(DrivingState& st, SpriteScene& scene,
                                       PictureLoader& pictures) {
  const VehicleData& v = st.veh;
  auto& sp = st.sprites;
  // Needles are Meters; turning each one into a Lamp (name, Left, Top) lets needles and lamps
  // share one table and one create path.
  auto meterLamp = [](const Meter& m) { return Lamp{m.name, m.Left, m.Top}; };
  const Lamp needleSpeed = meterLamp(v.needleSpeed), needleBrake = meterLamp(v.needleBrake),
             needleER = meterLamp(v.needleER), needleBP = meterLamp(v.needleBP),
             needleMR = meterLamp(v.needleMR), needleSAP = meterLamp(v.needleSAP),
             needleBC = meterLamp(v.needleBC), needleV = meterLamp(v.needleV),
             needleI = meterLamp(v.needleI), needleBCL = meterLamp(v.needleBCL),
             needleMRL = meterLamp(v.needleMRL), needleIpL = meterLamp(v.needleIpL),
             needleIbL = meterLamp(v.needleIbL);
  // The z passed to addSprite is not tied to a row's position in the table. For example, needleI
  // at 21 is listed after needleV at 70.
  const Element elements[] = {
      {&v.panelImage, "img_Panel", 0, &sp.panel},
      {&v.panelImage2, "img_Panel2", 50, &sp.panel2},
      // The door pilot lamp shows the doors closed, as they are before the run begins; the door
      // rules darken it when the doors open.
      {&v.lampDoor, "img_Lamp_Door", 30, &sp.lampDoor},
      {&v.lampPower, "img_Lamp_Power", 52, &sp.lampPower, true},
      {&v.lampEB, "img_Lamp_EB", 53, &sp.lampEB, true},
      {&v.lampGen, "img_Lamp_Gen", 54, &sp.lampGen, true},
      {&v.lampAir, "img_Lamp_Air", 54, &sp.lampAir, true},
      {&v.lampFin, "img_Lamp_fin", 55, &sp.lampFin, true},
      {&v.lampEle, "img_Lamp_Ele", 26, &sp.lampEle, true},
      {&v.lampAts1, "img_Lamp_Ats1", 57, &sp.lampAts1, true},
      {&v.lampAts2, "img_Lamp_Ats2", 58, &sp.lampAts2, true},
      {&v.lampAts3, "img_Lamp_Ats3", 58, &sp.lampAts3, true},
      {&v.lampTasc1, "img_Lamp_tasc1", 58, &sp.lampTasc1, true},
      {&v.lampTasc2, "img_Lamp_tasc2", 58, &sp.lampTasc2, true},
      {&v.lampTasc3, "img_Lamp_tasc3", 58, &sp.lampTasc3, true},
      {&v.lampAtsp1, "img_Lamp_Atsp1", 59, &sp.lampAtsp1, true},
      {&v.lampAtsp2, "img_Lamp_Atsp2", 60, &sp.lampAtsp2, true},
      {&v.lampFwd, "img_Lamp_Fwd", 40, &sp.lampFwd, true},
      {&v.lampNeut, "img_Lamp_Neu", 40, &sp.lampNeut, true},
      {&v.signalSuppressLamp, "img_Lamp_suppress", 60, &sp.lampSuppress, true},
      {&v.lampBack, "img_Lamp_Bck", 40, &sp.lampBack, true},
      {&v.lampStop, "img_Lamp_stopalert", 63, &sp.lampStop, true},
      {&needleSpeed, "img_Needle_speed", 64, &sp.needleSpeed},
      {&needleBrake, "img_Needle_brake", 64, &sp.needleBrake},
      {&needleER, "img_Needle_ER", 66, &sp.needleER},
      {&needleBP, "img_Needle_BP", 68, &sp.needleBP},
      {&needleMR, "img_Needle_MR", 65, &sp.needleMR},
      {&needleSAP, "img_Needle_SAP", 69, &sp.needleSAP},
      {&needleBC, "img_Needle_BC", 67, &sp.needleBC},
      {&needleV, "img_Needle_V", 70, &sp.needleV},
      {&needleI, "img_Needle_I", 21, &sp.needleI},
      {&v.lampConst, "img_Lamp_const", 72, &sp.lampConst, true},
      {&needleBCL, "img_Needle_BC_L", 23, &sp.needleBCL},
      {&needleMRL, "img_Needle_MR_L", 24, &sp.needleMRL},
      {&needleIpL, "img_Needle_Ip_L", 23, &sp.needleIpL},
      {&needleIbL, "img_Needle_Ib_L", 23, &sp.needleIbL},
  };
  // Used only to name the file in a load error.
  const std::string vehicleFile = st.vehicleFolder + st.vehicleFileName;
  // Builds the picture path from the vehicle folder and the lamp's name. A negative index from
  // addImage means the picture did not load. Otherwise the sprite gets the picture's full width
  // and height, not one cell of it.
  auto create = [&](const Lamp& lamp, const std::string& image, int z) -> std::optional<int> {
    int img = scene.addImage(pictures, image, st.vehicleFolder + lamp.name, 0, 0, true);
    if (img < 0) return std::nullopt;
    const ImageItem* it = scene.image(img);
    return scene.addSprite(img, lamp.Left, lamp.Top, z, it->width, it->height);
  };
  // The error carries the bounded name in its message, the vehicle file, the raw name, and a
  // detail quoting the full path that failed.
  auto fail = [&](const std::string& name) {
    return LoadError{{boundedText(name) + "の生成エラー"},
                     vehicleFile,
                     0,
                     name,
                     "cannot load \"" + st.vehicleFolder + name + "\""};
  };
  for (const Element& e : elements) {
    // The slot keeps whatever value it already held.
    if (e.lamp->name.empty()) continue;
    auto id = create(*e.lamp, e.image, e.z);
    if (!id) return fail(e.lamp->name);
    *e.sprite = *id;
    // Hiding the sprite right after creation keeps protection lamps dark until a rule lights them.
    if (e.startsDark) scene.setVisible(*id, false);
  }
  // Each other-lamp gets its own image item and a z that rises with its index: the fourth (i = 3)
  // is "img_other3" at z 23. Every one of them starts hidden.
  for (int i = 0; i < v.otherLamps.count(); ++i) {
    const Lamp& lamp = v.otherLamps[i];
    auto id = create(lamp, "img_other" + std::to_string(i), 20 + i);
    if (!id) return fail(lamp.name);
    scene.setVisible(*id, false);
    sp.others[i] = *id;
  }
  // The analog clock (a vehicle whose first two "[Clock]" values are above 0): its picture lies
  // over the panel and under every other panel element, and moves with the panel.
  const auto& clock = v.clockGeometry;
  // A clock value of 0 on either axis counts as no clock, and sp.clock is left untouched.
  if (clock[0] > 0 && clock[1] > 0) {
    ClockFaceSize size;
    // The empty path means the picture size comes from ClockFaceSize; the view draws the face and
    // hands itself.
    const int img = scene.addImage(size, "img_clock", "", 0, 0, false);
    // The sprite's top left is the clock centre less half the face size. A centre of (300, 120)
    // puts it at (275, 95).
    sp.clock = scene.addSprite(img, clock[0] - kClockFaceSize / 2, clock[1] - kClockFaceSize / 2,
                               kClockFaceZ, kClockFaceSize, kClockFaceSize);
  }
  // Success: every named element now has a sprite.
  return std::nullopt;
}

// Each Y is computed from the layout Top plus dy, never from the sprite's current Y. Calling twice
// with dy 10 therefore leaves sprites at Top + 10, not Top + 20.
void shiftPanel(const DrivingState& st, SpriteScene& scene, int dy) {
  const auto& v = st.veh;
  const auto& sp = st.sprites;
  // Real arithmetic: a Top at the end of the range moves off the screen, never wraps round.
  auto place = [&](int id, double top) { scene.setY(id, top + dy); };
  place(sp.panel, v.panelImage.Top);
  place(sp.panel2, v.panelImage2.Top);
  place(sp.lampDoor, v.lampDoor.Top);
  place(sp.lampPower, v.lampPower.Top);
  place(sp.lampEB, v.lampEB.Top);
  place(sp.lampGen, v.lampGen.Top);
  place(sp.lampAir, v.lampAir.Top);
  place(sp.lampFin, v.lampFin.Top);
  place(sp.lampEle, v.lampEle.Top);
  place(sp.lampAts1, v.lampAts1.Top);
  place(sp.lampAts2, v.lampAts2.Top);
  place(sp.lampAts3, v.lampAts3.Top);
  place(sp.lampTasc1, v.lampTasc1.Top);
  place(sp.lampTasc2, v.lampTasc2.Top);
  place(sp.lampTasc3, v.lampTasc3.Top);
  place(sp.lampAtsp1, v.lampAtsp1.Top);
  place(sp.lampAtsp2, v.lampAtsp2.Top);
  place(sp.lampFwd, v.lampFwd.Top);
  place(sp.lampNeut, v.lampNeut.Top);
  place(sp.lampSuppress, v.signalSuppressLamp.Top);
  place(sp.lampBack, v.lampBack.Top);
  place(sp.lampStop, v.lampStop.Top);
  place(sp.lampConst, v.lampConst.Top);
  place(sp.needleSpeed, v.needleSpeed.Top);
  place(sp.needleBrake, v.needleBrake.Top);
  place(sp.needleER, v.needleER.Top);
  place(sp.needleBP, v.needleBP.Top);
  place(sp.needleMR, v.needleMR.Top);
  place(sp.needleSAP, v.needleSAP.Top);
  place(sp.needleBC, v.needleBC.Top);
  place(sp.needleV, v.needleV.Top);
  place(sp.needleI, v.needleI.Top);
  // Same centre-less-half rule as the build, in doubles: a clock centred at y 120 is placed at 95
  // + dy.
  place(sp.clock, v.clockGeometry[1] - kClockFaceSize / 2.0);
  // Linear gauges: the bar position the idle loop set (the layout Top until it has run).
  auto bar = [&](int32_t y, const Meter& m) { return st.gaugeBarsSet ? y : m.Top; };
  place(sp.needleBCL, bar(st.barYBC, v.needleBCL));
  place(sp.needleMRL, bar(st.barYMR, v.needleMRL));
  place(sp.needleIpL, bar(st.barYIp, v.needleIpL));
  place(sp.needleIbL, bar(st.barYIb, v.needleIbL));
  // Only the first 11 "[Others]" lamps are moved.
  for (int i = 0; i < v.otherLamps.count() && i < 11; ++i) place(sp.others[i], v.otherLamps[i].Top);
  // These ids come from buildPanelImages, which stores -1 for a section that has no picture.
  place(v.cabSignalImage.sprite, v.cabSignalImage.y);
  place(v.notchImageP.sprite, v.notchImageP.y);
  place(v.notchImageB.sprite, v.notchImageB.y);
  place(v.notchImageP2.sprite, v.notchImageP2.y);
  place(v.notchImageB2.sprite, v.notchImageB2.y);
  place(v.gearImage.sprite, v.gearImage.y);
  place(v.gearLeverImage.sprite, v.gearLeverImage.y);
  place(v.digitalSpeedImage.sprite, v.digitalSpeedImage.y);
}

}  // namespace rv
