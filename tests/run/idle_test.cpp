#include <gtest/gtest.h>

#include <functional>

#include "controls/keyboard.h"

#include "session_fixture.h"
#include "view/cab_panel.h"

namespace rv {
namespace {

using test::SessionFixture;

// A cab view that records what the idle pass asks of it. Texts measure 10 px per byte.
class RecordingView : public CabView {
 public:
  struct Text {
    int x, y, size;
    Argb color;
    std::string text;
    bool overSprites = false;
  };
  bool hasSurface() const override { return true; }
  void loadSurface(const FrameBuffer&) override { ++loads; }
  TextExtent drawText(int x, int y, int size, Argb color, const std::string& text) override {
    texts.push_back({x, y, size, color, text});
    return {static_cast<int>(text.size()) * 10, 20};
  }
  TextExtent drawTextOver(int x, int y, int size, Argb color, const std::string& text) override {
    texts.push_back({x, y, size, color, text, true});
    return {static_cast<int>(text.size()) * 10, 20};
  }
  bool canDraw() const override { return true; }
  void compose(const SpriteScene& scene) override {
    ++composes;
    if (onCompose) onCompose(scene);
  }
  void present() override { ++presents; }
  void setWindowAlpha(int alpha) override { alphas.push_back(alpha); }
  void closeWindow() override { ++closes; }
  void idleSleep(int ms) override { sleeps.push_back(ms); }

  // The white (front) copy of a text.
  const Text* find(const std::string& text) const {
    for (const auto& t : texts) {
      if (t.text == text && t.color == 0xFFFFFFFFu) return &t;
    }
    return nullptr;
  }

