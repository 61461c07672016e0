/*
 * Moves the display state between CabDisplay and the sprite scene, and draws the display texts.
 * readDisplayFromScene copies the scene's freshly built sprite states into a CabDisplay once. The
 * rules then write st.display, and presentCab pushes it back into the sprites before each picture
 * is composed. drawCabTexts hands the texts to the CabView and stores their measured extents in
 * st.textWidths/textHeights; the next call uses those extents to centre the advice. presentLabels
 * and presentCaption write to the window through UiPort instead.
 */
#include "view/cab_presenter.h"

#include <string>

#include "platform/text_file.h"
#include "state/route_data.h"

namespace rv {
namespace {

// The shadow colour; the text itself is drawn in kWhite.
constexpr Argb kBlack = 0xFF000000u;
constexpr Argb kWhite = 0xFFFFFFFFu;
// presentTraffic appends a list picture's number to this prefix to find its image item.
constexpr const char* kTrafficImagePrefix = "img_traffic";

// The sprite of each panel lamp.
int PanelSprites::*const kLampSprites[kPanelLampCount] = {
    &PanelSprites::lampDoor,  &PanelSprites::lampPower,    &PanelSprites::lampEB,
    &PanelSprites::lampGen,   &PanelSprites::lampAir,      &PanelSprites::lampFin,
    &PanelSprites::lampEle,   &PanelSprites::lampAts1,     &PanelSprites::lampAts2,
    &PanelSprites::lampAts3,  &PanelSprites::lampTasc1,    &PanelSprites::lampTasc2,
    &PanelSprites::lampTasc3, &PanelSprites::lampAtsp1,    &PanelSprites::lampAtsp2,
    &PanelSprites::lampG,     &PanelSprites::lampYG,       &PanelSprites::lampY,
    &PanelSprites::lampYY,    &PanelSprites::lampR,        &PanelSprites::lampFwd,
    &PanelSprites::lampNeut,  &PanelSprites::lampBack,     &PanelSprites::lampConst,
    &PanelSprites::lampStop,  &PanelSprites::lampSuppress,
};

// A sprite whose image item is missing counts as having 0 patterns.
int patternsOf(const SpriteScene& scene, const Sprite& s) {
  const ImageItem* image = scene.image(s.image);
  return image ? image->patternCount() : 0;
}

// If the sprite does not exist, p keeps its default, so an element the scene lacks keeps
// CabDisplay's starting value.
void read(ShownPattern& p, const SpriteScene& scene, int id) {
  if (const Sprite* s = scene.sprite(id)) {
    p.pattern = s->pattern;
    p.shown = s->visible;
    p.patterns = patternsOf(scene, *s);
  }
}

// Reads the pattern and position of a sign plate, not its visibility.
void read(SignalPlate& p, const SpriteScene& scene, int id) {
  if (const Sprite* s = scene.sprite(id)) {
    p.pattern = s->pattern;
    p.x = s->x;
    p.y = s->y;
  }
}

void present(SpriteScene& scene, int id, const ShownPattern& p) {
  scene.setPattern(id, p.pattern);
  scene.setVisible(id, p.shown);
}

// Sign plates move as well as change pattern, so their x and y are written every frame.
void present(SpriteScene& scene, int id, const SignalPlate& p) {
  scene.setPattern(id, p.pattern);
  scene.setX(id, p.x);
  scene.setY(id, p.y);
}

// A picture of one of the route's lists: the sprite takes that picture (its first pattern).
void presentTraffic(SpriteScene& scene, int id, const ListPicture& p) {
  // A negative picture keeps the sprite's current image. Picture 3 looks up "img_traffic3". If no
  // item has that name, the image stays, but the pattern and visibility are still set.
  if (p.picture >= 0) {
    const int image = scene.findImage(kTrafficImagePrefix + std::to_string(p.picture));
    if (Sprite* s = scene.sprite(id); s && image >= 0) s->image = image;
  }
  scene.setPattern(id, 0);
  scene.setVisible(id, p.shown);
}

}  // namespace

// Resetting d first means every field the scene cannot supply keeps its CabDisplay default.
void readDisplayFromScene(CabDisplay& d, const DrivingState& st, const SpriteScene& scene) {
  const PanelSprites& sp = st.sprites;
  const VehicleData& v = st.veh;
  d = CabDisplay{};  // without its door lamp, the doors read as closed, as the lamp is built lit
  for (size_t i = 0; i < kPanelLampCount; ++i) {
    // A lamp without a sprite keeps its default in d.lamps.
    if (const Sprite* s = scene.sprite(sp.*kLampSprites[i])) d.lamps[i] = s->visible;
  }
  for (int i = 0; i < kOtherLampCount; ++i) {
    if (const Sprite* s = scene.sprite(sp.others[i])) d.others[i] = s->visible;
  }
  read(d.notchP, scene, v.notchImageP.sprite);
  read(d.notchB, scene, v.notchImageB.sprite);
  read(d.notchP2, scene, v.notchImageP2.sprite);
  read(d.notchB2, scene, v.notchImageB2.sprite);
  read(d.gearLever, scene, v.gearLeverImage.sprite);
  read(d.gear, scene, v.gearImage.sprite);
  read(d.digitalSpeed, scene, v.digitalSpeedImage.sprite);
  read(d.cabSignal, scene, v.cabSignalImage.sprite);
  // The two ammeter bars are read by visibility only, matching how presentCab writes them.
  if (const Sprite* s = scene.sprite(sp.needleIbL)) d.ammeterBrakeBar = s->visible;
  if (const Sprite* s = scene.sprite(sp.needleIpL)) d.ammeterPowerBar = s->visible;
  read(d.signalHead, scene, sp.signal);
  read(d.signalSub, scene, sp.signalS);
  read(d.signalLeft, scene, sp.signalL);
  read(d.signalRight, scene, sp.signalR);
  // Only visibility is read back; the list picture number keeps its default.
  if (const Sprite* s = scene.sprite(sp.trafficLight)) d.trafficLight.shown = s->visible;
  if (const Sprite* s = scene.sprite(sp.trafficRepeater)) d.trafficRepeater.shown = s->visible;
  read(d.slopePost, scene, sp.slope);
  read(d.limitSign, scene, sp.limit);
  read(d.otherSign, scene, sp.otherSign);
  read(d.crossingLamp, scene, sp.cross1);
  if (const Sprite* s = scene.sprite(sp.cross2)) d.crossingWarning = s->visible;
  if (const Sprite* s = scene.sprite(sp.animation)) d.animation.shown = s->visible;
  read(d.stopBoard, scene, sp.stopBoard);
  read(d.monitor, scene, sp.monitor);
  // Each line keeps its own y, but the hidden flag is shared, so the last existing line of the
  // three sets stopLinesHidden.
  const int lines[] = {sp.stopLineS, sp.stopLineM, sp.stopLineE};
  for (int k = 0; k < 3; ++k) {
    if (const Sprite* s = scene.sprite(lines[k])) {
      d.stopLines[k].y = s->y;
      d.stopLinesHidden = !s->visible;
    }
  }
  read(d.remainBar, scene, sp.remain);
  if (const Sprite* s = scene.sprite(sp.remain)) d.remainBarY = s->y;
  // The panel2 sprite's visibility stands for the tunnel shade.
  if (const Sprite* s = scene.sprite(sp.panel2)) d.tunnelShade = s->visible;
}

// Writes the display into the scene in the same groups that readDisplayFromScene reads them.
void presentCab(const DrivingState& st, SpriteScene& scene) {
  const CabDisplay& d = st.display;
  const PanelSprites& sp = st.sprites;
  const VehicleData& v = st.veh;
  for (size_t i = 0; i < kPanelLampCount; ++i) scene.setVisible(sp.*kLampSprites[i], d.lamps[i]);
  for (int i = 0; i < kOtherLampCount; ++i) scene.setVisible(sp.others[i], d.others[i]);

  present(scene, v.notchImageP.sprite, d.notchP);
  present(scene, v.notchImageB.sprite, d.notchB);
  present(scene, v.notchImageP2.sprite, d.notchP2);
  present(scene, v.notchImageB2.sprite, d.notchB2);
  present(scene, v.gearLeverImage.sprite, d.gearLever);
  present(scene, v.gearImage.sprite, d.gear);
  present(scene, v.digitalSpeedImage.sprite, d.digitalSpeed);
  present(scene, v.cabSignalImage.sprite, d.cabSignal);

  // The Qt view turns a sprite by angle × 360 / 1023 degrees, so these values are in that unit.
  const NeedleAngles& n = d.needles;
  scene.setAngle(sp.needleSpeed, n.speed);
  scene.setAngle(sp.needleBrake, n.brake);
  scene.setAngle(sp.needleER, n.er);
  scene.setAngle(sp.needleBP, n.bp);
  scene.setAngle(sp.needleMR, n.mr);
  scene.setAngle(sp.needleSAP, n.sap);
  scene.setAngle(sp.needleBC, n.bc);
  scene.setAngle(sp.needleV, n.volt);
  scene.setAngle(sp.needleI, n.amps);
  scene.setVisible(sp.needleIbL, d.ammeterBrakeBar);
  scene.setVisible(sp.needleIpL, d.ammeterPowerBar);

  present(scene, sp.signal, d.signalHead);
  present(scene, sp.signalS, d.signalSub);
  present(scene, sp.signalL, d.signalLeft);
  present(scene, sp.signalR, d.signalRight);
  presentTraffic(scene, sp.trafficLight, d.trafficLight);
  presentTraffic(scene, sp.trafficRepeater, d.trafficRepeater);

  present(scene, sp.slope, d.slopePost);
  present(scene, sp.limit, d.limitSign);
  present(scene, sp.otherSign, d.otherSign);
  present(scene, sp.cross1, d.crossingLamp);
  scene.setVisible(sp.cross2, d.crossingWarning);
  // The picture number must index the route's animation files. For example, picture 2 with five
  // files selects kAnimImagePrefix + "2". Out of range, the sprite keeps its previous image.
  if (d.animation.picture >= 0 && d.animation.picture < st.route.animImageFiles.count()) {
    scene.setImage(sp.animation, scene.findImage(std::string(kAnimImagePrefix) +
                                                 std::to_string(d.animation.picture)));
  }
  scene.setVisible(sp.animation, d.animation.shown);
  present(scene, sp.stopBoard, d.stopBoard);
  present(scene, sp.monitor, d.monitor);

  // Height is written only once a rule has set it. Y and the shared hidden flag are written every
  // frame.
  const int lines[] = {sp.stopLineS, sp.stopLineM, sp.stopLineE};
  for (int k = 0; k < 3; ++k) {
    const StopLineShown& line = d.stopLines[k];
    if (line.set) scene.setHeight(lines[k], line.height);
    scene.setY(lines[k], line.y);
    scene.setVisible(lines[k], !d.stopLinesHidden);
  }
  present(scene, sp.remain, d.remainBar);
  scene.setY(sp.remain, d.remainBarY);
  scene.setVisible(sp.panel2, d.tunnelShade);
}

namespace {

// Draws one display text with its drop shadow and keeps its measured extent; `overSprites`
// draws it over the panel and the signs instead of on the video.
void drawShadowedText(DrivingState& st, CabView& view, TextSlot slot, int x, int y, int size,
                      bool overSprites = false) {
  // The shadow offset scales with the video width: 640 pixels gives Round(1.28), 1920 gives
  // Round(3.84).
  const int shadow = Round(0.002 * st.settings.videoWidth);
  const std::string& text = st.statusTexts[slot];
  auto draw = [&](int at, int top, Argb colour) {
    return overSprites ? view.drawTextOver(at, top, size, colour, text)
                       : view.drawText(at, top, size, colour, text);
  };
  // The shadow is drawn first so the white text lies over it; only the white call's extent is
  // kept.
  draw(x + shadow, y + shadow, kBlack);
  TextExtent e = draw(x, y, kWhite);
  // drawCabTexts uses these to centre the advice on the next frame.
  st.textWidths[slot] = e.width;
  st.textHeights[slot] = e.height;
}

}  // namespace

void drawCabTexts(DrivingState& st, CabView& view) {
  const double W = st.settings.videoWidth, H = st.settings.videoHeight;
  const int moji = st.options.optMoji;
  // The advice is drawn only when information is off (0) and the advice text is not empty.
  if (st.options.optInformation == 0 && !st.text(kAdviceText).empty()) {
    // Centred with the width measured when it was last drawn. The advice lies over the panel:
    // at the foot of the view, where it stands with the texts in labels, a cab panel would
    // otherwise cover it.
    int x = Round(W / 2) - Round(st.textWidths[kAdviceText] / 2.0);
    // The advice sits near the top in overlay mode and near the foot otherwise. With W 800 and a
    // last measured width of 200, x is 400 − 100 = 300.
    int y = moji == 0 ? Round(0.05 * H) : Round(0.9 * H);
    drawShadowedText(st, view, kAdviceText, x, y, Round(0.015 * W), true);
  }
  // In any other text mode only the advice is drawn here; mode 1 puts the remaining texts into
  // labels through presentLabels.
  if (moji != 0) return;
  const int small = Round(0.017 * W);
  auto draw = [&](TextSlot slot, double fx, int y, int size) {
    drawShadowedText(st, view, slot, Round(fx * W), y, size);
  };
  auto drawIfAny = [&](TextSlot slot, double fx, int y) {
    if (!st.text(slot).empty()) draw(slot, fx, y, small);
  };
  draw(kSpeedText, 0.8, Round(0.84 * H), Round(0.02 * W));
  draw(kMaxSpeedText, 0.7, Round(0.92 * H), small);
  draw(kReverserText, 0.8, Round(0.92 * H), small);
  draw(kPowerText, 0.87, Round(0.92 * H), small);
  draw(kBrakeText, 0.92, Round(0.92 * H), small);
  draw(kModeText, 0.7, Round(0.85 * H), small);
  drawIfAny(kGuidanceText, 0.7, Round(0.78 * H));
  drawIfAny(kGuidanceText2, 0.7, Round(0.72 * H));
  // The traffic signal texts stack above the car-count text.
  int cursor = Round(0.8 * H);
  for (TextSlot slot : {kTrafficSignalText, kTrafficWaitText}) {
    if (st.text(slot).empty()) continue;
    cursor -= Round(0.06 * H);
    draw(slot, 0.01, cursor, small);
  }
  // Boarding, station and clock texts are drawn even when empty, so their extents are refreshed
  // each frame.
  draw(kBoardingText, 0.01, Round(0.8 * H), small);
  draw(kStationText, 0.01, Round(0.86 * H), small);
  draw(kClockText, 0.01, Round(0.92 * H), small);
  // The door side text appears on the view only for one-man routes.
  if (st.route.oneMan >= 1) draw(kDoorSideText, 0.15, Round(0.92 * H), small);
}

void presentLabels(const DrivingState& st, UiPort& ui) {
  // Labels are written only in text mode 1; otherwise the texts are on the video.
  if (st.options.optMoji != 1) return;
  auto& t = st.statusTexts;
  UiPort& u = ui;
  u.setLabelText(Label::Reverser, t[kReverserText]);
  u.setLabelText(Label::Power, t[kPowerText]);
  u.setLabelText(Label::Brake, t[kBrakeText]);
  u.setLabelText(Label::Mode, t[kModeText]);
  u.setLabelText(Label::Station, t[kStationText]);
  // The door side label is cleared unless the route is one-man and oneMan2 is 1.
  u.setLabelText(Label::DoorSide,
                 st.route.oneMan != 0 && st.route.oneMan2 == 1 ? t[kDoorSideText] : "");
  u.setLabelText(Label::Clock, t[kClockText]);
  u.setLabelText(Label::TrafficSignal, t[kTrafficSignalText]);
  // A one-man route with no boarding text shows the traffic wait text in the boarding label
  // instead.
  bool boarding = st.route.oneMan == 0 || (st.route.oneMan >= 1 && !t[kBoardingText].empty());
  u.setLabelText(Label::Boarding, boarding ? t[kBoardingText] : t[kTrafficWaitText]);
  u.setLabelText(Label::Guidance, t[kGuidanceText]);
  u.setLabelText(Label::Speed, t[kSpeedText]);
  u.setLabelText(Label::Remaining, t[kRemainingText]);
  u.setLabelText(Label::FromStation, t[kFromStationText]);
  u.setLabelText(Label::ToStation, t[kToStationText]);
  // The unit is appended even to an empty max speed text.
  u.setLabelText(Label::MaxSpeed, t[kMaxSpeedText] + " km/h");
}

void presentCaption(const DrivingState& st, UiPort& ui) {
  static constexpr const char* kAppTitle = "鉄道運転シミュレータ";
  // The caption is replaced only while it still reads the application title, so later calls leave
  // the line name as it is. The name is bounded to 100.
  if (ui.caption() == kAppTitle) ui.setCaption(boundedText(st.route.lineName, 100));
}

}  // namespace rv
