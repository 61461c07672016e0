/*
 * Drives TitleWindow through its states: startRun reading railvane.dat from the current folder,
 * the opening movie, the title picture, the route menu, the choice of train, and a whole run that
 * ends in a report window. QtEnvironment makes the one QApplication for the test program and
 * points the per-user data folder at a temporary one. TitleFixture makes a program folder, changes
 * into it and collects messages instead of showing boxes. The current folder belongs to the whole
 * process, so each fixture changes back when destroyed. Movies are made on the spot with ffmpeg.
 */
#include "ui/title_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/mixer.h"
#include "platform/threaded_video.h"
#include "state/scenario_choice.h"
#include "test_util.h"
#include "ui/driving_window.h"
#include "ui/run_report_window.h"

namespace rv {
namespace {

// One application for the whole test program.
class QtEnvironment : public ::testing::Environment {
 public:
  // Set before the application exists, so any history a run writes goes to data_, which lives as
  // long as the environment.
  void SetUp() override {
    // Runs that end add to the history of drives: never the user's own.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    // QApplication keeps references to argc and argv, so they are static and outlive SetUp.
    static int argc = 1;
    static char name[] = "rv_ui_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
  test::TempDir data_;
};
// Registered during static initialisation, so gtest runs SetUp before the first test; gtest owns
// the environment from here on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A program folder with a settings file and nothing else: no opening movie, no routes.
struct TitleFixture {
  test::TempDir dir;
  // As a member initialiser this is read before the constructor body changes folder, so the
  // destructor can go back to it.
  std::filesystem::path before = std::filesystem::current_path();
  std::vector<std::string> messages;
  TitleWindow title;

