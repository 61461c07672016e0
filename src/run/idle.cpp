// The idle loop: one displayed frame per pass, at most 60 per second, then one dynamics step.
#include <cmath>
#include <cstdlib>

#include "controls/keyboard.h"
#include "dynamics/brakes.h"
#include "dynamics/motion.h"
#include "run/idle_step.h"
#include "run/session.h"
#include "view/cab_panel.h"
#include "view/video_frames.h"

namespace rv {
namespace {

constexpr double kMinFrameMs = 16.667;  // 60 passes per second
// Pass times that are sums of a frame time (the headless runner's clock) may fall a rounding
// error short of it.
constexpr double kClockSlackMs = 1e-6;
constexpr double kDegreesToAngle = 1023.0 / 360.0;
constexpr Argb kBlack = 0xFF000000u;
constexpr Argb kWhite = 0xFFFFFFFFu;

// Draws one display text with its drop shadow and keeps its measured extent; `overSprites`
// draws it over the panel and the signs instead of on the video.
void drawShadowedText(DrivingSession& s, CabView& view, TextSlot slot, int x, int y, int size,
                      bool overSprites = false) {
  auto& st = s.st;
  const int shadow = Round(0.002 * st.settings.videoWidth);
  const std::string& text = st.statusTexts[slot];
  auto draw = [&](int at, int top, Argb colour) {
    return overSprites ? view.drawTextOver(at, top, size, colour, text)
                       : view.drawText(at, top, size, colour, text);
  };
  draw(x + shadow, y + shadow, kBlack);
  TextExtent e = draw(x, y, kWhite);
  st.textWidths[slot] = e.width;
  st.textHeights[slot] = e.height;
}

void drawTexts(DrivingSession& s, CabView& view) {
  auto& st = s.st;
  const double W = st.settings.videoWidth, H = st.settings.videoHeight;
  const int moji = st.options.optMoji;
  if (st.options.optInformation == 0 && !st.text(kAdviceText).empty()) {
    // Centred with the width measured when it was last drawn. The advice lies over the panel:
    // at the foot of the view, where it stands with the texts in labels, a cab panel would
    // otherwise cover it.
    int x = Round(W / 2) - Round(st.textWidths[kAdviceText] / 2.0);
    int y = moji == 0 ? Round(0.05 * H) : Round(0.9 * H);
    drawShadowedText(s, view, kAdviceText, x, y, Round(0.015 * W), true);
  }
  if (moji != 0) return;
  const int small = Round(0.017 * W);
  auto draw = [&](TextSlot slot, double fx, int y, int size) {
    drawShadowedText(s, view, slot, Round(fx * W), y, size);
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
  draw(kBoardingText, 0.01, Round(0.8 * H), small);
  draw(kStationText, 0.01, Round(0.86 * H), small);
  draw(kClockText, 0.01, Round(0.92 * H), small);
  if (st.route.oneMan >= 1) draw(kDoorSideText, 0.15, Round(0.92 * H), small);
}

int computeDriveState(const DrivingState& st) {
  const bool braking = st.elecBrakeCurrent > 0;
  const bool serviceBrake = serviceBrakeApplied(st);
  const NotchRow* row = st.veh.notches.at(st.powerNotch - 1);
  if ((st.holdPosition == 1 && st.resistanceForce > 0 && braking) || (serviceBrake && braking) ||
      (st.suppressLevel > 0 && braking) ||
      (st.powerHandle > 0 && st.tractionForce < 0 && row != nullptr && row->accel0 < 0)) {
    return 1;
  }
  if (st.powerNotch > 0 && doorsAllowTraction(st)) return 2;
  return 0;
}

int needleAngle(const Meter& m, double value) {
  return Round((value * m.one + m.zero) * kDegreesToAngle);
}

int gaugeBar(const Meter& m, double value) {
  return m.zero - RoundHalfAway(value * m.one);
}

void setNeedles(DrivingSession& s) {
  auto& st = s.st;
  const auto& v = st.veh;
  const auto& sp = st.sprites;
  auto& scene = s.scene;

  // The ammeter: with sign 1 it shows the magnitude; with sign 2 the needle stands at `zero`,
  // already in the sprite's angle unit.
  if (v.needleI.sign == 2) {
    scene.setAngle(sp.needleI, v.needleI.zero);
  } else {
    double i = st.ammeterShown;
    scene.setAngle(sp.needleI, needleAngle(v.needleI, v.needleI.sign == 1 ? std::fabs(i) : i));
  }
  scene.setAngle(sp.needleV, needleAngle(v.needleV, st.lineVoltageShown));
  scene.setAngle(sp.needleBrake, needleAngle(v.needleBrake, st.brakeCommandGauge));

  // The BC needle is smoothed over the last ten passes.
  const bool mcKnown = v.mcValue == BcGaugeCar::Trailer || v.mcValue == BcGaugeCar::Motor;
  const double bc = v.mcValue == BcGaugeCar::Motor ? double(st.bcMotor) : double(st.bcTrailer);
  if (mcKnown) {
    for (size_t k = 0; k + 1 < st.bcHistory.size(); ++k) st.bcHistory[k] = st.bcHistory[k + 1];
    st.bcHistory.back() = RoundHalfAway((v.needleBC.one * bc + v.needleBC.zero) * kDegreesToAngle);
  }
  double sum = 0;
  for (int32_t a : st.bcHistory) sum += a;
  scene.setAngle(sp.needleBC, Round(sum / st.bcHistory.size()));

  scene.setAngle(sp.needleBP, needleAngle(v.needleBP, st.bpPressure));
  scene.setAngle(sp.needleMR, needleAngle(v.needleMR, st.mrPressure + st.hornNeedleDip));
  scene.setAngle(sp.needleSAP, needleAngle(v.needleSAP, st.sapPipePressure));
  scene.setAngle(sp.needleER, needleAngle(v.needleER, st.erPressure));

  // The speedometer stops at 160 km/h and ignores a slow backwards roll.
  const double speed = std::fabs(st.speedKmh);
  if (speed < 160 && !(st.speedKmh < 0 && speed < 1)) {
    const Meter& m = v.needleSpeed;
    double degrees;
    if (m.c == 0) {
      degrees = speed * m.one + m.zero;
    } else if (speed < 10) {
      degrees = speed * m.c + m.zero;
    } else {
      degrees = speed * m.one + m.zero - (m.one - m.c) * 10;
    }
    scene.setAngle(sp.needleSpeed, Round(degrees * kDegreesToAngle));
  }

  // Linear gauges: the bar position; the panel shift adds the cab pitch.
  st.barYIp = gaugeBar(v.needleIpL, st.ammeterShown);
  st.barYIb = gaugeBar(v.needleIbL, st.ammeterShown);
  if (st.driveState == 1) {
    scene.setVisible(sp.needleIbL, true);
    scene.setVisible(sp.needleIpL, false);
  } else if (st.driveState == 2) {
    scene.setVisible(sp.needleIbL, false);
    scene.setVisible(sp.needleIpL, true);
  }
  if (mcKnown) st.barYBC = gaugeBar(v.needleBCL, bc);
  st.barYMR = gaugeBar(v.needleMRL, st.mrPressure);
  if (!st.gaugeBarsSet && !mcKnown) st.barYBC = v.needleBCL.Top;
  st.gaugeBarsSet = 1;

  // The digital speed shows whole km/h up to 199.
  const int digitalSprite = v.digitalSpeedImage.sprite;
  scene.setVisible(digitalSprite, true);
  const int rounded = RoundHalfAway(st.speedKmh);
  if (rounded < 200) {
    scene.setPattern(digitalSprite, saturateToInt32(std::abs(int64_t{rounded})));
  }
}

int remainBarY(double H, double scale, double d) {
  return saturateToInt32(int64_t{static_cast<int>(H)} - RoundHalfAway(scale * d) - 900 + 30);
}

void placeRemainingBar(DrivingSession& s) {
  auto& st = s.st;
  const int bar = st.sprites.remain;
  const double r = st.remainingCm;
  const double H = st.settings.videoHeight;
  if (r >= 0 && r < 3000) {
    s.scene.setVisible(bar, true);
    s.scene.setPattern(bar, 0);
    s.scene.setY(bar, remainBarY(H, H / 3000, r));
  } else if (r > -3000 && r < 0) {
    s.scene.setVisible(bar, true);
    s.scene.setPattern(bar, 1);
    s.scene.setY(bar, remainBarY(H, H / 3000, r));
  } else if (st.stopMarkCm > 0) {
    // Counting down the train length from the mark the driver set.
    const double L = static_cast<double>(st.veh.trainLength) * st.veh.carCount * 100;
    const double d = r - (st.stopMarkCm - L);
    if (L <= 0 || d < 0) {
      s.scene.setVisible(bar, false);
      st.stopMarkCm = 0;
      return;
    }
    s.scene.setVisible(bar, true);
    s.scene.setPattern(bar, 2);
    s.scene.setY(bar, remainBarY(H, H / L, d));
  } else {
    s.scene.setVisible(bar, false);
  }
}

void placeStopLines(DrivingSession& s) {
  auto& st = s.st;
  const double r = st.remainingCm;
  const double P = st.route.perspectiveDepth;
  const double Q = st.route.perspectiveScale;
  const double H = st.settings.videoHeight;
  const double g = st.route.stations.get(st.nextStation).genkai;
  const struct {
    int sprite;
    double d;
  } lines[] = {
      {st.sprites.teimokuS, r - g}, {st.sprites.teimokuM, r}, {st.sprites.teimokuE, r + g}};
  const bool shown = r < 2000 && P != 0;
  for (const auto& line : lines) {
    if (!shown || line.d <= 0) {
      s.scene.setY(line.sprite, -100);
      continue;
    }
    // Perspective: distant lines approach H - Q and get thinner.
    const double m = line.d / 100;
    s.scene.setHeight(line.sprite, RoundHalfAway(r / 100 * (-0.05) + 2.0));
    s.scene.setY(line.sprite, RoundHalfAway(H - m / (m + P) * Q));
  }
}

void fadeOut(DrivingSession& s) {
  auto& st = s.st;
  if (st.fadeOutStep <= 0) return;
  if (st.visualEffectsOff) st.fadeOutStep = 256;
  CabView* view = s.cabView();
  if (view) view->setWindowAlpha(std::max(0, 255 - st.fadeOutStep));
  st.fadeOutStep += 5;
  if (st.fadeOutStep > 255) {
    st.fadeOutStep = 0;
    s.windowClosing = true;
    if (view) view->closeWindow();
  }
}

}  // namespace

void DrivingSession::AppIdle(double nowMs) {
  if (!timer1Enabled) return;  // paused

  const double elapsed = nowMs - st.lastStepMs;
  if (elapsed < kMinFrameMs - kClockSlackMs) {
    if (cabView()) cabView()->idleSleep(elapsed <= kMinFrameMs - 1 ? 1 : 0);
    return;
  }
  st.lastStepMs = nowMs;
  // The rules of this pass read the channels as they are at its time.
  refreshSounds();
  // Load compensation and the panel shift come before anything is drawn, so that this pass
  // shows this pass's values.
  beginPass(st, elapsed);

  advanceVideoFrame(playback());
  if (cabView() && cabView()->hasSurface()) {
    cabView()->loadSurface(frameBitmap);
    drawTexts(*this, *cabView());
  }
  st.driveState = computeDriveState(st);
  setNeedles(*this);
  pollHeldKeys(*this);  // horns, buzzer and announcement keys held down
  placeRemainingBar(*this);
  placeStopLines(*this);
  if (cabView() && cabView()->canDraw()) cabView()->compose(scene);
  fadeOut(*this);
  if (cabView() && cabView()->canDraw()) cabView()->present();
  shiftPanel(st, scene, st.panelShiftY);
  if (st.movieReady == 1) keisan(st);
  presentAskedSounds();
}

}  // namespace rv
