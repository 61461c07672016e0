/*
 * Drives the auxiliary windows attached to a fixture driving window through their own widgets, and
 * checks the effect on the DrivingState held by the window's session. The windows covered are the
 * overrun dialog, the move, save and load menus, the simple cab, the value display and the train
 * settings. Each of those tests builds a RunFixture and must call create() before touching the
 * run. The last tests check the placement helpers placeBeside, fitBeside and moveBeside against
 * fixed rectangles, and check that a window's place set in one AuxWindows is found in the store
 * once that AuxWindows is gone.
 */
#include "ui/aux_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "fixture_window.h"
#include "platform/qt/qt_settings_store.h"
#include "test_util.h"
#include "ui/window_placement.h"

namespace rv {
namespace {

namespace fs = std::filesystem;

// A driving window on the fixture scenario with the auxiliary windows attached.
struct RunFixture : test::FixtureWindow {
  // The auxiliary windows under test, tied to this fixture's window by the constructor below.
  AuxWindows aux;

  // The base FixtureWindow, which holds window, is built before this body runs, so attach gets a
  // live window. The destructor detaches before the members and the base are torn down.
  RunFixture() { aux.attach(&window); }
  ~RunFixture() { aux.attach(nullptr); }
  // Returned by reference, so tests write positions, speeds and handles straight into the run and
  // read back what the aux windows changed.
  DrivingState& st() { return window.session().st; }
  // Sends an unmodified key press through forwardKeyPress, the window's own key path, as the F3
  // test below does.
  void key(Qt::Key k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    window.forwardKeyPress(&e);
  }
};

// The label texts are gathered in findChildren order, so the expected list fixes their order too.
// The train is then set 900 past the first station's stop at speed 0. The retry button must put
// positionCm exactly back on the stop, set brakeHandle to -7 and hide the dialog.
TEST(OverrunDialog, SaysWhatHappenedAndItsButtonPutsTheTrainBackAtTheStation) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  QStringList lines;
  for (auto* label : f.aux.overrun()->findChildren<QLabel*>()) lines << label->text();
  EXPECT_EQ(lines,
            (QStringList{"停止位置を行き過ぎました。", "ワンマン運転のため、後退ができません。",
                         "後部運転台に移動して停止位置を修正します（約3分かかります）。"}));
  EXPECT_EQ(f.aux.overrunRetry()->text(), "停止位置修正");
  EXPECT_TRUE(f.aux.overrunRetry()->isEnabled());
  f.aux.showOverrun();
  EXPECT_TRUE(f.aux.overrun()->isVisible());
  EXPECT_EQ(f.aux.overrun()->windowTitle(), "オーバーラン");
  const double stop = f.st().route.stations[0].position;
  f.st().currentStation = 0;
  f.st().positionCm = stop + 900;
  f.st().speedKmh = 0;
  f.aux.overrunRetry()->click();
  EXPECT_EQ(f.st().positionCm, stop);
  EXPECT_EQ(f.st().brakeHandle, -7);
  EXPECT_FALSE(f.aux.overrun()->isVisible());
}

TEST(MoveMenu, ItsStationItemMovesTheRunThere) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  // The one item's objectName Sta0 ties it to station index 0. Triggering it from 50000 at 40 km/h
  // must leave the train standing at that station with clockTicks at 36000.
  const auto items = f.window.moveMenu()->actions();
  ASSERT_EQ(items.size(), 1);  // the second and last station is not offered
  EXPECT_EQ(items[0]->text(), "東駅");
  EXPECT_EQ(items[0]->objectName(), "Sta0");
  f.st().positionCm = 50000;
  f.st().speedKmh = 40;
  items[0]->trigger();
  EXPECT_EQ(f.st().positionCm, f.st().route.stations[0].position);
  EXPECT_EQ(f.st().speedKmh, 0);
  EXPECT_EQ(f.st().clockTicks, 36000);
}

