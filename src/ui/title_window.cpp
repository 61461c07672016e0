/*
 * Runs the title sequence and starts each drive. startRun places the window for the opening movie
 * and starts a 100 ms timer; titleState_ moves from 0 (movie) to 2 (title picture) to 3 (menu
 * revealed tick by tick) through clickTitlePicture, and backclick returns to 2. A route button
 * sets routeFileName_ and prepares that route's video; a train button, or a train file picked by
 * right press, passes to Trainclick, which builds the DrivingWindow with that video.
 * showDrivingWindow hides this window and waits in a nested event loop until the drive window
 * hides, then records the drive in the history and shows the report window.
 */
#include "ui/title_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>
#include <utility>

#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/file_resolve.h"
#include "platform/text_file.h"
#include "platform/threaded_video.h"
#include "route/run_history.h"
#include "route/run_report.h"
#include "run/drive_recording.h"
#include "state/numeric.h"
#include "state/scenario_choice.h"
#include "ui/aux_windows.h"
#include "ui/driving_window.h"
#include "ui/movie_file.h"
#include "ui/run_report_window.h"
#include "ui/timing.h"
#include "view/run_chart.h"
#include "view/video_frames.h"

namespace rv {
namespace {

// The mixer channels of the title window: the jingles, and the opening movie's sound.
constexpr int kJingleChannel = 0;
// Two separate channels let playJingle restart channel 0 without cutting the movie's sound, and
// let stopMovie stop only channel 1.
constexpr int kMovieSoundChannel = 1;
// The status line below the picture (Label1).
constexpr int kStatusLineHeight = 18;
// Shown on the status line by clickTitlePicture while noSoundNotice_ is set.
constexpr char kNoSoundNotice[] = "音を出す装置を開けませんでした。音なしで動作します";

// The path is written with backslashes and resolved by resolveDataPath; a file that cannot be
// loaded gives a null pixmap.
QPixmap loadPicture(const std::string& windowsPath) {
  return QPixmap(QString::fromStdString(resolveDataPath(windowsPath)));
}

// The built-in pictures: a word on a dark plate, or the cursor marker.
QPixmap wordPicture(int w, int h, const QString& text, bool transparent = false) {
  QPixmap pm(w, h);
  pm.fill(transparent ? Qt::transparent : QColor(20, 30, 60));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f;
  f.setBold(true);
  // The font starts at two thirds of the height, at least 8 px, and shrinks one pixel at a time
  // until the text fits with a 4 px margin or reaches 8; a 19 px high button starts at 12 px, a 47
  // px one at 31 px.
  int size = std::max(8, h * 2 / 3);
  f.setPixelSize(size);
  while (size > 8 && QFontMetrics(f).horizontalAdvance(text) > w - 4) f.setPixelSize(--size);
  p.setFont(f);
  if (transparent) {
    // Over any picture: a dark shadow keeps the white words readable on a light sky.
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(pm.rect().translated(2, 2), Qt::AlignCenter, text);
  }
  p.setPen(transparent ? QColor(255, 255, 255) : QColor(230, 230, 240));
  p.drawText(pm.rect(), Qt::AlignCenter, text);
  return pm;
}

// A built-in picture of a word; the word is also the picture's name for assistive tools.
void showWord(QLabel* label, int w, int h, const QString& text, bool transparent = false) {
  label->setPixmap(wordPicture(w, h, text, transparent));
  label->setAccessibleName(text);
}

QPixmap cursorPicture() {
  QPixmap pm(41, 33);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 200, 40));
  p.setPen(Qt::NoPen);
  // A right-pointing triangle inside the 41×33 marker, pointing at the chosen route button.
  const QPointF tri[3] = {{4, 4}, {36, 16.5}, {4, 29}};
  p.drawPolygon(tri, 3);
  return pm;
}

// The QImage points into the buffer's pixels without copying, so callers scale it at once, and the
// scaled copy is what outlives the next decode.
QImage frameImage(const FrameBuffer& f) {
  return QImage(f.pixels.data(), f.width, f.height, f.stride, QImage::Format_RGB32);
}

}  // namespace

// The press is taken here, so that the release comes back to this picture.
void PictureButton::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::RightButton) Q_EMIT rightPressed();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Only a left release still inside the button counts, so a press that is dragged off it does
  // nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

