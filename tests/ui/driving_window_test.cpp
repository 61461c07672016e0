#include "ui/driving_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "fixture_window.h"
#include "platform/qt/qt_settings_store.h"
#include "test_util.h"
#include "view/qt_cab_view.h"
#include "view/video_frames.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// A driving window on a copy of the fixture scenario (a 640 x 360 view; the timetable picture,
// 20 x 40, placed at 640 by the settings file).
struct DrivingFixture : test::FixtureWindow {
  void edit(const std::string& file, const std::string& from, const std::string& to) {
    ASSERT_TRUE(test::replaceInFile(dir.file(file), from, to)) << file << ": " << from;
  }
  QWidget* area() { return window.centralWidget(); }
};

TEST(DrivingWindow, EveryLabelAndTheTimetablePictureLieInsideTheWindow) {
  DrivingFixture f;
  ASSERT_TRUE(f.create());
  const QRect inside = f.area()->rect();
  std::vector<std::pair<int, QRect>> labels;
  for (int i = 0; i < 16; ++i) {
    if (i == 5) continue;
    QLabel* label = f.window.uiPort().labels[i];
    ASSERT_NE(label, nullptr) << i;
    labels.push_back({i, label->geometry()});
    EXPECT_TRUE(inside.contains(label->geometry())) << "Label" << i;
    EXPECT_GE(label->geometry().top(), 360) << "Label" << i << " lies below the cab view";
  }
  for (size_t a = 0; a < labels.size(); ++a) {
    for (size_t b = a + 1; b < labels.size(); ++b) {
      EXPECT_FALSE(labels[a].second.intersects(labels[b].second))
          << "Label" << labels[a].first << " and Label" << labels[b].first;
    }
  }
  // The timetable picture at the settings' left edge (640), top 0, beside the view.
  const QLabel* staff = nullptr;
  for (QLabel* l : f.area()->findChildren<QLabel*>()) {
    if (!l->pixmap().isNull() && l->pixmap().size() == QSize(20, 40)) staff = l;
  }
  ASSERT_NE(staff, nullptr);
  EXPECT_TRUE(staff->isVisibleTo(&f.window));
  EXPECT_EQ(staff->geometry(), QRect(640, 0, 20, 40));
  EXPECT_TRUE(inside.contains(staff->geometry()));
}

TEST(DrivingWindow, WithoutATimetableTheWindowIsAsWideAsItsLabels) {
  DrivingFixture f;
  f.edit("line_fixture.dat", "[Staf]\r\nimage\\staff.png", "[Staf]\r\n");
  ASSERT_TRUE(f.create());
  EXPECT_EQ(f.area()->width(), 640);
  for (int i = 0; i < 16; ++i) {
    if (QLabel* label = f.window.uiPort().labels[i]) {
      EXPECT_TRUE(f.area()->rect().contains(label->geometry())) << "Label" << i;
    }
  }
}

// Every label inside the area and below the view, none over another.
void expectLabelsLaidOut(DrivingWindow& window, const QRect& cab) {
  const QRect inside = window.centralWidget()->rect();
  std::vector<QRect> rects;
  for (int i = 0; i < 16; ++i) {
    QLabel* label = window.uiPort().labels[i];
    if (!label) continue;
    EXPECT_TRUE(inside.contains(label->geometry())) << "Label" << i;
    EXPECT_GE(label->geometry().top(), cab.bottom()) << "Label" << i;
    for (const QRect& r : rects) EXPECT_FALSE(r.intersects(label->geometry())) << "Label" << i;
    rects.push_back(label->geometry());
  }
}