  // withSettings false leaves the folder empty, and startRun refuses such a folder.
  explicit TitleFixture(bool withSettings = true) {
    if (withSettings) test::writeSjisLines(dir.file("railvane.dat"), {"[Disp]", "30,1"});
    std::filesystem::current_path(dir.path());
    title.showMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  ~TitleFixture() { std::filesystem::current_path(before); }
};

TEST(TitleWindow, WithoutSettingsTheProgramEnds) {
  TitleFixture f(false);
  EXPECT_FALSE(f.title.startRun());
  // Without railvane.dat, startRun fails with exactly this one message.
  EXPECT_EQ(f.messages, std::vector<std::string>{"実行ファイルが正しい場所に配置されていません"});
}

TEST(TitleWindow, StatesFromOpeningToTheRouteMenu) {
  TitleFixture f;
  ASSERT_TRUE(f.title.startRun());
  f.title.show();
  // State 0 until the first tick; a tick with no movie goes to state 2, and a click on the picture
  // goes to state 3, the route menu.
  EXPECT_EQ(f.title.titleState(), 0);
  // Without an opening movie the first tick shows the title picture.
  f.title.animateTitle();
  EXPECT_EQ(f.title.titleState(), 2);
  EXPECT_TRUE(f.title.startPromptShown());
  f.title.clickTitlePicture();
  EXPECT_EQ(f.title.titleState(), 3);
  EXPECT_FALSE(f.title.startPromptShown());
  // The route buttons are revealed one per tick.
  std::vector<int> shownAt(5, -1);
  // Twelve ticks after the click. shownAt keeps the first tick at which each of the five buttons
  // is seen: ticks 3 to 7, one per tick.
  for (int tick = 1; tick <= 12; ++tick) {
    f.title.animateTitle();
    for (int k = 0; k < 5; ++k) {
      if (shownAt[k] < 0 && f.title.lineShown(k)) shownAt[k] = tick;
    }
  }
  EXPECT_EQ(shownAt, (std::vector<int>{3, 4, 5, 6, 7}));
  f.title.clickTitlePicture();  // nothing in the menu state
  EXPECT_EQ(f.title.titleState(), 3);
}

TEST(TitleWindow, RouteChoiceOffersTheSecondTrainAndReportsMissingFiles) {
  TitleFixture f;
  ASSERT_TRUE(f.title.startRun());
  // Route 3 is line_lumen_down1.dat, and for it only train 1 is offered.
  f.title.chooseRoute(3);
  EXPECT_EQ(f.title.routeFileName(), "line_lumen_down1.dat");
  EXPECT_FALSE(f.title.trainShown(0));
  EXPECT_TRUE(f.title.trainShown(1));
  // The route file is not there.
  f.title.Trainclick(nullptr);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "選択されたシナリオline_lumen_down1.datは未実装です");
  // With the route there, the missing train is named.
  test::writeSjisLines(f.dir.file("line_lumen_down1.dat"), {"[LineName]", "x"});
  // openDialog returns the path picked in the file dialog; only its file name appears in the
  // message.
  f.title.openDialog = [] { return std::string("/nowhere/my_train.dat"); };
  f.title.chooseOtherTrain(nullptr);
  ASSERT_EQ(f.messages.size(), 2u);
  EXPECT_EQ(f.messages[1], "選択された列車my_train.datは未実装です");
  EXPECT_EQ(f.title.drivingWindow(), nullptr);  // no run started
}

TEST(TitleWindow, RightPressBeforeAnyRouteNamesNoScenario) {
  TitleFixture f;
  ASSERT_TRUE(f.title.startRun());
  // With no route chosen yet, the message names no file.
  f.title.openDialog = [] { return std::string("/nowhere/t.dat"); };
  f.title.chooseOtherTrain(nullptr);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "選択されたシナリオは未実装です");
}

TEST(TitleWindow, ARightPressOnARouteDrivesThatRoute) {
  TitleFixture f;
  ASSERT_TRUE(f.title.startRun());
  f.title.chooseRoute(0);
  f.title.openDialog = [] { return std::string("/nowhere/t.dat"); };
  // The right press on line button 2 chooses that route in place of route 0, giving
  // line_Lumen_up3.dat.
  f.title.chooseOtherTrain(f.title.lineButton(2));
  EXPECT_EQ(f.title.routeFileName(), "line_Lumen_up3.dat");
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "選択されたシナリオline_Lumen_up3.datは未実装です");
  // Cancelling the dialog changes nothing.
  f.title.openDialog = [] { return std::string(); };
  f.title.chooseOtherTrain(f.title.lineButton(4));
  EXPECT_EQ(f.title.routeFileName(), "line_Lumen_up3.dat");
  EXPECT_EQ(f.messages.size(), 1u);
}

TEST(TitleWindow, ChoosingARouteStartsDecodingTheFrameItsRunStartsAt) {
  TitleFixture f;
  // Rewrites the settings with a [Path] section that points at the movie folder.
  test::writeSjisLines(f.dir.file("railvane.dat"),
                       {"[Disp]", "30,1", "0", "640", "360", "0", "[Path]", "movie\\"});
  // The first route's video: a key frame every 100 frames, the run starting 60 frames after one.
  std::filesystem::create_directories(f.dir.file("movie"));
  // 200 frames at 30 per second, coded with libx264 with a key frame every 100 frames and no
  // B-frames, so frame 160 lies 60 frames past the key frame at 100.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                         "testsrc=size=64x36:rate=30 -frames:v 200 -c:v libx264 -g 100 -bf 0 '" +
                         f.dir.file("movie/line1.avi") + "'")
                            .c_str()),
            0);
  // Route 0 starts at frame 160 of line1, while route 1 names a video that does not exist.
  test::writeSjisLines(f.dir.file("line_Lumen_up1.dat"),
                       {"[StartPos]", "160", "[DataName]", "line1"});
  test::writeSjisLines(f.dir.file("line_Lumen_up2.dat"),
                       {"[StartPos]", "10", "[DataName]", "missing"});
  ASSERT_TRUE(f.title.startRun());
  f.title.chooseRoute(0);
  // The video decoding for the chosen route, owned by the title window.
  ThreadedVideoSource* video = f.title.preparedVideo();
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->isOpen());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Decoding runs on another thread, so the test polls every 2 ms for up to 10 seconds until frame
  // 160 alone is ready.
  while (video->readyFrames() != std::vector<int>{160} && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(video->readyFrames(), std::vector<int>{160});
  // The same route again keeps it; a route whose video is missing has none.
  f.title.chooseRoute(0);
  // Choosing the same route again keeps the same video object.
  EXPECT_EQ(f.title.preparedVideo(), video);
  f.title.chooseRoute(1);
  EXPECT_EQ(f.title.preparedVideo(), nullptr);
  EXPECT_TRUE(f.messages.empty());  // the run, not the choice, reports a missing video
}

// Writes an opening movie with the ffmpeg program: `seconds` of a test picture at 10 frames per
// second and, when `tone` is given, a sine of that many hertz at 22 050 samples per second.
bool writeMovie(const std::string& path, double seconds, int tone) {
  // The movie lives under move/, so its folders are created first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string d = std::to_string(seconds);
  std::string cmd =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x36:rate=10:duration=" + d;
  // A tone of 0 or less gives a movie with pictures only; with a tone, both inputs last the same
  // `seconds`.
  if (tone > 0) {
    cmd += " -f lavfi -i sine=frequency=" + std::to_string(tone) +
           ":sample_rate=22050:duration=" + d + " -c:a pcm_s16le";
  }
  cmd += " -c:v mjpeg '" + path + "'";
  return std::system(cmd.c_str()) == 0;
}