TitleWindow::TitleWindow(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle("鉄道運転シミュレータ");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  image1_ = new QLabel(this);
  image1_->setGeometry(0, 0, 900, 600);
  auto makeButton = [this](int x, int y, int w, int h) {
    auto* b = new PictureButton(this);
    b->setGeometry(x, y, w, h);
    return b;
  };
  // Five route buttons, 60 px apart from y 180 (the fifth at 420); a left click picks the route, a
  // right press asks for a train file to drive it with.
  for (int k = 0; k < 5; ++k) {
    lines_[k] = makeButton(70, 180 + 60 * k, 645, 60);
    connect(lines_[k], &PictureButton::clicked, this, [this, k] { chooseRoute(k); });
    connect(lines_[k], &PictureButton::rightPressed, this,
            [this, k] { chooseOtherTrain(lines_[k]); });
  }
  train1_ = makeButton(550, 500, 150, 70);
  train2_ = makeButton(680, 500, 150, 70);
  for (PictureButton* t : {train1_, train2_}) {
    connect(t, &PictureButton::clicked, this, [this, t] { Trainclick(t); });
    connect(t, &PictureButton::rightPressed, this, [this, t] { chooseOtherTrain(t); });
  }
  help_ = makeButton(10, 571, 50, 19);
  showWord(help_, 50, 19, "説明書");
  connect(help_, &PictureButton::clicked, this, [this] { helpclick(); });
  back_ = makeButton(70, 571, 50, 19);
  showWord(back_, 50, 19, "戻る");
  back_->hide();
  connect(back_, &PictureButton::clicked, this, [this] { backclick(); });
  // Shares the corner with help_: backclick shows quit_ and hides help_, and the menu shows help_
  // and hides quit_.
  quit_ = makeButton(11, 571, 50, 19);
  showWord(quit_, 50, 19, "終了");
  connect(quit_, &PictureButton::clicked, this, [this] { quit(); });
  cts_ = makeButton(320, 540, 193, 47);
  showWord(cts_, 193, 47, "クリックしてスタート", true);
  cts_->hide();
  connect(cts_, &PictureButton::clicked, this, [this] { clickTitlePicture(); });
  cursor_ = new QLabel(this);
  cursor_->setGeometry(27, 191, 41, 33);
  cursor_->setPixmap(cursorPicture());
  cursor_->hide();
  loading_ = new QLabel(this);
  loading_->setGeometry(345, 271, 100, 20);
  showWord(loading_, 100, 20, "読み込み中…");
  loading_->hide();
  label1_ = new QLabel(this);
  label1_->setGeometry(0, 600, 800, 18);
  label1_->setStyleSheet("color: white;");
  movie_ = new QLabel(this);
  movie_->setGeometry(0, 0, 640, 360);
  movie_->setStyleSheet("background: black;");
  // Clicks on the movie arrive through eventFilter, which treats them like a click on the title
  // picture.
  movie_->installEventFilter(this);
  // Over the movie's last picture: what to do now. A click on it counts as one on the movie.
  movieHint_ = new QLabel(movie_);
  showWord(movieHint_, 193, 47, "クリックしてスタート", true);
  // Bottom right of the 640×360 movie: x = 640 − 193 − 24 = 423, y = 360 − 47 − 16 = 297.
  movieHint_->setGeometry(640 - 193 - 24, 360 - 47 - 16, 193, 47);
  movieHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  movieHint_->hide();

  // Each 100 ms tick runs animateTitle, which counts ticks for the intro limit and the menu
  // reveal.
  timer1_.setInterval(100);
  connect(&timer1_, &QTimer::timeout, this, [this] { animateTitle(); });
  connect(&movieTimer_, &QTimer::timeout, this, [this] { movieFrame(); });
  video_ = std::make_unique<FfmpegVideoSource>();
}

TitleWindow::~TitleWindow() {
  // The driving window goes before the jingles leave the audio output.
  drivingWindow_.reset();
  if (audio_) audio_->detach(&jingles_);
}