TEST(DrivingWindow, AnyLargerWindowShowsTheWholeLayoutScaledWithItsShape) {
  DrivingFixture f;
  ASSERT_TRUE(f.create());
  f.window.show();
  const QSize base = f.area()->size();  // 660 x 464: the view, the labels, the timetable
  EXPECT_EQ(f.window.viewScale(), 1.0);
  EXPECT_EQ(f.window.cabGeometry(), QRect(0, 0, 640, 360));
  EXPECT_EQ(f.area()->minimumSize(), base);
  struct Case {
    QSize area;
    double scale;
  } cases[] = {
      {base * 2, 2.0},                                // twice the size
      {QSize(base.width() * 3, base.height()), 1.0},  // wide: bars left and right
      {QSize(base.width() * 3, base.height() * 2), 2.0},
      {QSize(base.width() * 3 / 2, base.height() * 4), 1.5},  // tall: bars above and below
  };
  const int menu = f.window.height() - base.height();
  for (const Case& c : cases) {
    f.window.resize(c.area + QSize(0, menu));
    QCoreApplication::processEvents();
    ASSERT_EQ(f.area()->size(), c.area);
    EXPECT_DOUBLE_EQ(f.window.viewScale(), c.scale) << c.area.width() << "x" << c.area.height();
    const QRect cab = f.window.cabGeometry();
    EXPECT_EQ(cab.size(), QSize(640, 360) * c.scale);
    // Centred: the bars on either side are alike.
    const int layoutWidth = static_cast<int>(std::lround(base.width() * c.scale));
    const int layoutHeight = static_cast<int>(std::lround(base.height() * c.scale));
    EXPECT_NEAR(cab.left(), (c.area.width() - layoutWidth) / 2, 1);
    EXPECT_NEAR(cab.top(), (c.area.height() - layoutHeight) / 2, 1);
    expectLabelsLaidOut(f.window, cab);
    // The composed view has the size it is shown at: no scaling when it is painted.
    EXPECT_EQ(f.window.view()->composedSize(), cab.size());
    // The label font grows with the layout.
    const QLabel* label = f.window.uiPort().labels[0];
    EXPECT_NEAR(QFontInfo(label->font()).pixelSize(),
                QFontInfo(f.window.font()).pixelSize() * c.scale, 2 * c.scale);
  }
}

TEST(DrivingWindow, FullScreenIsRememberedAndEscapeStaysADrivingKey) {
  DrivingFixture f;
  ASSERT_TRUE(f.create());
  QAction* full = nullptr;
  for (QAction* a : f.window.actions()) {
    if (a->shortcut() == QKeySequence(Qt::Key_F11)) full = a;
  }
  ASSERT_NE(full, nullptr) << "no F11 action";
  QtSettingsStore store(f.dir.path() + "/config/Railvane/railvane.ini");
  full->trigger();
  EXPECT_TRUE(full->isChecked());
  EXPECT_EQ(store.readInt(kWindowKey, "FullScreen"), 1);
  // Escape switches the signal suppression, as it does in a window; full screen stays.
  const int before = f.window.session().st.signalSuppress;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  f.window.forwardKeyPress(&esc);
  EXPECT_NE(f.window.session().st.signalSuppress, before);
  EXPECT_TRUE(full->isChecked());
  // The next window of this user starts full screen.
  {
    DrivingWindow second{nullptr, nullptr};
    second.uiPort().onMessage = [](const std::string&) {};
    ScenarioChoice c;
    c.programFolder = f.dir.path() + "/";
    c.vehicleFolder = f.dir.path() + "/";
    c.vehicleFileName = "train_fixture.dat";
    c.routeFileName = "line_fixture.dat";
    ASSERT_TRUE(second.create(c));
    QCoreApplication::processEvents();
    bool checked = false;
    for (QAction* a : second.actions()) {
      if (a->shortcut() == QKeySequence(Qt::Key_F11)) checked = a->isChecked();
    }
    EXPECT_TRUE(checked);
  }
  full->trigger();
  EXPECT_FALSE(full->isChecked());
  EXPECT_EQ(store.readInt(kWindowKey, "FullScreen"), 0);
  // A stored size is taken when it is at least the layout's size.
  EXPECT_GE(store.readInt(kWindowKey, "Width").value_or(0), f.area()->minimumWidth());
}

TEST(DrivingWindow, NoTwoMenusAnswerTheSameAltKey) {
  DrivingFixture f;
  ASSERT_TRUE(f.create());  // the run has started: the first menu reads "一時停止(&S)"
  std::set<int> keys;
  for (QAction* a : f.window.menuBar()->actions()) {
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    if (key.isEmpty()) continue;
    EXPECT_TRUE(keys.insert(key[0].toCombined()).second) << a->text().toStdString();
  }
  EXPECT_EQ(f.window.menuBar()->actions().front()->text().toStdString(), "一時停止(&S)");
  f.window.session().togglePause();  // paused: "運転再開(&S)"
  keys.clear();
  for (QAction* a : f.window.menuBar()->actions()) {
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    if (!key.isEmpty()) {
      EXPECT_TRUE(keys.insert(key[0].toCombined()).second) << a->text().toStdString();
    }
  }
}