TEST(TitleWindow, TheOpeningMoviePlaysItsSoundAndTheSkipLeavesItPlaying) {
  TitleFixture f;
  ASSERT_TRUE(writeMovie(f.dir.file("move/opening.avi"), 1, 440));
  ASSERT_TRUE(f.title.startRun());
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.title.titleState(), 0);
  // Once the movie with a tone starts, status(1) must be kPlaying.
  EXPECT_EQ(f.title.sounds().status(1), Mixer::kPlaying);
  f.title.clickTitlePicture();  // skipping the picture leaves the sound playing
  EXPECT_EQ(f.title.titleState(), 2);
  EXPECT_EQ(f.title.sounds().status(1), Mixer::kPlaying);
}

TEST(TitleWindow, OneClickOnTheMovieShowsTheTitlePicture) {
  TitleFixture f;
  ASSERT_TRUE(writeMovie(f.dir.file("move/opening.avi"), 1, 0));
  ASSERT_TRUE(f.title.startRun());
  f.title.show();
  const QPointF at(100, 100);
  // A press and then a release, sent straight to the movie surface, make one whole click.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, f.title.movieSurface()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(f.title.movieSurface(), &click);
  }
  EXPECT_EQ(f.title.titleState(), 2);  // not on to the route menu as well
  EXPECT_TRUE(f.title.startPromptShown());
}

TEST(TitleWindow, TheMoviesLastPictureSaysToClick) {
  TitleFixture f;
  ASSERT_TRUE(writeMovie(f.dir.file("move/opening.avi"), 0.5, 0));
  ASSERT_TRUE(f.title.startRun());
  f.title.show();
  EXPECT_FALSE(f.title.movieHintShown()) << "not while the movie plays";
  QElapsedTimer t;
  t.start();
  // Events are processed in 10 ms slices for up to 3 s, which lets the half-second movie reach its
  // last picture.
  while (t.elapsed() < 3000 && !f.title.movieHintShown()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_TRUE(f.title.movieHintShown());
  EXPECT_EQ(f.title.titleState(), 0) << "the last picture stays until the click";
  f.title.clickTitlePicture();
  EXPECT_FALSE(f.title.movieHintShown());
}

TEST(TitleWindow, AfterARunItsReportOpensInAWindowOfItsOwn) {
  test::TempDir dir;
  const auto before = std::filesystem::current_path();
  std::filesystem::copy(RV_FIXTURES_DIR "/scenario", dir.path(),
                        std::filesystem::copy_options::recursive);
  // Copies the fixture route and train under the names the title menu uses: kTitleRouteFiles[0]
  // and train_E233.dat.
  std::filesystem::copy_file(dir.file("line_fixture.dat"), dir.file(kTitleRouteFiles[0]));
  std::filesystem::copy_file(dir.file("train_fixture.dat"), dir.file("train_E233.dat"));
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  // QtEnvironment has set XDG_DATA_HOME, so getenv has a value to keep and restore afterwards.
  const std::string dataBefore = std::getenv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  std::filesystem::current_path(dir.path());
  {
    TitleWindow title;
    title.showMessage = [](const std::string&) {};
    ASSERT_TRUE(title.startRun());
    title.show();
    // One tick shows the title picture, the click opens the route menu, and route 0 is chosen.
    title.animateTitle();
    title.clickTitlePicture();
    title.chooseRoute(0);
    // The run: its messages are answered; once it runs, it has stopped at 西駅 and ends.
    QTimer driver;
    bool boxSeen = false;
    // Trainclick runs the drive inside its own event loop, so this timer does the user's part
    // every 20 ms. It first accepts any visible message box. Once the driving window shows, it
    // adds a terminus stop to the report and closes the window. boxSeen is set only at that close.
    QObject::connect(&driver, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          box->accept();
          return;
        }
      }
      DrivingWindow* run = title.drivingWindow();
      if (!run || !run->isVisible()) return;
      StationStopRecord stop;
      stop.station = 1;
      stop.name = "西駅";
      stop.terminus = true;
      // This stop is the one the report text must name later.
      run->session().st.report.stops.push_back(stop);
      run->close();
      driver.stop();
      boxSeen = true;
    });
    driver.start(20);
    // Returns only after the run window is closed, which is why boxSeen can be checked right
    // after.
    title.Trainclick(title.trainButton(1));
    ASSERT_TRUE(boxSeen) << "the run did not start";
    RunReportWindow* report = title.reportWindow();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isWindow());
    // Not modal, so the title window stays usable while the report is open.
    EXPECT_FALSE(report->isModal()) << "the next run can be chosen while it is open";
    EXPECT_EQ(report->windowTitle(), "運転の記録");
    EXPECT_EQ(report->textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(report->textView()->toPlainText().contains("西駅: 停止位置 +0.00 m"));
    // The chart above the lines, and the drive in the history of the per-user data folder.
    EXPECT_TRUE(report->chartView()->isVisible());
    EXPECT_TRUE(report->chartView()->chart().drive);
    EXPECT_TRUE(report->historyTable()->isVisible());
    // The dash in the last-drive column of row 0 shows there was no earlier drive.
    EXPECT_EQ(report->historyTable()->item(0, 1)->text(), "—") << "the first drive";
    const auto history = readFileBytes(dir.file("data/Railvane/history.txt"));
    ASSERT_TRUE(history);
    // history.txt in the per-user data folder holds tab-separated fields, among them the route,
    // the train and 1.
    EXPECT_NE(history->find("\tline_Lumen_up1.dat\ttrain_E233.dat\t1\t"), std::string::npos)
        << *history;
    // Every box the run opened must have been answered by now.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible()) << "a message box is open";
    }
  }
  // Puts back the data folder and the current folder for later tests.
  setenv("XDG_DATA_HOME", dataBefore.c_str(), 1);
  std::filesystem::current_path(before);
}