bool TitleWindow::startRun() {
  // Data paths are joined to this folder by plain concatenation, hence the trailing slash.
  programFolder_ = QDir::currentPath().toStdString() + "/";
  for (int k = 0; k < 5; ++k) {
    lines_[k]->setPixmap(loadPicture("image\\title\\line0" + std::to_string(k + 1) + ".bmp"));
  }
  train1_->setPixmap(loadPicture("image\\title\\train1.bmp"));
  train2_->setPixmap(loadPicture("image\\title\\train2.bmp"));
  // The data check comes after the button pictures are loaded; a false return leaves the window
  // unplaced and the timer unstarted.
  if (!dataFileExists("railvane.dat")) {
    message("実行ファイルが正しい場所に配置されていません");
    return false;
  }
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 1280, 1024);
  // The 640×360 movie window is placed where a 1000×666 window would be centred: on a 1920×1080
  // screen at 460, 207.
  placeAt(640, 360, Round((screen.width() - 1000) / 2.0), Round((screen.height() - 666) / 2.0));
  menuRevealTicks_ = 0;
  timer1_.start();
  titleState_ = 0;
  startMovie();
  for (auto* l : lines_) l->hide();
  help_->hide();
  quit_->hide();
  train1_->hide();
  train2_->hide();
  QRandomGenerator rng(QRandomGenerator::global()->generate());
  // bounded(4) gives 0..3, so one of title01.jpg to title04.jpg is picked.
  titlePicture_ = "image\\title\\title0" + std::to_string(1 + rng.bounded(4)) + ".jpg";
  menuPicture_ = "image\\title\\title2.jpg";
  // startMovie sets movieFailed_ when the movie exists but does not open or decode.
  if (movieFailed_) {
    // A movie that cannot be shown is skipped at once, as if there were none.
    playJingle("sound\\44814.wav");
    clickTitlePicture();
  }
  return true;
}

void TitleWindow::placeAt(int w, int h, int x, int y) {
  setFixedSize(w, h);
  move(x, y);
}

void TitleWindow::centre(int w, int h) {
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 1280, 1024);
  placeAt(w, h, Round((screen.width() - w) / 2.0), Round((screen.height() - h) / 2.0));
}

void TitleWindow::showPicture(const std::string& path) {
  QPixmap pm = loadPicture(path);
  image1_->setPixmap(pm);
  // A missing picture keeps the label's old size.
  if (!pm.isNull()) image1_->resize(pm.size());
}

void TitleWindow::startMovie() {
  const std::string path = programFolder_ + "move\\opening.avi";
  // Without a movie file movieFile_ stays empty, and the next animateTitle tick plays the jingle
  // and moves on.
  if (!dataFileExists(path)) return;
  // The movie must open and its first picture decode; its message does not hold the program.
  if (video_->open(path) != VideoOpenResult::Ok || !video_->decodeFrame(0, movieFrame_)) {
    video_->close();
    notice("オープニングムービーを開けません");
    movieFailed_ = true;
    return;
  }
  movieFile_ = path;
  const std::string file = resolveDataPath(path);
  const double fps = movieFrameRate(file);
  // A rate such as 29.97 is kept; 0, a failed read or 1000 becomes 30.
  movieFps_ = fps >= 1 && fps <= 240 ? fps : 30;  // the file's word is not trusted
  if (auto sound = decodeMovieSound(file)) {
    // The movie's sound starts together with the clock, which then paces the pictures.
    jingles_.bind(kMovieSoundChannel, std::make_shared<const Wave>(std::move(*sound)));
    jingles_.play(kMovieSoundChannel);
  }
  movieShown_ = 0;
  movie_->setPixmap(QPixmap::fromImage(frameImage(movieFrame_).scaled(640, 360)));
  movieClock_.start();
  // The 10 ms timer polls more often than frames fall due; movieFrame decides which frame, if any,
  // to show.
  movieTimer_.start(10);
}

// The picture follows the movie's clock, so that it keeps pace with the sound.
void TitleWindow::movieFrame() {
  // The due frame is elapsed time × rate: 1500 ms at 30 fps gives frame 45. A late tick jumps
  // straight to the due frame, skipping those between.
  const int due = static_cast<int>(movieClock_.elapsed() * movieFps_ / 1000.0);
  if (due <= movieShown_) return;
  // The end of the movie and a failed decode are treated alike: the last shown picture stays.
  if (due >= video_->length() || !video_->decodeFrame(due, movieFrame_)) {
    // The last picture stays: the hint says that a click goes on.
    movieTimer_.stop();
    movieHint_->show();
    movieHint_->raise();
    return;
  }
  movieShown_ = due;
  movie_->setPixmap(QPixmap::fromImage(frameImage(movieFrame_).scaled(640, 360)));
}

