// The title window: opening movie, title picture, the menu of five routes and the trains; it
// creates the driving window for each run and shows it modally.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/mixer_kernel.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/video.h"
#include "state/driving_state.h"

namespace rv {

class DrivingWindow;
class AuxWindows;
class RunReportWindow;
class ThreadedVideoSource;
struct DriveRecording;

// A picture that reports left clicks and right presses.
class PictureButton : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();
  void rightPressed();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TitleWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TitleWindow(QWidget* parent = nullptr);
  void setAux(AuxWindows* aux) { aux_ = aux; }
  // The sound output of the program; the jingles play through it.
  void setAudio(SdlAudioOutput* audio);
  // Whether the runs' route videos may be decoded on VA-API (the command line's --decoder).
  void setDecoderChoice(DecoderChoice choice) { decoder_ = choice; }
  ~TitleWindow() override;

  // Creation; false when the program must end at once (no settings file in the program folder).
  bool startRun();

  // The state of the window: 0 opening, 2 title picture, 3 route menu.
  int titleState() const { return titleState_; }
  const std::string& routeFileName() const { return routeFileName_; }
  DrivingWindow* drivingWindow() { return drivingWindow_.get(); }
  // The chosen route's video, decoding the frame its run starts at (null: none prepared).
  ThreadedVideoSource* preparedVideo() { return preparedVideo_.get(); }

  // Handlers, public for tests.
  void animateTitle();
  void clickTitlePicture();
  void chooseRoute(int index);
  void chooseOtherTrain(QObject* sender);
  void Trainclick(QObject* sender);
  // Replays a drive recording in a driving window; false (with a message) when it cannot.
  bool startReplay(const std::string& path);
  // The folder every run's drive recording goes to: RAILVANE_DRIVES, or "railvane/drives" in the
  // per-user data folder.
  static std::string driveFolder();
  // Exports a drive recording as a video (the program sets it); the window is the dialog's owner.
  std::function<void(const std::string& recording, QWidget* owner)> exportDrive;
  void backclick();
  void helpclick();
  void quit();
  // Ends the program without asking (Ctrl+C, kill): a run closes as its window's close does,
  // writing the options, and the event loops end.
  void endProgram();

  // When set, these replace the open dialog, the message boxes and the quit confirmation.
  std::function<std::string()> openDialog;
  std::function<void(const std::string&)> showMessage;
  std::function<bool(const std::string&)> confirm;
  // Replaces the run report's window (tests).
  std::function<void(const std::string&)> showReport;
  // The drive history file; empty: history.txt in the per-user data folder
  // (~/.local/share/Railvane).
  std::string historyFile;
  // Whether the route and train buttons are shown (for tests).
  bool lineShown(int k) const { return k >= 0 && k < 5 && lines_[k]->isVisibleTo(this); }
  bool trainShown(int k) const { return (k == 0 ? train1_ : train2_)->isVisibleTo(this); }
  bool startPromptShown() const { return cts_->isVisibleTo(this); }
  QWidget* lineButton(int k) const { return k >= 0 && k < 5 ? lines_[k] : nullptr; }
  QWidget* trainButton(int k) const { return k == 0 ? train1_ : train2_; }
  QWidget* movieSurface() const { return movie_; }
  // The hint to click, shown over the opening movie's last picture.
  bool movieHintShown() const { return movieHint_->isVisibleTo(this); }
  // The window of the last run report (none before the first report).
  RunReportWindow* reportWindow() { return report_; }
  // The status line (Label1) and whether it is seen inside the window.
  std::string statusText() const;
  bool statusShown() const;
  // The title window's sounds: jingles on channel 0, the opening movie's sound on channel 1.
  Mixer& sounds() { return jingles_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // Shows what the run just ended recorded: stops, protection interventions, overspeed.
  void showRunReport(const DrivingState& st);
  std::string historyPath() const;
  // Opens the chosen route's video and starts decoding the frame its run starts at.
  void prepareRouteVideo();
  void setStatus(const std::string& text);
  void message(const std::string& text);
  // A message that does not wait for its OK.
  void notice(const std::string& text);
  // Height of the status line while it shows something of its own, else 0.
  int statusLineShown() const;
  void placeAt(int w, int h, int x, int y);
  void centre(int w, int h);
  void showPicture(const std::string& path);
  void startMovie();
  void stopMovie();
  void movieFrame();
  bool playJingle(const std::string& path);

  AuxWindows* aux_ = nullptr;
  SdlAudioOutput* audio_ = nullptr;
  DecoderChoice decoder_ = DecoderChoice::Auto;
  MixerKernel jingles_;
  QTimer timer1_;
  QTimer movieTimer_;
  QLabel* image1_;
  PictureButton* help_;
  PictureButton* back_;
  PictureButton* quit_;
  PictureButton* cts_;
  QLabel* cursor_;
  QLabel* loading_;
  QLabel* label1_;
  QLabel* movie_;
  QLabel* movieHint_;
  RunReportWindow* report_ = nullptr;
  PictureButton* lines_[5];
  PictureButton* train1_;
  PictureButton* train2_;
  std::unique_ptr<VideoSource> video_;
  FrameBuffer movieFrame_;
  QElapsedTimer movieClock_;  // since the movie started
  double movieFps_ = 30;
  int movieShown_ = 0;        // the frame on screen
  bool movieFailed_ = false;  // there was a movie, and it could not be shown
  std::string movieFile_;     // the media player's file name; empty when no movie was opened
  bool noSoundNotice_ = false;
  bool ending_ =
      false;  // endProgram was called  // the status line still has to say that there is no sound

  int titleState_ = 0;
  int introTicks_ = 0;
  int menuRevealTicks_ = 0;
  std::string programFolder_;
  std::string routeFileName_;
  std::string vehicleFileName_;
  std::string vehicleFolder_;
  int startStationIndex_ = 0;
  int endStationIndex_ = 999;
  std::string pickedVehicleFile_;
  std::string pickedVehicleFolder_;
  std::string titlePicture_;
  std::string menuPicture_;
  std::unique_ptr<DrivingWindow> drivingWindow_;
  void makeDrivingWindow(std::unique_ptr<ThreadedVideoSource> video);
  // Shows the driving window until it closes, then the title window again (and the report).
  void showDrivingWindow();
  std::string pendingReplay_;  // a recording to replay once the driving window has closed
  std::unique_ptr<DriveRecording> replayRecording_;
  // The chosen route's video, opened and decoding the frame the run starts at while the train is
  // being chosen, for the run that starts on that route (preparedRoute_: its program folder and
  // route file).
  std::unique_ptr<ThreadedVideoSource> preparedVideo_;
  std::string preparedRoute_;
};

}  // namespace rv