TEST(DrivingWindow, TheClockHandsAreDrawnOverThePanel) {
  DrivingFixture f;
  // The fixture panel (64 x 36 at (0, 300)) under a clock whose centre is at (32, 320).
  f.edit("train_fixture.dat", "[Clock]\r\n10\r\n10", "[Clock]\r\n32\r\n320");
  ASSERT_TRUE(f.create());
  auto& s = f.window.session();
  s.runTick();  // 00:20:00: the hands are set
  s.runIdlePass(1000.0);
  // The same scene composed with and without the clock.
  CabView* view = s.cabView();
  ASSERT_TRUE(view);
  view->compose(s.scene);
  view->present();
  const QImage withClock = f.window.view()->presented().copy();
  s.scene.setVisible(s.st.sprites.clock, false);
  view->compose(s.scene);
  view->present();
  const QImage without = f.window.view()->presented();
  // What the clock adds to its 50 x 50 place: black hands, the face colour letting the panel
  // through. The panel moves with the cab pitch, and the clock with it.
  const Sprite* clock = s.scene.sprite(s.st.sprites.clock);
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->x, 7);
  EXPECT_EQ(clock->y, 295 + s.st.panelShiftY);
  const QRect face(7, static_cast<int>(clock->y), 50, 50);
  int hands = 0;
  for (int y = face.top(); y <= face.bottom(); ++y) {
    for (int x = face.left(); x <= face.right(); ++x) {
      if (withClock.pixel(x, y) == without.pixel(x, y)) continue;
      ++hands;
      EXPECT_EQ(withClock.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
    }
  }
  EXPECT_GT(hands, 15);  // a second hand of 20 pixels and the others, half over white
}

TEST(DrivingWindow, ARouteVideoPreparedBeforeTheRunShowsItsStartAtTheFirstPass) {
  test::TempDir dir;
  test::ConfigHome home{dir.path()};
  fs::copy(RV_FIXTURES_DIR "/scenario", dir.path(), fs::copy_options::recursive);
  ASSERT_TRUE(
      test::replaceInFile(dir.file("line_fixture.dat"), "[StartPos]\r\n0", "[StartPos]\r\n160"));
  // The route video: a key frame every 100 frames, the run starting 60 frames after one.
  fs::create_directories(dir.file("movie"));
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                         "testsrc=size=64x36:rate=30 -frames:v 200 -c:v libx264 -g 100 -bf 0 '" +
                         dir.file("movie/fixture.avi") + "'")
                            .c_str()),
            0);
  ScenarioChoice choice;
  choice.programFolder = dir.path() + "/";
  choice.vehicleFolder = dir.path() + "/";
  choice.vehicleFileName = "train_fixture.dat";
  choice.routeFileName = "line_fixture.dat";
  // What the title window does when the route is chosen.
  const std::optional<PlannedVideo> planned = plannedRouteVideo(choice);
  ASSERT_TRUE(planned);
  EXPECT_EQ(planned->frame, 160);
  std::unique_ptr<ThreadedVideoSource> video = makeRouteVideoSource(DecoderChoice::Software);
  ThreadedVideoSource* prepared = video.get();
  ASSERT_EQ(video->open(planned->path), VideoOpenResult::Ok);
  video->expectFrames({planned->frame});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (video->readyFrames() != std::vector<int>{160} && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(video->readyFrames(), std::vector<int>{160});

  DrivingWindow window(nullptr, nullptr, DecoderChoice::Software, nullptr, std::move(video));
  std::vector<std::string> messages;
  window.uiPort().onMessage = [&](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(window.create(choice));
  EXPECT_TRUE(messages.empty());
  // The run took the prepared video over, with its decoded start.
  auto& s = window.session();
  EXPECT_EQ(&s.video(), prepared);
  EXPECT_EQ(s.st.videoFrame, 160);
  s.runTick();
  s.runIdlePass(1000.0);
  EXPECT_EQ(s.frameBitmap.number, 160);
}

}  // namespace
}  // namespace rv