void TitleWindow::stopMovie() {
  movieTimer_.stop();
  video_->close();
  jingles_.stop(kMovieSoundChannel);
}

void TitleWindow::setAudio(SdlAudioOutput* audio) {
  // Detaching from the old output first keeps jingles_ attached to one output at most.
  if (audio_) audio_->detach(&jingles_);
  audio_ = audio;
  if (audio_) audio_->attach(&jingles_);
  // Without a sound device the program runs silent, and says so once, below the title picture.
  noSoundNotice_ = audio_ == nullptr || !audio_->isOpen();
}

int TitleWindow::statusLineShown() const {
  // The extra height the window takes below the 600 px picture for the status line.
  return noSoundNotice_ ? kStatusLineHeight : 0;
}

bool TitleWindow::playJingle(const std::string& path) {
  // Stopping first lets a new jingle replace a playing one; if loading fails the channel stays
  // silent and false is returned.
  jingles_.stop(kJingleChannel);
  if (!jingles_.load(kJingleChannel, programFolder_ + path)) return false;
  jingles_.play(kJingleChannel);
  return true;
}

void TitleWindow::message(const std::string& text) {
  // When the showMessage hook is set it receives the text and no box is shown.
  if (showMessage) {
    showMessage(text);
    return;
  }
  // A modal box, parented to the window only once it is visible.
  QMessageBox::information(isVisible() ? this : nullptr, QApplication::applicationName(),
                           QString::fromStdString(text));
}

void TitleWindow::notice(const std::string& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  // Non-modal and deleted on close, so the caller goes on while the box is open.
  auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(),
                              QString::fromStdString(text), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

std::string TitleWindow::statusText() const {
  return label1_->text().toStdString();
}

bool TitleWindow::statusShown() const {
  // The label sits at y 600, so it counts as shown only while the window has grown below the
  // picture and the text is not empty.
  return !label1_->text().isEmpty() && label1_->isVisibleTo(this) &&
         rect().contains(label1_->geometry());
}

void TitleWindow::setStatus(const std::string& text) {
  label1_->setText(QString::fromStdString(text));
  // Painted at once, so the text appears while a long load keeps the event loop busy.
  label1_->repaint();
}

void TitleWindow::animateTitle() {
  if (titleState_ == 0) {
    ++introTicks_;
    // 1600 ticks of 100 ms end the movie after 160 seconds if it is still showing.
    if (introTicks_ == 1600 && movie_->isVisible()) clickTitlePicture();
    // An empty movieFile_ while the movie label is still visible means no movie opened: the jingle
    // plays and the title picture follows.
    if (movieFile_.empty() && movie_->isVisible()) {
      playJingle("sound\\44814.wav");
      clickTitlePicture();
    }
  } else if (titleState_ == 3) {
    // Route lines appear from the third tick, one per tick (the fifth on the seventh), help on the
    // ninth, back on the tenth; the timer stops after the twelfth, about 1.2 s in.
    ++menuRevealTicks_;
    quit_->hide();
    for (int k = 0; k < 5; ++k) {
      if (menuRevealTicks_ > 2 + k) lines_[k]->show();
    }
    if (menuRevealTicks_ > 8) help_->show();
    if (menuRevealTicks_ > 9) back_->show();
    if (menuRevealTicks_ > 11) timer1_.stop();
  }
}

void TitleWindow::clickTitlePicture() {
  if (titleState_ == 0) {
    // The picture goes; the movie's sound plays on until it ends or a train is chosen.
    movieTimer_.stop();
    movie_->hide();
    centre(900, 600);
    if (noSoundNotice_) {
      // The status line grows the window downwards, as while a run loads.
      setStatus(kNoSoundNotice);
      // The window becomes 900×618.
      setFixedSize(900, 600 + statusLineShown());
    }
    titleState_ = 2;
    cts_->show();
    cts_->raise();
    showPicture(titlePicture_);
  } else if (titleState_ == 2) {
    titleState_ = 3;
    timer1_.start();
    showPicture(menuPicture_);
    quit_->hide();
    cts_->hide();
    // The window takes the menu picture's size, or 900×600 without one, plus the status line.
    QSize s = image1_->pixmap().isNull() ? QSize(900, 600) : image1_->pixmap().size();
    setFixedSize(s.width(), s.height() + statusLineShown());
  }
}

bool TitleWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == movie_ && e->type() == QEvent::MouseButtonRelease) {
    clickTitlePicture();
    return true;  // taken here: the window under the movie must not count the same click again
  }
  return QWidget::eventFilter(watched, e);
}