  int loads = 0, composes = 0, presents = 0, closes = 0;
  std::function<void(const SpriteScene&)> onCompose;
  std::vector<Text> texts;
  std::vector<int> alphas, sleeps;
};

struct IdleFixture : SessionFixture {
  RecordingView view;
  double now = 0;
  IdleFixture() {
    session.setCabView(&view);
    session.tickTimerRunning = true;
    st.settings.videoWidth = 640;
    st.settings.videoHeight = 480;
  }
  void pass() {
    now += 20;
    session.runIdlePass(now);
  }
  int addSprite() {
    int img = session.scene.addImage(pictures, "img", "x.png", 32, 32, false);
    return session.scene.addSprite(img, 0, 0, 0, 32, 32);
  }
};

TEST(Idle, FrameCapSleepsUntilSixtyPerSecond) {
  IdleFixture f;
  f.session.runIdlePass(10.0);  // 10 ms: sleep 1 ms
  f.session.runIdlePass(16.0);  // 16 ms > 15.667: sleep 0 ms
  EXPECT_EQ(f.view.sleeps, (std::vector<int>{1, 0}));
  EXPECT_EQ(f.view.presents, 0);
  f.session.runIdlePass(16.667);  // due
  EXPECT_EQ(f.view.presents, 1);
  EXPECT_DOUBLE_EQ(f.st.frameMs, 16.667);
  EXPECT_EQ(f.st.stepsPerSecond, 60);

  f.session.tickTimerRunning = false;  // paused: nothing at all
  f.session.runIdlePass(100.0);
  EXPECT_EQ(f.view.presents, 1);
  EXPECT_EQ(f.view.sleeps.size(), 2u);
}

TEST(Idle, TextPositionsAtWidth640) {
  IdleFixture f;
  const char* names[] = {"REV",   "P",   "B",    "MODE", "STA",   "CARS", "DOOR",
                         "CLOCK", "SIG", "WAIT", "G1",   "SPEED", "INFO", "G2"};
  for (int slot = 0; slot < 14; ++slot) f.st.statusTexts[slot] = names[slot];
  f.st.statusTexts[kMaxSpeedText] = "MAX";
  f.st.route.oneMan = 1;
  f.pass();
  // W = 640, H = 480: sizes Round(12.8) = 13 and Round(10.88) = 11.
  struct Case {
    const char* text;
    int x, y, size;
  } cases[] = {
      {"SPEED", 512, 403, 13},
      {"MAX", 448, 442, 11},
      {"REV", 512, 442, 11},
      {"P", 557, 442, 11},
      {"B", 589, 442, 11},
      {"MODE", 448, 408, 11},
      {"G1", 448, 374, 11},
      {"G2", 448, 346, 11},
      {"SIG", 6, 355, 11},
      {"WAIT", 6, 326, 11},
      {"CARS", 6, 384, 11},
      {"STA", 6, 413, 11},
      {"CLOCK", 6, 442, 11},
      {"DOOR", 96, 442, 11},
      // Centred with the width of the previous pass (none yet), Round(9.6) = 10 points.
      {"INFO", 320, 24, 10},
  };
  for (const Case& c : cases) {
    const auto* t = f.view.find(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_EQ(t->x, c.x) << c.text;
    EXPECT_EQ(t->y, c.y) << c.text;
    EXPECT_EQ(t->size, c.size) << c.text;
  }
  // Every text is drawn first as a black shadow 1 px (Round(1.28)) down and right.
  ASSERT_EQ(f.view.texts.size() % 2, 0u);
  for (size_t i = 0; i < f.view.texts.size(); i += 2) {
    const auto &shadow = f.view.texts[i], &front = f.view.texts[i + 1];
    EXPECT_EQ(shadow.color, 0xFF000000u);
    EXPECT_EQ(front.color, 0xFFFFFFFFu);
    EXPECT_EQ(shadow.x, front.x + 1);
    EXPECT_EQ(shadow.y, front.y + 1);
    EXPECT_EQ(shadow.text, front.text);
  }
  // The next pass centres the information text with its measured width, 40 px.
  f.view.texts.clear();
  f.pass();
  EXPECT_EQ(f.view.find("INFO")->x, 300);
}

TEST(Idle, TextModeAndHiddenInformation) {
  IdleFixture f;
  f.st.statusTexts[kSpeedText] = "SPEED";
  f.st.statusTexts[kAdviceText] = "INFO";
  f.st.options.optMoji = 1;  // texts live in the window's labels; information moves down
  f.pass();
  ASSERT_EQ(f.view.texts.size(), 2u);
  EXPECT_EQ(f.view.find("INFO")->y, 432);
  // At the foot of the view the panel would cover it: it lies over the sprites.
  EXPECT_TRUE(f.view.find("INFO")->overSprites);
  f.view.texts.clear();
  f.st.options.optInformation = 1;
  f.pass();
  EXPECT_TRUE(f.view.texts.empty());
}

TEST(Idle, SpeedometerAngles) {
  // zero = 30 degrees, one = 1.5 degrees per km/h; with c = 2 the first 10 km/h have 2 degrees
  // each. Angles in 1/1023 of a turn: degrees x 1023 / 360, rounded.
  struct Case {
    double c, speed;
    int angle;
  } cases[] = {
      // c = 0: a linear scale.
      {0, 0, 85},
      {0, 5, 107},
      {0, 40, 256},
      {0, 120, 597},
      // c = 2: 5 km/h at 40 degrees, 20 km/h at 65, 10 km/h at 50 from either side.
      {2, 5, 114},
      {2, 20, 185},
      {2, 10, 142},
      {2, -5, 114},  // backwards shows the magnitude
  };
  for (const Case& c : cases) {
    IdleFixture f;
    f.st.veh.needleSpeed = Meter{"n.png", 0, 0, 0, 0, 30, 1.5, 0, c.c};
    f.st.sprites.needleSpeed = f.addSprite();
    f.st.speedKmh = c.speed;
    f.pass();
    EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleSpeed)->angle, c.angle)
        << "c " << c.c << ", " << c.speed << " km/h";
  }
}

TEST(Idle, SpeedDisplaysHoldBeyondTheirRange) {
  IdleFixture f;
  f.st.veh.needleSpeed = Meter{"n.png", 0, 0, 0, 0, 30, 1.5, 0, 0};
  f.st.sprites.needleSpeed = f.addSprite();
  f.st.veh.digitalSpeedImage.sprite = f.addSprite();
  f.st.speedKmh = 80.5;  // rounds away to 81
  f.pass();
  const Sprite* needle = f.session.scene.sprite(f.st.sprites.needleSpeed);
  const Sprite* digits = f.session.scene.sprite(f.st.veh.digitalSpeedImage.sprite);
  EXPECT_EQ(digits->pattern, 81);
  int at80 = needle->angle;
  f.st.speedKmh = 165;
  f.pass();
  EXPECT_EQ(needle->angle, at80);
  EXPECT_EQ(digits->pattern, 165);
  f.st.speedKmh = 200;
  f.pass();
  EXPECT_EQ(digits->pattern, 165);
  f.st.speedKmh = -0.5;  // a slow backwards roll leaves the needle alone
  f.pass();
  EXPECT_EQ(needle->angle, at80);
  EXPECT_EQ(digits->pattern, 1);
}

TEST(Idle, BrakeCylinderNeedleAveragesTenPasses) {
  IdleFixture f;
  f.st.veh.needleBC = Meter{"bc.png", 0, 0, 0, 0, 0, 0.5, 0, 0};
  f.st.sprites.needleBC = f.addSprite();
  f.st.bcHistory.fill(240);
  f.st.bcTrailer = 100;  // 50 degrees = angle 142.08 -> 142
  f.pass();
  // (9 x 240 + 142) / 10 = 230.2
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleBC)->angle, 230);
  for (int i = 0; i < 9; ++i) f.pass();
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleBC)->angle, 142);
  // An unknown "[Mc]" value adds no sample.
  f.st.veh.mcValue = static_cast<BcGaugeCar>(2);
  f.st.bcTrailer = 0;
  f.pass();
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleBC)->angle, 142);
}

