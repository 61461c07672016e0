#include "ui/driving_window.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QMenuBar>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "test_util.h"
#include "view/qt_cab_view.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// The per-user store of these windows lives in the test's own folder.
struct ConfigHome {
  explicit ConfigHome(const std::string& dir) {
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
};

// A driving window on a copy of the fixture scenario (a 640 x 360 view; the timetable picture,
// 20 x 40, placed at 640 by the settings file).
struct DrivingFixture {
  test::TempDir dir;
  ConfigHome home{dir.path()};
  std::vector<std::string> messages;
  DrivingWindow window{nullptr, nullptr};

  DrivingFixture() {
    fs::copy(RV_FIXTURES_DIR "/scenario", dir.path(), fs::copy_options::recursive);
    window.uiPort().onMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  void edit(const std::string& file, const std::string& from, const std::string& to) {
    ASSERT_TRUE(test::replaceInFile(dir.file(file), from, to)) << file << ": " << from;
  }
  bool create() {
    ScenarioChoice c;
    c.programFolder = dir.path() + "/";
    c.vehicleFolder = dir.path() + "/";
    c.vehicleFileName = "train_fixture.dat";
    c.routeFileName = "line_fixture.dat";
    return window.create(c);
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
  f.window.session().start1Click();  // paused: "運転再開(&S)"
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
  s.Timer1Timer();  // 00:20:00: the hands are set
  s.AppIdle(1000.0);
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

}  // namespace
}  // namespace rv