void TitleWindow::mouseReleaseEvent(QMouseEvent* e) {
  // Only left releases over the picture area count; the buttons above it take their own releases.
  if (e->button() == Qt::LeftButton && image1_->geometry().contains(e->position().toPoint())) {
    clickTitlePicture();
  }
}

void TitleWindow::chooseRoute(int index) {
  if (index < 0 || index >= 5) return;
  const QRect g = lines_[index]->geometry();
  // The marker sits 32 px left of the button and 10 px down: for the first route at 38, 190.
  cursor_->move(g.left() - 32, g.top() + 10);
  cursor_->show();
  cursor_->raise();
  train1_->hide();
  train2_->hide();
  // A new route resets the start station to the first and the end index to 999.
  startStationIndex_ = 0;
  endStationIndex_ = 999;
  routeFileName_ = kTitleRouteFiles[index];
  // Only train2_ reappears after a route is chosen; train1_ stays hidden.
  train2_->show();
  // The route video opens while the player chooses a train, so the run can use it ready.
  prepareRouteVideo();
}

void TitleWindow::prepareRouteVideo() {
  const std::string route = programFolder_ + routeFileName_;
  // The same route chosen again keeps its prepared video.
  if (preparedVideo_ && preparedRoute_ == route) return;
  preparedVideo_.reset();
  preparedRoute_.clear();
  ScenarioChoice choice;
  choice.programFolder = programFolder_;
  choice.routeFileName = routeFileName_;
  choice.startStationIndex = startStationIndex_;
  const std::optional<PlannedVideo> planned = plannedRouteVideo(choice);
  // With no planned video, or one that will not open, nothing is prepared and Trainclick passes an
  // empty video on.
  if (!planned) return;
  auto video = makeRouteVideoSource(decoder_);
  // A video that does not open is left to the run, which says so.
  if (video->open(planned->path) != VideoOpenResult::Ok) return;
  video->expectFrames({planned->frame});
  preparedVideo_ = std::move(video);
  preparedRoute_ = route;
}

void TitleWindow::chooseOtherTrain(QObject* sender) {
  std::string file;
  // When the openDialog hook is set, it replaces the file dialog.
  if (openDialog) {
    file = openDialog();
  } else {
    file = QFileDialog::getOpenFileName(this, "この路線を任意の列車で運転することができます",
                                        QString::fromStdString(programFolder_),
                                        "列車データファイル (*.dat)")
               .toStdString();
  }
  // A cancelled dialog gives an empty name and leaves everything as it was.
  if (file.empty()) return;
  // A right press on a route button drives that route.
  for (int k = 0; k < 5; ++k) {
    // A train button as sender keeps the current route.
    if (sender == lines_[k]) chooseRoute(k);
  }
  // splitPath parts 0 and 1 are stored as the folder and the file name of the picked train.
  pickedVehicleFolder_ = splitPath(file, 0);
  pickedVehicleFile_ = splitPath(file, 1);
  // Trainclick prefers the picked file over its sender's own train.
  Trainclick(sender);
}