TEST(Idle, DriveStatePicksTheCurrentGauge) {
  IdleFixture f;
  f.st.veh.brakeNotchCount = 8;
  f.st.veh.needleIpL = Meter{"ip.png", 0, 300, 0, 0, 300, 0.1, 0, 0};
  f.st.veh.needleIbL = Meter{"ib.png", 0, 300, 0, 0, 310, 0.2, 0, 0};
  f.st.sprites.needleIpL = f.addSprite();
  f.st.sprites.needleIbL = f.addSprite();
  f.st.panelShiftY = 0;
  f.st.bodyPitch = 0.4;  // RoundHalfAway(10) - 10 = 0
  f.st.ammeterShown = 255;

  f.st.powerNotch = 2;
  f.pass();
  EXPECT_EQ(f.st.driveState, DriveState::Powering);
  EXPECT_TRUE(f.session.scene.visible(f.st.sprites.needleIpL));
  EXPECT_FALSE(f.session.scene.visible(f.st.sprites.needleIbL));
  // Bar at zero - RoundHalfAway(value x one): 300 - 26 = 274, 310 - 51 = 259.
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleIpL)->y, 274);
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleIbL)->y, 259);

  f.st.veh.doorLock = DoorLock::NoTractionWhileOpen;  // doors not closed forbid traction
  f.st.doorsNotClosed = 1;
  f.pass();
  EXPECT_EQ(f.st.driveState, DriveState::Coasting);

  f.st.powerNotch = 0;
  f.st.brakeNotch = -3;  // a service position with electric braking
  f.st.elecBrakeCurrent = 120;
  f.pass();
  EXPECT_EQ(f.st.driveState, DriveState::ElectricBraking);
  EXPECT_FALSE(f.session.scene.visible(f.st.sprites.needleIpL));
  EXPECT_TRUE(f.session.scene.visible(f.st.sprites.needleIbL));
  f.st.brakeNotch = -8;  // emergency is not electric braking
  f.pass();
  EXPECT_EQ(f.st.driveState, DriveState::Coasting);
}

