// The driving window: the cab view, the sixteen text labels and the menus of one run. It owns
// the driving session and its ports and forwards the window's events to the session's handlers.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/memory/memory_mixer.h"
#include "platform/mixer_kernel.h"
#include "platform/qt/qt_picture_loader.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/random.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_controller.h"
#include "platform/threaded_video.h"
#include "platform/video.h"
#include "platform/wave_writer.h"
#include "run/drive_recording.h"
#include "run/drive_replay.h"
#include "run/recorded_ports.h"
#include "run/session.h"
#include "run/startup.h"
#include "ui/qt_ui_port.h"
#include "ui/timing.h"

namespace rv {

class QtCabView;
class CabWidget;

// The route video source of a run: decoding on a thread of its own, ahead of the train, a
// jump's seek running on while the run goes on.
std::unique_ptr<ThreadedVideoSource> makeRouteVideoSource(DecoderChoice decoder);

class DrivingWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `status` receives the progress texts of the loading stages (the title window's status line).
  // `audio` plays the run's sounds; without an open output the run is silent. `decoder` says
  // whether the route video may be decoded on VA-API. `video`, when given, is the route video
  // source made by makeRouteVideoSource() with what it decoded before the run was loaded.
  DrivingWindow(std::function<void(const std::string&)> status, SdlAudioOutput* audio,
                DecoderChoice decoder = DecoderChoice::Auto, QWidget* parent = nullptr,
                std::unique_ptr<ThreadedVideoSource> video = nullptr);
  ~DrivingWindow() override;

  // Loads the run and starts it. On a data error the messages are shown and false is returned:
  // the program then ends without starting a partial run.
  bool create(const ScenarioChoice& choice);

  DrivingSession& session() { return *session_; }
  QtUiPort& uiPort() { return ui_; }

  // Drive recordings. Every run is written into `driveFolder` (the last kDrivesKept kept); none
  // when the folder is empty or cannot be written.
  static constexpr int kDrivesKept = 20;
  void setDriveFolder(const std::string& folder) { driveFolder_ = folder; }
  const std::string& drivePath() const { return drive_.path(); }
  // Runs an input as the window delivers it: written into the drive recording, then handled.
  void perform(const DriveEvent& e);
  // Shows a recorded drive instead of a run of its own, at the pace it was driven (pause, twice
  // and four times as fast from the 再生 menu); false with the messages shown when it cannot.
  bool createReplay(const DriveRecording& recording, const std::string& path);
  bool replaying() const { return replayer_ != nullptr; }
  void setReplaySpeed(double speed);
  void toggleReplayPause();
  // The menu's 運転記録を再生… and 動画に書き出す… ask the program for these.
  std::function<void(const std::string& recording)> requestReplay;
  std::function<void(const std::string& recording)> requestExport;
  const QtCabView* view() const { return view_.get(); }

  // The Move menu (its stations are built when the run is loaded) and the Save menu's slots.
  QMenu* moveMenu() { return move_; }
  QMenu* loadMenu() { return load_; }
  QMenu* saveSlotMenu() { return saveSlots_; }
  void moveToStation(int station);
  // Refreshes the slot captions (as opening the Save menu does).
  void describeSaveSlots();
  void saveToSlot(int slot);
  void restoreFromSlot(int slot);
  // The auxiliary windows the menus open, and closing them with the run.
  std::function<void()> showHelp, showSimpleCab, closeAuxWindows;
  std::function<void(bool modal)> showTrainSettings;

  // Key events of the auxiliary windows arrive here as well.
  void forwardKeyPress(QKeyEvent* e);
  void forwardKeyRelease(QKeyEvent* e);
  // Lets go of every key the run holds, as their releases would (the keyboard went elsewhere).
  void releaseHeldKeys();
  // Holds the run for `ms` (no tick, no idle pass, as under a message box), then calls `then`
  // and lets the run go on, the time held not counted as a pass.
  void holdRun(int ms, std::function<void()> then);

  // The serial master controller's port and its settings (the Controller menu's RVマスコン
  // items: the settings dialog, and connecting or disconnecting).
  QtSerialPort& serialPort() { return serial_; }
  const SerialSettings& serialSettings() const { return serialSettings_; }
  void applySerialSettings(const SerialSettings& s);
  void openTrainSettings();
  void connectSerialController();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 public:
  // Full screen on and off (F11 and the display menu), remembered in the per-user store.
  void setFullScreen(bool on);
  // The scale the cab view and the labels are shown at (1: the size the data give).
  double viewScale() const { return scale_; }
  QRect cabGeometry() const;

 private:
  void applyScale();
  void restoreWindowState();
  void saveWindowState();
  void buildMenus();
  void buildLabels();
  void layOut(int viewWidth, int viewHeight);
  void tick();
  void idlePass();
  void beginDriving();
  // Loads the run's files and lays the window out (a run and a replay alike).
  bool loadRun(const ScenarioChoice& choice);
  void openDriveRecording(const ScenarioChoice& choice);
  void record(const DriveEvent& e) {
    if (drive_.isOpen()) drive_.write(e);
  }
  void replayStep();
  void buildDriveMenu();

  QMenu* move_ = nullptr;
  QMenu* load_ = nullptr;
  QMenu* saveSlots_ = nullptr;
  QtUiPort ui_{this};
  SdlGameController controller_;
  QtSerialPort serial_;
  SerialSettings serialSettings_;
  SdlAudioOutput* audio_;
  MixerKernel kernel_;  // heard through the audio output
  MemoryMixer silent_;  // without an output: channel states only, sounds still end on time
  QtSettingsStore store_;
  QtPictureLoader pictures_;
  std::unique_ptr<VideoSource> video_;
  DefaultRandom random_;
  // The machine's answers to the run, recorded into the drive recording or replayed from one.
  std::unique_ptr<RecordedMixer> recordedMixer_;
  RecordedStore recordedStore_{store_};
  RecordedController recordedPad_{&controller_};
  std::string driveFolder_;
  DriveRecorder drive_;
  const DriveRecording* replay_ = nullptr;
  std::string replayPath_;
  std::unique_ptr<DriveReplayer> replayer_;
  ReplayDivergence divergence_;
  QTimer replayTimer_;
  QElapsedTimer replayClock_;
  double replaySpeed_ = 1;
  double replayBaseMs_ = -1;  // the recording's time when replayClock_ started
  bool replayPaused_ = false;
  QMenu* replayMenu_ = nullptr;
  std::unique_ptr<DrivingSession> session_;
  std::unique_ptr<QtCabView> view_;
  CabWidget* cab_ = nullptr;
  QPushButton* back_ = nullptr;
  QLabel* staff_ = nullptr;       // the route's timetable picture
  QWidget* labelArea_ = nullptr;  // the window-coloured strip behind the labels
  QAction* fullScreen_ = nullptr;
  // The layout at scale 1 (the view, the label rows and the timetable picture), and how it is
  // shown now: scaled by scale_ with its top left at origin_.
  int viewW_ = 0, viewH_ = 0;
  QSize baseSize_;
  QImage staffImage_;
  int staffLeft_ = 0;
  double scale_ = 1.0;
  QPoint origin_;
  QFont labelFont_;
  QFont backFont_;
  FrameBuffer pausedFrame_;  // the route's surface picture shown while paused
  QRect normalRect_;         // the geometry before full screen
  bool firstFrameMarked_ = false;
  bool jumpMarkPending_ = false;  // a Move or restore waits for its first frame (RAILVANE_TIMING)
  PassTiming passTiming_;
  ThreadedVideoSource* threadedVideo_ = nullptr;  // video_, which decodes on its own thread
  QTimer timer1_;
  QTimer idle_;
  QElapsedTimer clock_;
  std::function<void(const std::string&)> status_;
  std::FILE* trace_ = nullptr;  // RAILVANE_TRACE: one CSV row per tick, for end-to-end tests
  // RAILVANE_AUDIO: what the sound output played during the run, as a WAV file.
  WavWriter recording_;
  std::vector<float> recorded_;
  void saveRecording(bool last);
  bool closing_ = false;
  // Message boxes open now: the run stands still until the last one closes.
  int modal_ = 0;
  bool idleWasActive_ = false;
  bool endOfRunSaid_ = false;
  void beginModal();
  void endModal();
  // At the end of the line the driver is told that the run is over.
  void sayEndOfRun();
};

}  // namespace rv