void TitleWindow::Trainclick(QObject* sender) {
  timingMark("train-chosen");
  // Without a picked file and with a route button as sender, the previous train stays.
  if (!pickedVehicleFile_.empty()) {
    vehicleFileName_ = pickedVehicleFile_;
    vehicleFolder_ = pickedVehicleFolder_;
  } else if (sender == train1_) {
    vehicleFileName_ = "train_209.dat";
    vehicleFolder_.clear();
  } else if (sender == train2_) {
    vehicleFileName_ = "train_E233.dat";
    vehicleFolder_.clear();
  }
  // Cleared so that a later plain train click uses that button's train.
  pickedVehicleFile_.clear();
  pickedVehicleFolder_.clear();
  // Both checks come before the movie is stopped, so a missing file leaves the title screen
  // untouched.
  if (!dataFileExists(routeFileName_)) {
    message("選択されたシナリオ" + boundedText(routeFileName_) + "は未実装です");
    return;
  }
  if (!dataFileExists(vehicleFolder_ + vehicleFileName_)) {
    message("選択された列車" + boundedText(vehicleFileName_) + "は未実装です");
    return;
  }
  // Stopping also silences the movie's sound, which can still be playing after its picture went.
  if (movieTimer_.isActive() || !movieFile_.empty()) {
    stopMovie();
    movieFile_.clear();
  }
  playJingle("sound\\start.wav");
  if (report_) report_->hide();  // the last run's report gives way to the new run
  noSoundNotice_ = false;        // said once; the status line now reports the loading
  // 600 plus the status line: the loading messages show below the picture.
  setFixedSize(width(), 600 + kStatusLineHeight);
  loading_->hide();
  setStatus("Formを作成しています");

  // The route video prepared while the train was being chosen, when it is this route's.
  std::unique_ptr<ThreadedVideoSource> video;
  // A video prepared for another route is dropped here as well, so none is kept past this run's
  // start.
  if (preparedRoute_ == programFolder_ + routeFileName_) video = std::move(preparedVideo_);
  preparedVideo_.reset();
  preparedRoute_.clear();
  makeDrivingWindow(std::move(video));
  ScenarioChoice choice;
  choice.programFolder = programFolder_;
  choice.vehicleFileName = vehicleFileName_;
  choice.vehicleFolder = vehicleFolder_;
  choice.routeFileName = routeFileName_;
  choice.startStationIndex = startStationIndex_;
  choice.endStationIndex = endStationIndex_;
  // A failed create ends the program with exit code 2.
  if (!drivingWindow_->create(choice)) {
    // A data error ends the program after its message; no partial run starts.
    if (aux_) aux_->driving = nullptr;
    QApplication::exit(2);
    return;
  }
  showDrivingWindow();
}

void TitleWindow::makeDrivingWindow(std::unique_ptr<ThreadedVideoSource> video) {
  drivingWindow_ = std::make_unique<DrivingWindow>([this](const std::string& t) { setStatus(t); },
                                                   audio_, decoder_, nullptr, std::move(video));
  drivingWindow_->setDriveFolder(driveFolder());
  drivingWindow_->requestReplay = [this](const std::string& path) {
    // The path waits in pendingReplay_; closing the drive window ends showDrivingWindow's loop,
    // which then starts the replay.
    pendingReplay_ = path;
    drivingWindow_->close();
  };
  drivingWindow_->requestExport = [this](const std::string& path) {
    if (exportDrive) exportDrive(path, drivingWindow_.get());
  };
  if (aux_) {
    aux_->attach(drivingWindow_.get());
    // These hooks reach the auxiliary windows only when aux_ was set before the driving window was
    // made.
    drivingWindow_->uiPort().overrun = [this](const std::string&) { aux_->showOverrun(); };
    // The value display's caption shows the serial controller's last message.
    drivingWindow_->uiPort().valueDisplayCaption = [this](const std::string& t) {
      if (aux_) aux_->valueDisplay()->setWindowTitle(QString::fromStdString(t));
    };
  }
}

std::string TitleWindow::driveFolder() {
  // RAILVANE_DRIVES, when set and not empty, wins; without a writable data location the result is
  // empty.
  if (const QString env = qEnvironmentVariable("RAILVANE_DRIVES"); !env.isEmpty()) {
    return env.toStdString();
  }
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return data.isEmpty() ? std::string() : (data + "/railvane/drives").toStdString();
}

bool TitleWindow::startReplay(const std::string& path) {
  std::string error;
  auto recording = std::make_unique<DriveRecording>();
  // The recording is read before anything changes, so a bad file only brings the message.
  if (!readDriveRecording(path, *recording, error)) {
    message("運転記録 " + path + " を再生できません: " + error);
    return false;
  }
  if (movieTimer_.isActive() || !movieFile_.empty()) {
    stopMovie();
    movieFile_.clear();
  }
  if (report_) report_->hide();
  setFixedSize(width(), 600 + kStatusLineHeight);
  setStatus("運転記録を読み込んでいます");
  // Held in a member, since createReplay is given a reference to it.
  replayRecording_ = std::move(recording);
  makeDrivingWindow(nullptr);
  if (!drivingWindow_->createReplay(*replayRecording_, path)) {
    if (aux_) aux_->driving = nullptr;
    // A failed replay drops its window and restores the 600 px height.
    drivingWindow_.reset();
    setFixedSize(width(), 600);
    return false;
  }
  showDrivingWindow();
  return true;
}