TEST(TitleWindow, AMovieThatCannotBeOpenedIsSkippedAtOnce) {
  TitleFixture f;
  // 4000 bytes of 'x' are not a movie.
  test::writeBytes(f.dir.file("move/opening.avi"), std::string(4000, 'x'));
  ASSERT_TRUE(f.title.startRun());
  EXPECT_EQ(f.messages, std::vector<std::string>{"オープニングムービーを開けません"});
  // status(1) is 0 here, not kPlaying, because no movie sound started.
  EXPECT_EQ(f.title.titleState(), 2);  // the title picture, without waiting for a tick
  EXPECT_EQ(f.title.sounds().status(1), 0);
}

TEST(TitleWindow, TheMovieMessageDoesNotHoldTheProgram) {
  TitleFixture f;
  f.title.showMessage = nullptr;  // the real message box
  test::writeBytes(f.dir.file("move/opening.avi"), std::string(4000, 'x'));
  // Were the box modal, this would close it from inside its own event loop.
  bool closedWhileWaiting = false;
  // singleShot(0) fires at the next event processing. If startRun waited in the box's own loop,
  // the box would be closed there and the flag set.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        closedWhileWaiting = true;
        box->close();
      }
    }
  });
  ASSERT_TRUE(f.title.startRun());
  EXPECT_FALSE(closedWhileWaiting);
  QMessageBox* shown = nullptr;
  // After startRun returns, the box must still be open for the search to find it.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown = box;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text().toStdString(), "オープニングムービーを開けません");
  // Closing it and letting events run leaves no box behind for later tests.
  shown->close();
  QApplication::processEvents();
}

TEST(TitleWindow, WithoutASoundDeviceTheStatusLineSaysSoOnce) {
  TitleFixture f;
  SdlAudioOutput none;  // never opened: no device
  // The title window uses this output until it is reset; it is reset to nullptr at the end because
  // `none` is destroyed before the fixture.
  f.title.setAudio(&none);
  ASSERT_TRUE(f.title.startRun());
  f.title.show();
  f.title.animateTitle();  // no movie: the title picture
  ASSERT_EQ(f.title.titleState(), 2);
  // Without a device the status line appears once the title picture is shown, and it stays in the
  // route menu.
  EXPECT_TRUE(f.title.statusShown());
  EXPECT_EQ(f.title.statusText(), "音を出す装置を開けませんでした。音なしで動作します");
  f.title.clickTitlePicture();  // the route menu keeps the line
  EXPECT_TRUE(f.title.statusShown());
  f.title.setAudio(nullptr);
}

TEST(TitleWindow, BackShowsTheTitlePictureAndQuitAsksFirst) {
  TitleFixture f;
  ASSERT_TRUE(f.title.startRun());
  f.title.show();
  f.title.animateTitle();
  f.title.clickTitlePicture();
  // Twelve ticks are enough to reveal every route button, which earlier appear at ticks 3 to 7.
  for (int i = 0; i < 12; ++i) f.title.animateTitle();
  // Back returns to state 2, hides the route buttons and brings the start prompt back.
  f.title.backclick();
  EXPECT_EQ(f.title.titleState(), 2);
  EXPECT_FALSE(f.title.lineShown(0));
  EXPECT_TRUE(f.title.startPromptShown());
  std::vector<std::string> asked;
  // The question is recorded, and the answer false stands for Cancel.
  f.title.confirm = [&](const std::string& q) {
    asked.push_back(q);
    return false;  // Cancel keeps the program running
  };
  f.title.quit();
  // quit asks exactly once, and after the refusal the window is still shown.
  EXPECT_EQ(asked, std::vector<std::string>{"終了しますか？"});
  EXPECT_TRUE(f.title.isVisible());
}

}  // namespace
}  // namespace rv