TEST(SaveMenu, RoundTripThroughTheRealStoreKeepsTitlesWithCommasAndJapanese) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  f.st().route.lineName2 = "試験線,上り";
  f.st().positionCm = f.st().route.stations[0].position + 5000;
  f.st().videoFrame = 640;
  f.st().speedKmh = 45.5;
  f.st().clockTicks = 40000;
  f.window.saveToSlot(1);
  EXPECT_EQ(f.messages.back(), "運転状態を保存しました");

  // Another store on the same file reads what was written.
  QtSettingsStore again;
  EXPECT_EQ(again.readText(kOptionsKey, "Save1Title"), "試験線,上り（東駅～西駅）");
  // The title keeps the comma of lineName2 whole, while the Save1 value is itself comma separated
  // in the order the expected string fixes. The speed of 45.5 set above is stored rounded as 46.
  EXPECT_EQ(again.readText(kOptionsKey, "Save1"),
            "line_fixture.dat,0,46,640,40000," +
                std::to_string(f.st().route.stations[0].position + 5000) + ",0");

  // describeSaveSlots refreshes the captions. An empty load slot shows No Data and is disabled,
  // while the empty save slot stays enabled so it can be written.
  f.window.describeSaveSlots();
  const auto loads = f.window.loadMenu()->actions();
  const auto saves = f.window.saveSlotMenu()->actions();
  ASSERT_EQ(loads.size(), 3);
  EXPECT_EQ(loads[0]->text(), "試験線,上り（東駅～西駅）");
  EXPECT_TRUE(loads[0]->isEnabled());
  EXPECT_EQ(loads[1]->text(), "No Data");
  EXPECT_FALSE(loads[1]->isEnabled());
  EXPECT_EQ(saves[1]->text(), "No Data");
  EXPECT_TRUE(saves[1]->isEnabled());

  // Drive on, then restore.
  f.st().positionCm += 30000;
  f.st().videoFrame = 900;
  f.st().speedKmh = 60;
  f.st().clockTicks = 41000;
  // Loading after driving on must bring back every saved field. The speed returns as the stored
  // 46, not the 45.5 that was set before saving.
  loads[0]->trigger();
  EXPECT_EQ(f.st().positionCm, f.st().route.stations[0].position + 5000);
  EXPECT_EQ(f.st().videoFrame, 640);
  EXPECT_EQ(f.st().speedKmh, 46);
  EXPECT_EQ(f.st().clockTicks, 40000);
}

TEST(SimpleCab, ItsButtonsMoveTheHandlesAndItsColumnShowsThem) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  EXPECT_EQ(f.aux.simpleCab()->size(), QSize(241, 376));
  // Clicks the button with that caption, then has the session deliver its posted characters before
  // the handles are read.
  auto press = [&](const char* caption) {
    QPushButton* b = f.aux.simpleCabButton(caption);
    ASSERT_NE(b, nullptr) << caption;
    b->click();
    f.window.session().deliverPostedChars();
  };
  press("ニュートラル");
  EXPECT_EQ(f.st().brakeHandle, 0);
  EXPECT_EQ(f.st().powerHandle, 0);
  press("加速");
  press("加速");
  EXPECT_EQ(f.st().powerHandle, 2);
  // The notch boxes are read only after a tick: power notch 2 yellow, notch 3 and neutral white.
  f.window.session().runTick();
  EXPECT_TRUE(f.aux.notchBox("KP2")->styleSheet().contains("yellow"));
  EXPECT_TRUE(f.aux.notchBox("KP3")->styleSheet().contains("white"));
  EXPECT_TRUE(f.aux.notchBox("KN")->styleSheet().contains("white"));
  // Three decelerations from power 2 pass through power 1 and neutral to brake notch 1, held as
  // brakeHandle -1.
  press("減速");
  press("減速");
  press("減速");
  EXPECT_EQ(f.st().powerHandle, 0);
  EXPECT_EQ(f.st().brakeHandle, -1);
  f.window.session().runTick();
  EXPECT_TRUE(f.aux.notchBox("KB1")->styleSheet().contains("red"));
  EXPECT_TRUE(f.aux.notchBox("KB2")->styleSheet().contains("white"));
  EXPECT_FALSE(f.aux.notchBox("KB8")->isVisibleTo(f.aux.simpleCab()));
  EXPECT_FALSE(f.aux.simpleCabButton("案内放送")->isEnabled());
  // The reverser button posts the opposite direction; standing at emergency (the fixture's
  // interlock) it is taken.
  f.st().brakeHandle = -f.st().veh.brakeNotchCount;
  press("逆転器");
  EXPECT_EQ(f.st().reverser, -1);
}