void TitleWindow::showDrivingWindow() {
  // ending_ is set by endProgram, which may run while the run loads.
  if (ending_) return;  // told to end while the run was loading
  hide();
  // The loop ends when the last window closes, or when the 50 ms watch finds the drive window
  // hidden.
  QEventLoop loop;
  connect(qApp, &QApplication::lastWindowClosed, &loop, &QEventLoop::quit);
  QTimer watch;
  connect(&watch, &QTimer::timeout, &loop, [&] {
    if (!drivingWindow_->isVisible()) loop.quit();
  });
  drivingWindow_->show();
  drivingWindow_->activateWindow();
  watch.start(50);
  loop.exec();
  // After endProgram the window is not shown again.
  if (ending_) return;
  drivingWindow_->hide();
  if (aux_) aux_->driving = nullptr;
  loading_->hide();
  setFixedSize(width(), 600);
  show();
  // Replays bring no report and add nothing to the history.
  if (!drivingWindow_->replaying()) showRunReport(drivingWindow_->session().st);
  // The menu's 運転記録を再生… closed the run to replay a recording.
  if (!pendingReplay_.empty()) {
    const std::string path = std::exchange(pendingReplay_, std::string());
    // Started on the next event-loop pass, after this call has returned.
    QTimer::singleShot(0, this, [this, path] { startReplay(path); });
  }
}

std::string TitleWindow::historyPath() const {
  // A set historyFile replaces the standard location.
  if (!historyFile.empty()) return historyFile;
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return (data + "/Railvane/history.txt").toStdString();
}

void TitleWindow::showRunReport(const DrivingState& st) {
  // A run with no report lines neither shows a report nor adds to the history.
  if (st.report.empty()) return;
  const std::string text = runReportSummary(st);
  // The drive joins the history of its pack, route and train.
  const HistoryEntry entry = historyEntry(st, historyKey(st), localTimeNow());
  HistoryUpdate update;
  if (const std::string path = historyPath(); !path.empty()) {
    update = recordDrive(path, entry);
  } else {
    update.message = "運転の履歴を置くフォルダがないため、今回の運転を記録しませんでした";
  }
  // The showReport hook receives only the text; the history is still recorded.
  if (showReport) {
    showReport(text);
    return;
  }
  std::string note = update.message;
  // The best-drive line goes on its own line after any history message.
  if (newBestDrive(entry, update))
    note += std::string(note.empty() ? "" : "\n") + "今回が最高記録です";
  // Beside the title window, without holding it: the next run can be chosen at once.
  if (!report_) report_ = new RunReportWindow(this);
  report_->showReport(QString::fromStdString(text), driveChart(st), historyRows(entry, update),
                      QString::fromStdString(note), this);
}

void TitleWindow::backclick() {
  titleState_ = 2;
  showPicture(titlePicture_);
  for (auto* l : lines_) l->hide();
  train1_->hide();
  train2_->hide();
  help_->hide();
  cursor_->hide();
  back_->hide();
  cts_->show();
  quit_->show();
}

void TitleWindow::helpclick() {
  // The readme opens in the desktop's default handler for local files.
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QString::fromStdString(resolveDataPath(programFolder_ + "readme.html"))));
}

void TitleWindow::quit() {
  // The driving window goes first; close() then asks for confirmation in closeEvent.
  drivingWindow_.reset();
  if (aux_) aux_->driving = nullptr;
  close();
}

void TitleWindow::endProgram() {
  ending_ = true;
  // Closing the drive window ends showDrivingWindow's loop, which returns at once because ending_
  // is set.
  if (drivingWindow_ && drivingWindow_->isVisible()) drivingWindow_->close();
  QApplication::exit(0);
}

void TitleWindow::closeEvent(QCloseEvent* e) {
  // An ending program closes without asking.
  if (ending_) {
    e->accept();
    return;
  }
  // When the confirm hook is set, it answers in place of the question box.
  const bool ok =
      confirm ? confirm("終了しますか？")
              : QMessageBox::question(this, QApplication::applicationName(), "終了しますか？",
                                      QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  if (ok) {
    e->accept();
    QApplication::quit();
  } else {
    e->ignore();
  }
}

}  // namespace rv