TEST(Idle, RemainingDistanceBar) {
  // H = 480: Y = 480 - RoundHalfAway(480 / 3000 x r) - 870.
  struct Case {
    double r, mark;
    int trainLength;
    bool visible;
    int pattern, y;
    double markAfter;
  } cases[] = {
      {0, 0, 20, true, 0, -390, 0},
      {2999, 0, 20, true, 0, -870, 0},  // 479.84 -> 480
      {-1500, 0, 20, true, 1, -150, 0},
      {-3000, 0, 20, false, 0, 0, 0},
      {5000, 0, 20, false, 0, 0, 0},
      // From the mark: L = 20 m x 2 cars = 4000 cm, d = 5000 - (7000 - 4000) = 2000:
      // 480 - 240 - 870.
      {5000, 7000, 20, true, 2, -630, 7000},
      {5000, 10000, 20, false, 0, 0, 0},  // d < 0: hidden, the mark cleared
      {5000, 7000, 0, false, 0, 0, 0},    // no train length: hidden, never a division by 0
  };
  for (const Case& c : cases) {
    IdleFixture f;
    f.st.sprites.remain = f.addSprite();
    f.st.veh.carCount = 2;
    f.st.veh.trainLength = c.trainLength;
    f.st.remainingCm = c.r;
    f.st.stopMarkCm = c.mark;
    f.pass();
    const Sprite* bar = f.session.scene.sprite(f.st.sprites.remain);
    EXPECT_EQ(bar->visible, c.visible) << c.r << " " << c.mark;
    if (c.visible) {
      EXPECT_EQ(bar->pattern, c.pattern) << c.r;
      EXPECT_EQ(bar->y, c.y) << c.r;
    }
    EXPECT_EQ(f.st.stopMarkCm, c.markAfter) << c.r;
  }
}

TEST(Idle, BackspaceMarksTheDistanceTheBarCountsTheTrainLengthFrom) {
  IdleFixture f;
  f.st.sprites.remain = f.addSprite();
  f.st.veh.carCount = 2;
  f.st.veh.trainLength = 20;
  f.st.remainingCm = 15000;
  handleKeyDown(f.session, Key::Backspace, false);  // too close to the stop: no mark
  f.pass();
  EXPECT_FALSE(f.session.scene.sprite(f.st.sprites.remain)->visible);
  f.st.remainingCm = 25000;
  handleKeyDown(f.session, Key::Backspace, false);
  f.pass();
  const Sprite* bar = f.session.scene.sprite(f.st.sprites.remain);
  EXPECT_TRUE(bar->visible);
  EXPECT_EQ(bar->pattern, 2);
  // d = L right at the mark: the bar stands at the top of its travel, H - H - 870.
  EXPECT_EQ(bar->y, 480 - 480 - 870);
}

TEST(Idle, TheFrameShowsThisPassesLoadAndPanelShift) {
  IdleFixture f;
  f.st.sprites.panel = f.addSprite();
  f.st.veh.panelImage.Top = 300;
  f.st.bodyPitch = 1.0;  // shift RoundHalfAway(25) - 10 = 15 px
  StationData first;
  first.percent = 50;
  f.st.route.stations.add(first);
  f.st.route.stations.add(StationData{});
  f.st.nextStation = 1;
  f.st.veh.tonsBase = 100;
  f.st.veh.tonsPerLoad = 1;  // 150 t at 50 % load
  double composedY = 0, composedMass = 0;
  f.view.onCompose = [&](const SpriteScene& scene) {
    composedY = scene.sprite(f.st.sprites.panel)->y;
    composedMass = f.st.loadedMass;
  };
  f.pass();
  EXPECT_EQ(f.st.panelShiftY, 15);
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.panel)->y, 315);
  EXPECT_DOUBLE_EQ(composedMass, 150);
  f.pass();
  EXPECT_EQ(composedY, 315);  // the shift placed at the end of the pass before stands
}