TEST(ValueDisplay, F3ShowsItAndTheTickFillsItsLabelsAndSoundGrid) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  EXPECT_FALSE(f.aux.valueDisplay()->isVisible());
  f.key(Qt::Key_F3);
  EXPECT_TRUE(f.aux.valueDisplay()->isVisible());
  Mixer& mixer = f.window.session().mixer();
  const int channel = 57;
  ASSERT_TRUE(mixer.load(channel, f.dir.file("sound/a.wav")));
  mixer.setVolume(channel, -700);
  mixer.loopPlay(channel);
  f.st().speedKmh = 12.5;
  f.window.session().runTick();
  EXPECT_EQ(f.aux.valueLabel("速度")->text(), "12.5 km/h");
  // Channel 57 sits in row 57 / 10 = 5, column 57 % 10 = 7 of the sound grid. After a tick its
  // cell shows the volume -700 on cyan while the channel loops.
  QTableWidgetItem* cell = f.aux.soundGrid()->item(channel / 10, channel % 10);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(), "-700");
  EXPECT_EQ(cell->background().color(), QColor(0, 255, 255));
  // One signal column per signal of the route.
  EXPECT_EQ(f.aux.signalGrid()->columnCount(), f.st().route.signals.count());
  // Clicking the cell stops that channel.
  f.aux.soundGrid()->cellClicked(channel / 10, channel % 10);
  // A click through cellClicked with the same row and column must leave the channel's status at 0.
  EXPECT_EQ(mixer.status(channel), 0);
  f.key(Qt::Key_F3);
  EXPECT_FALSE(f.aux.valueDisplay()->isVisible());
}

TEST(TrainSettings, TheAtsChoiceSwitchesProtectionOffAndOn) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  f.window.showTrainSettings(false);
  // Clicking button 1 sets atsOn to 0 and button 0 sets it back to 1, while options.optAts stays
  // 0, so the choice changes only the run's state.
  EXPECT_TRUE(f.aux.atsGroup()->button(0)->isChecked());  // from atsOn
  f.aux.atsGroup()->button(1)->click();
  EXPECT_EQ(f.st().atsOn, 0);
  f.aux.atsGroup()->button(0)->click();
  EXPECT_EQ(f.st().atsOn, 1);
  EXPECT_EQ(f.st().options.optAts, 0);
  EXPECT_TRUE(f.aux.engineGroup()->button(1)->isChecked());
  f.aux.trainSettings()->accept();
}

// 始動 turns the starter: the engine runs after 700 ms, during which the run stands still, and
// the selector goes back to 運転.
TEST(TrainSettings, TheStarterHoldsTheRunFor700Ms) {
  RunFixture f;
  ASSERT_TRUE(f.create());
  f.window.showTrainSettings(false);
  f.st().engineState = EngineState::Stopped;
  // Pumps the event loop in 10 ms slices for the given time, so the run's timers and the starter's
  // timer fire during the test.
  auto wait = [](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  wait(300);  // the run goes
  // Taken while the run is going. Equality 200 ms after the click, then growth once the engine
  // runs, show that ticks pause only while the starter turns.
  const int32_t ticks = f.st().tickCount;
  EXPECT_GT(ticks, 0);
  f.aux.engineGroup()->button(0)->click();
  wait(200);
  EXPECT_EQ(f.st().engineState, EngineState::Stopped);
  EXPECT_EQ(f.st().tickCount, ticks);  // no tick while the starter turns
  // 1500 ms after the click lies well past the starter's 700 ms, leaving room for a slow event
  // loop.
  wait(1300);
  EXPECT_EQ(f.st().engineState, EngineState::Running);
  EXPECT_TRUE(f.aux.engineGroup()->button(1)->isChecked());
  wait(400);
  EXPECT_GT(f.st().tickCount, ticks);  // and the run goes on
  f.aux.trainSettings()->accept();
}

TEST(SimpleCab, NoLabelRunsIntoAButtonAndEveryWordFits) {
  // Built alone, with no driving window, to check the cab's layout. Each label's text fits its
  // width, lies inside the 241 x 376 cab and meets none of the 7 buttons. Each button is at least
  // its size hint wide and clears the KN and KB1 notch boxes.
  AuxWindows aux;
  QWidget* cab = aux.simpleCab();
  EXPECT_EQ(cab->size(), QSize(241, 376));
  const auto buttons = cab->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 7);
  for (const QString text : {"ブレーキ", "惰行", "（ニュートラル）", "加速"}) {
    QLabel* label = aux.simpleCabLabel(text);
    ASSERT_NE(label, nullptr) << text.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width()) << text.toStdString();
    EXPECT_TRUE(cab->rect().contains(label->geometry())) << text.toStdString();
    for (QPushButton* b : buttons) {
      EXPECT_FALSE(label->geometry().intersects(b->geometry()))
          << text.toStdString() << " runs into " << b->text().toStdString();
    }
  }
  for (QPushButton* b : buttons) {
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    EXPECT_TRUE(cab->rect().contains(b->geometry())) << b->text().toStdString();
    for (const auto& [name, box] :
         std::map<QString, QWidget*>{{"KN", aux.notchBox("KN")}, {"KB1", aux.notchBox("KB1")}}) {
      EXPECT_FALSE(box->geometry().intersects(b->geometry())) << name.toStdString();
    }
  }
}

TEST(WindowPlacement, ASmallWindowGoesBesideTheMainWindowNeverOverIt) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize cab(241, 376);
  struct Case {
    const char* what;
    QRect main;
    QList<QRect> taken;
    QPoint at;
  };
  // A 241 x 376 window on a 1600 x 1000 screen keeps a gap of 8. Right of a main window 840 wide
  // it lands at 840 + 8 = 848, and below a taken rect 300 high at 308. Left of a main window at
  // 1000 it lands at 1000 - 8 - 241 = 751. Filling the screen sends it to the corner at 1600 - 241
  // = 1359 and 1000 - 376 = 624.
  const Case cases[] = {
      {"to the right", QRect(0, 0, 840, 620), {}, QPoint(848, 0)},
      {"below another window on the right",
       QRect(0, 0, 840, 620),
       {QRect(848, 0, 500, 300)},
       QPoint(848, 308)},
      {"to the left when the right is full", QRect(1000, 100, 600, 600), {}, QPoint(751, 100)},
      {"below when neither side has room", QRect(100, 0, 1400, 500), {}, QPoint(100, 508)},
      {"over it only when it fills the screen", QRect(0, 0, 1600, 1000), {}, QPoint(1359, 624)},
  };
  for (const Case& c : cases) {
    const QPoint at = placeBeside(cab, c.main, c.taken, screen);
    EXPECT_EQ(at, c.at) << c.what;
    EXPECT_TRUE(screen.contains(QRect(at, cab))) << c.what;
  }
}

TEST(WindowPlacement, TheReportTakesTheSideThatShowsMostOfIt) {
  const QRect screen(0, 0, 1600, 1000);
  struct Case {
    const char* what;
    QRect main;
    QSize wanted;
    QRect place;
  };
  // In the centred case the right side leaves 1600 - 1258 = 342 columns, so 342 x 300 = 102600
  // pixels show. Below starts at 800 + 8 = 808 and leaves 192 rows, so 600 x 192 = 115200 show,
  // and below wins. The overlap check is skipped when the main window is the whole screen.
  const Case cases[] = {
      {"whole on the right", QRect(0, 0, 900, 600), QSize(600, 300), QRect(908, 0, 600, 300)},
      {"the title window centred: below, as wide as its lines", QRect(350, 200, 900, 600),
       QSize(600, 300), QRect(350, 808, 600, 192)},
      {"no side with room: the bottom right corner", QRect(0, 0, 1600, 1000), QSize(600, 300),
       QRect(1000, 700, 600, 300)},
  };
  for (const Case& c : cases) {
    const QRect place = fitBeside(c.wanted, c.main, screen);
    EXPECT_EQ(place, c.place) << c.what;
    if (c.main != screen) {
      EXPECT_FALSE(place.intersects(c.main)) << c.what;
    }
  }
}

TEST(WindowPlacement, AWindowOpensBesideItsMainWindowUnlessTheUserPutItElsewhere) {
  // Real top-level widgets, so frame geometry and the screen's available area come from the
  // platform.
  QWidget main;
  main.setGeometry(0, 0, 200, 150);
  main.show();
  QWidget aux(nullptr, Qt::Window);
  aux.resize(100, 80);
  moveBeside(&aux, &main, {});
  EXPECT_FALSE(aux.frameGeometry().intersects(main.frameGeometry()));
  EXPECT_TRUE(main.screen()->availableGeometry().contains(aux.frameGeometry()));
  // A place of its own beside the main window is kept; one over the main window is not.
  aux.move(main.frameGeometry().right() + 40, 10);
  const QPoint own = aux.pos();
  moveBeside(&aux, &main, {});
  EXPECT_EQ(aux.pos(), own);
  aux.move(20, 20);
  moveBeside(&aux, &main, {});
  EXPECT_FALSE(aux.frameGeometry().intersects(main.frameGeometry()));
}

TEST(AuxWindows, TheirPlacesAreKeptBetweenRuns) {
  test::TempDir dir;
  QtSettingsStore store(dir.file("places.ini"));
  {
    AuxWindows aux(&store);
    aux.simpleCab()->move(40, 50);
  }
  AuxWindows again(&store);
  EXPECT_EQ(store.readInt("Software/Railvane/windows", "SimpleCabLeft"), 40);
  EXPECT_EQ(store.readInt("Software/Railvane/windows", "SimpleCabTop"), 50);
}

}  // namespace
}  // namespace rv