TEST(Idle, StopLinesInPerspective) {
  IdleFixture f;
  f.st.sprites.stopLineS = f.addSprite();
  f.st.sprites.stopLineM = f.addSprite();
  f.st.sprites.stopLineE = f.addSprite();
  StationData next;
  next.genkai = 500;
  f.st.route.stations.add(next);
  f.st.route.perspectiveDepth = 10;
  f.st.route.perspectiveScale = 200;
  auto line = [&](int id) { return f.session.scene.sprite(id); };

  f.st.remainingCm = 1000;  // 10 m; height RoundHalfAway(-0.5 + 2) = 2
  f.pass();
  // S: 5 m -> 480 - 5/15 x 200 = 413.33; M: 10 m -> 380; E: 15 m -> 360.
  EXPECT_EQ(line(f.st.sprites.stopLineS)->y, 413);
  EXPECT_EQ(line(f.st.sprites.stopLineM)->y, 380);
  EXPECT_EQ(line(f.st.sprites.stopLineE)->y, 360);
  EXPECT_EQ(line(f.st.sprites.stopLineM)->height, 2);

  f.st.remainingCm = 300;  // S is behind the train
  f.pass();
  EXPECT_EQ(line(f.st.sprites.stopLineS)->y, -100);
  // M: 480 - 3/13 x 200 = 433.85; E: 480 - 8/18 x 200 = 391.11; height 1.85 -> 2.
  EXPECT_EQ(line(f.st.sprites.stopLineM)->y, 434);
  EXPECT_EQ(line(f.st.sprites.stopLineE)->y, 391);

  f.st.remainingCm = 1900;  // height 2 - 0.95 = 1.05 -> 1
  f.pass();
  EXPECT_EQ(line(f.st.sprites.stopLineM)->height, 1);

  for (double r : {2000.0, 2500.0}) {  // too far: every line off the picture
    f.st.remainingCm = r;
    f.pass();
    for (int id : {f.st.sprites.stopLineS, f.st.sprites.stopLineM, f.st.sprites.stopLineE}) {
      EXPECT_EQ(line(id)->y, -100) << r;
    }
  }
  f.st.remainingCm = 1000;
  f.st.route.perspectiveDepth = 0;  // no perspective given: no lines
  f.pass();
  EXPECT_EQ(line(f.st.sprites.stopLineM)->y, -100);
}

TEST(Idle, FadeOutTakesFiftyOnePasses) {
  for (bool effectsOff : {false, true}) {
    IdleFixture f;
    f.st.visualEffectsOff = effectsOff;
    f.st.fadeOutStep = 1;  // the "back" image was clicked
    int passes = 0;
    while (f.view.closes == 0 && passes < 100) {
      f.pass();
      ++passes;
    }
    EXPECT_EQ(passes, effectsOff ? 1 : 51);
    EXPECT_EQ(f.st.fadeOutStep, 0);
    if (!effectsOff) {
      EXPECT_EQ(f.view.alphas.front(), 254);
      EXPECT_EQ(f.view.alphas.back(), 4);  // 255 - 251
    }
  }
}

TEST(Idle, PanelFollowsTheCabPitch) {
  IdleFixture f;
  f.st.veh.panelImage = Lamp{"panel.png", 0, 400};
  f.st.veh.needleBCL = Meter{"bcl.png", 0, 300, 0, 0, 350, 0.1, 0, 0};
  f.st.sprites.panel = f.addSprite();
  f.st.sprites.needleBCL = f.addSprite();
  f.st.bcTrailer = 200;
  shiftPanel(f.st, f.session.scene, -3);  // before any pass the bars stand at their layout Top
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.panel)->y, 397);
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleBCL)->y, 297);
  f.pass();
  shiftPanel(f.st, f.session.scene, -3);
  EXPECT_EQ(f.session.scene.sprite(f.st.sprites.needleBCL)->y, 327);  // 350 - 20 - 3
}

}  // namespace
}  // namespace rv
