#include "ui/driving_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "controls/game_controller.h"
#include "controls/serial_controller.h"
#include "data/settings.h"
#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/file_resolve.h"
#include "platform/threaded_video.h"
#include "route/route_tick.h"
#include "run/form_create.h"
#include "run/saved_states.h"
#include "run/station_move.h"
#include "run/trace.h"
#include "ui/key_mapping.h"
#include "ui/menu_mnemonics.h"
#include "ui/serial_setup_dialog.h"
#include "ui/timing.h"
#include "view/qt_cab_view.h"

namespace rv {

// The cab view on screen: shows the picture the view presented last. A click resumes a paused
// run.
class CabWidget : public QWidget {
 public:
  CabWidget(QWidget* parent, std::function<void()> onClick)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }
  void show(const QImage* image) {
    image_ = image;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!image_ || image_->isNull()) {
      p.fillRect(rect(), Qt::black);
    } else if (image_->size() == size()) {
      // The view is composed at the size it is shown at: a plain copy.
      p.drawImage(0, 0, *image_);
    } else {
      // A picture of the size before a resize, until the next pass composes a new one.
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawImage(rect(), *image_);
    }
  }
  void mousePressEvent(QMouseEvent*) override {
    if (onClick_) onClick_();
  }

 private:
  const QImage* image_ = nullptr;
  std::function<void()> onClick_;
};

namespace {

// Where the sixteen labels sit below the cab view, in rows of 20 pixels that fit the narrowest
// window (640 pixels); Label5 does not exist.
struct LabelPlace {
  int x, y, w;
};
constexpr int kLabelRowsWidth = 640;
constexpr LabelPlace kLabelPlaces[16] = {
    {8, 0, 70},      // 0 reverser
    {80, 0, 90},     // 1 power handle
    {172, 0, 100},   // 2 brake handle
    {274, 0, 100},   // 3 mode
    {8, 20, 300},    // 4 station
    {0, 0, 0},       // (5)
    {310, 20, 120},  // 6 door side
    {376, 0, 80},    // 7 clock
    {312, 40, 320},  // 8 traffic signal
    {8, 60, 560},    // 9 boarding or traffic wait
    {8, 80, 624},    // 10 guidance
    {458, 0, 90},    // 11 speed
    {432, 20, 120},  // 12 distance to the stop
    {8, 40, 150},    // 13 from station
    {160, 40, 150},  // 14 to station
    {550, 0, 90},    // 15 maximum speed
};
constexpr int kLabelAreaHeight = 104;
constexpr int kLabelHeight = 20;
// The Back button, at the right end of the fourth label row.
constexpr int kBackWidth = 50, kBackHeight = 19, kBackRowY = 60;
// A timetable picture is placed at most this far right (the settings file is not trusted).
constexpr int kStaffLeftLimit = 4096;
// The largest scale the window shows the view at.
constexpr double kMaxViewScale = 8.0;

// A label reaches to the next label of its row (or the layout's right edge, or the Back button
// on its row), so that a text longer than the label's own width still shows whole.
int labelWidth(int i, int layoutWidth) {
  const LabelPlace& at = kLabelPlaces[i];
  int right = layoutWidth - 8;
  if (at.y == kBackRowY) right = layoutWidth - kBackWidth - 14;
  for (const LabelPlace& other : kLabelPlaces) {
    if (other.w > 0 && other.y == at.y && other.x > at.x) right = std::min(right, other.x - 2);
  }
  return std::max(at.w, right - at.x);
}

}  // namespace

std::unique_ptr<ThreadedVideoSource> makeRouteVideoSource(DecoderChoice decoder) {
  return std::make_unique<ThreadedVideoSource>(
      [decoder]() -> std::unique_ptr<VideoSource> {
        auto ffmpeg = std::make_unique<FfmpegVideoSource>();
        ffmpeg->setDecoderChoice(decoder);
        return ffmpeg;
      },
      ThreadedVideoSource::Waiting::ShortDecodes);
}

DrivingWindow::DrivingWindow(std::function<void(const std::string&)> status, SdlAudioOutput* audio,
                             DecoderChoice decoder, QWidget* parent,
                             std::unique_ptr<ThreadedVideoSource> video)
    : QMainWindow(parent), audio_(audio), status_(std::move(status)) {
  setWindowTitle("鉄道運転シミュレータ");
  setAttribute(Qt::WA_DeleteOnClose, false);
  ui_.statusLine = [this](const std::string& t) {
    if (status_) status_(t);
  };
  ui_.beforeModal = [this] {
    beginModal();
    record(DriveEvent::of(DriveEvent::Kind::Box, 0));
    // What was asked for before the box sounds while it is open.
    if (session_) session_->presentSounds();
  };
  ui_.afterModal = [this] {
    endModal();
    record(DriveEvent::of(DriveEvent::Kind::BoxEnd));
  };
  buildMenus();
  if (!video) video = makeRouteVideoSource(decoder);
  threadedVideo_ = video.get();
  video_ = std::move(video);
  const bool audible = audio_ && audio_->isOpen();
  if (audible) audio_->attach(&kernel_);
  Mixer& mixer = audible ? static_cast<Mixer&>(kernel_) : static_cast<Mixer&>(silent_);
  recordedMixer_ = std::make_unique<RecordedMixer>(mixer);
  session_ = std::make_unique<DrivingSession>(
      Ports{ui_, *recordedMixer_, recordedStore_, pictures_, *video_, random_});
  session_->toggleValueDisplay = [] {};
  session_->setGameController(&recordedPad_);
  serialSettings_ = loadSerialSettings(store_);
  // Received bytes arrive on this thread, between the tick and the idle passes.
  serial_.onReceived = [this](std::string_view bytes) {
    perform(DriveEvent::of(DriveEvent::Kind::Serial, 0, std::string(bytes)));
  };
  // Without sound output the mixer still lets every sound end after its length.
  clock_.start();
  silent_.setClock([this] { return clock_.nsecsElapsed() / 1e6; });
  auto* central = new QWidget(this);
  setCentralWidget(central);
  // Around the scaled layout the window is black.
  central->setAutoFillBackground(true);
  QPalette black = central->palette();
  black.setColor(QPalette::Window, Qt::black);
  central->setPalette(black);
  central->installEventFilter(this);
  labelArea_ = new QWidget(central);
  labelArea_->setAutoFillBackground(true);
  QPalette face = labelArea_->palette();
  face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  labelArea_->setPalette(face);
  cab_ = new CabWidget(central, [this] {
    if (!session_->tickTimerRunning && !replaying())
      perform(DriveEvent::of(DriveEvent::Kind::Pause));
  });
  buildLabels();
  staff_ = new QLabel(central);
  staff_->hide();
  // The "back" picture: ends the run (the window fades out and closes).
  back_ = new QPushButton("戻る", central);
  back_->setFocusPolicy(Qt::NoFocus);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (replaying()) {
      close();
    } else {
      perform(DriveEvent::of(DriveEvent::Kind::Back));
    }
  });
  timer1_.setInterval(100);
  connect(&timer1_, &QTimer::timeout, this, [this] { tick(); });
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, [this] { idlePass(); });
  replayTimer_.setInterval(2);
  connect(&replayTimer_, &QTimer::timeout, this, [this] { replayStep(); });
  setFocusPolicy(Qt::StrongFocus);
  // Another program took the keyboard: its key releases never come here.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) releaseHeldKeys();
          });
}

DrivingWindow::~DrivingWindow() {
  saveRecording(true);
  if (std::string error; !drive_.close(error)) std::fprintf(stderr, "%s\n", error.c_str());
  if (audio_) audio_->detach(&kernel_);
  if (trace_) std::fclose(trace_);
}

void DrivingWindow::saveRecording(bool last) {
  if (!recording_.isOpen() || !audio_) return;
  audio_->drainRecording(recorded_);
  recording_.write(recorded_.data(), static_cast<int>(recorded_.size() / 2));
  if (!last) return;
  audio_->record(false);
  if (std::string error; !recording_.close(error)) std::fprintf(stderr, "%s\n", error.c_str());
}

void DrivingWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  auto add = [&](QMenu* menu, MenuItem item, const char* text, bool checkable) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setCheckable(checkable);
    ui_.actions[item] = a;
    return a;
  };
  // "Start" is an item of the menu bar itself: the pause and resume toggle.
  QAction* start = bar->addAction("Start");
  ui_.actions[MenuItem::Start] = start;
  ui_.actions[MenuItem::PauseResume] = start;
  connect(start, &QAction::triggered, this,
          [this] { perform(DriveEvent::of(DriveEvent::Kind::Pause)); });
  move_ = bar->addMenu("Move");
  ui_.actions[MenuItem::Move] = move_->menuAction();
  QMenu* display = bar->addMenu("Display");
  ui_.actions[MenuItem::Display] = display->menuAction();
  const std::pair<MenuItem, const char*> options[] = {
      {MenuItem::CalloutsOff, "喚呼なし(&K)"},
      {MenuItem::AdviceOff, "解説なし(&D)"},
      {MenuItem::StopLinesOff, "停止位置ラインを表示しない(&S)"},
      {MenuItem::EffectsOff, "視覚効果OFF(&V)"},
      {MenuItem::TextMode, "文字表示モード切り替え(&C)"}};
  // The options by the names drive recordings give them.
  const char* optionNames[] = {"callouts", "advice", "stoplines", "effects", "labels"};
  for (size_t i = 0; i < std::size(options); ++i) {
    const std::string name = optionNames[i];
    connect(add(display, options[i].first, options[i].second, true), &QAction::triggered, this,
            [this, name] { perform(DriveEvent::of(DriveEvent::Kind::Option, 0, name)); });
  }
  // Full screen: F11 (Shift+F11 stays the driving key it is); Escape is a driving key too, so it
  // does not leave full screen.
  fullScreen_ = display->addAction(QString::fromUtf8("全画面表示(&F)"));
  fullScreen_->setCheckable(true);
  fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
  fullScreen_->setShortcutContext(Qt::WindowShortcut);
  addAction(fullScreen_);
  connect(fullScreen_, &QAction::triggered, this, [this](bool on) { setFullScreen(on); });
  QMenu* control = bar->addMenu("Controller(&C)");
  ui_.actions[MenuItem::Control] = control->menuAction();
  // The four controller kinds, exactly one checked; the first when the window is created.
  auto chooseKind = [this](int kind) {
    DriveEvent e = DriveEvent::of(DriveEvent::Kind::ControllerKind);
    e.number = kind;
    perform(e);
  };
  connect(add(control, MenuItem::NoController, "標準/RVマスコン(&N)", true), &QAction::triggered,
          this, [chooseKind] { chooseKind(0); });
  connect(add(control, MenuItem::ControllerKind1, "Windows用電車でGO! コントローラ(&U)", true),
          &QAction::triggered, this, [chooseKind] { chooseKind(1); });
  connect(add(control, MenuItem::ControllerKind2, "PS用電車でGO! コントローラ(&M)", true),
          &QAction::triggered, this, [chooseKind] { chooseKind(2); });
  connect(add(control, MenuItem::ControllerKind3, "三鶯重工 OHC-PC01(&S)", true),
          &QAction::triggered, this, [chooseKind] { chooseKind(3); });
  ui_.actions[MenuItem::NoController]->setChecked(true);
  control->addSeparator();
  connect(add(control, MenuItem::ControllerCaption, "デバッグオプション(&D)", true),
          &QAction::triggered, this,
          [this] { perform(DriveEvent::of(DriveEvent::Kind::ControllerCaption)); });
  control->addSeparator();
  connect(control->addAction("RVマスコン（設定）(&P)"), &QAction::triggered, this,
          [this] { openTrainSettings(); });
  connect(control->addAction("RVマスコン（接続）(&C)"), &QAction::triggered, this,
          [this] { connectSerialController(); });
  QMenu* save = bar->addMenu("Save(&S)");
  ui_.actions[MenuItem::Save] = save->menuAction();
  load_ = save->addMenu("運転状態を復元(&L)");
  saveSlots_ = save->addMenu("運転状態を保存(&S)");
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    QAction* l = load_->addAction("No Data");
    l->setObjectName(QString("Load%1").arg(slot));
    connect(l, &QAction::triggered, this, [this, slot] { restoreFromSlot(slot); });
    QAction* sv = saveSlots_->addAction("No Data");
    sv->setObjectName(QString("Save%1").arg(slot));
    connect(sv, &QAction::triggered, this, [this, slot] { saveToSlot(slot); });
  }
  connect(save, &QMenu::aboutToShow, this, [this] { describeSaveSlots(); });
  // The auxiliary windows: help, the simplified controls and the train settings.
  QMenu* windows = bar->addMenu("ウィンドウ(&W)");
  connect(windows->addAction("操作説明(&U)"), &QAction::triggered, this, [this] {
    if (showHelp) showHelp();
  });
  connect(windows->addAction("かんたん運転台(&E)"), &QAction::triggered, this, [this] {
    if (showSimpleCab) showSimpleCab();
  });
  connect(windows->addAction("列車設定(&P)"), &QAction::triggered, this, [this] {
    if (showTrainSettings) showTrainSettings(true);
  });
  buildDriveMenu();
  // The pause toggle answers Alt+S ("一時停止(&S)"): a later menu with the same letter moves on.
  ui_.onMenuCaption = [bar] { makeMnemonicsUnique(bar->actions()); };
  ui_.onMenuCaption();
}

void DrivingWindow::moveToStation(int station) {
  timingMark("jump");
  jumpMarkPending_ = true;
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::Move);
  e.number = station;
  perform(e);
  // The train starts at its new place: the time the menu was open is no pass of the run.
  perform(DriveEvent::of(DriveEvent::Kind::Resume, clock_.nsecsElapsed() / 1e6));
}

void DrivingWindow::describeSaveSlots() {
  const SlotMenu m = rv::describeSaveSlots(store_);
  const auto loads = load_->actions();
  const auto saves = saveSlots_->actions();
  for (int i = 0; i < kSaveSlots && i < loads.size() && i < saves.size(); ++i) {
    loads[i]->setText(QString::fromStdString(m.loadCaption[i]));
    loads[i]->setEnabled(m.loadEnabled[i]);
    saves[i]->setText(QString::fromStdString(m.saveCaption[i]));
  }
}

void DrivingWindow::saveToSlot(int slot) {
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::Save);
  e.number = slot;
  perform(e);
}

void DrivingWindow::restoreFromSlot(int slot) {
  timingMark("jump");
  jumpMarkPending_ = true;
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::Load);
  e.number = slot;
  perform(e);
  perform(DriveEvent::of(DriveEvent::Kind::Resume, clock_.nsecsElapsed() / 1e6));
}

void DrivingWindow::buildLabels() {
  for (Label which : kTextLabels) {
    auto* label = new QLabel(centralWidget());
    label->setVisible(false);
    ui_.labels[static_cast<int>(which)] = label;
  }
  labelFont_ = ui_.labels[0] ? ui_.labels[0]->font() : font();
}

bool DrivingWindow::create(const ScenarioChoice& choice) {
  openDriveRecording(choice);
  if (!loadRun(choice)) return false;
  perform(DriveEvent::of(DriveEvent::Kind::Pause));
  timer1_.setInterval(100);
  timer1_.start();
  idle_.start();
  return true;
}

bool DrivingWindow::loadRun(const ScenarioChoice& choice) {
  std::optional<LoadError> err;
  try {
    err = startRun(*session_, choice);
  } catch (const std::exception& e) {
    // Nothing may escape start-up: the failure is shown and the run does not start.
    err = LoadError{{e.what()}, "", 0, "", ""};
  }
  if (err) {
    for (const auto& m : err->messages) ui_.showMessage(m);
    return false;
  }
  // The Move menu: the stations the run may restart at.
  move_->clear();
  for (const MoveMenuItem& item : moveMenuStations(session_->st)) {
    QAction* a = move_->addAction(QString::fromStdString(item.caption));
    a->setObjectName(QString("Sta%1").arg(item.station));
    const int station = item.station;
    connect(a, &QAction::triggered, this, [this, station] { moveToStation(station); });
  }
  describeSaveSlots();
  const auto& set = session_->st.settings;
  const int w = std::max(set.videoWidth, 64), h = std::max(set.videoHeight, 48);
  view_ = std::make_unique<QtCabView>(pictures_, w, h);
  view_->showClock(session_->st.sprites.clock, &session_->st.clockHands);
  // RAILVANE_VIEW_CACHE=0 redraws the whole view every pass (to measure what the cache saves).
  if (qEnvironmentVariable("RAILVANE_VIEW_CACHE") == "0") view_->setCaching(false);
  view_->onPresent = [this] {
    // A pass that changed nothing leaves the window alone: no repaint.
    if (!view_->lastPresentChanged()) return;
    cab_->show(&view_->presented());
    // The marks wait for the video frame the position asks for, not only for a composed view.
    const DrivingState& st = session_->st;
    const bool placed = st.movieMode != MovieMode::RouteVideo || !session_->video().isOpen() ||
                        session_->frameBitmap.number == st.videoFrame;
    if (session_->tickTimerRunning && !firstFrameMarked_ && placed) {
      firstFrameMarked_ = true;
      timingMark("first-frame");
    }
    if (jumpMarkPending_ && placed) {
      jumpMarkPending_ = false;
      timingMark("jump-frame");
    }
  };
  view_->onWindowAlpha = [this](int alpha) { setWindowOpacity(alpha / 255.0); };
  view_->onClose = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  session_->setCabView(view_.get());
  layOut(w, h);
  move(0, 0);
  restoreWindowState();
  if (const char* path = std::getenv("RAILVANE_TRACE"); path && *path) {
    trace_ = std::fopen(path, "w");
    if (trace_) std::fputs(traceHeader().c_str(), trace_);
  }
  // What the sound output plays, from the start of the run to the closing of the window.
  if (const char* path = std::getenv("RAILVANE_AUDIO"); path && *path) {
    std::string error;
    if (!audio_ || !audio_->isOpen()) {
      std::fprintf(stderr, "RAILVANE_AUDIO: no sound output, nothing is recorded\n");
    } else if (recording_.open(path, audio_->rate(), error)) {
      audio_->record(true);
    } else {
      std::fprintf(stderr, "%s\n", error.c_str());
    }
  }
  return true;
}

// The cab view at the top left with the labels below it, and the route's timetable picture at
// the settings' left edge, top 0 (beside a 640-pixel view when the data place it at 640). This
// is the layout at scale 1, the smallest the window takes; a larger window shows all of it
// scaled alike, centred, with black bars where the window's shape differs.
void DrivingWindow::layOut(int w, int h) {
  const auto& st = session_->st;
  viewW_ = w;
  viewH_ = h;
  int width = std::max(w, kLabelRowsWidth), height = h + kLabelAreaHeight;
  staffImage_ = pictures_.picture(session_->scene.findImage("img_staff"));
  if (!staffImage_.isNull()) {
    staffLeft_ = std::clamp(st.settings.staffImageLeft, 0, kStaffLeftLimit);
    staff_->raise();
    staff_->show();
    width = std::max(width, staffLeft_ + staffImage_.width());
    height = std::max(height, staffImage_.height());
  } else {
    staff_->hide();
  }
  baseSize_ = QSize(width, height);
  backFont_ = back_->font();
  centralWidget()->setMinimumSize(baseSize_);
  centralWidget()->resize(baseSize_);
  resize(sizeHint());
  applyScale();
}

// Places everything at the largest scale at which the whole layout fits the window.
void DrivingWindow::applyScale() {
  if (baseSize_.isEmpty() || !view_) return;
  const QSize avail = centralWidget()->size();
  double s = std::min(avail.width() / double(baseSize_.width()),
                      avail.height() / double(baseSize_.height()));
  s = std::clamp(s, 1.0, kMaxViewScale);
  scale_ = s;
  auto px = [s](double v) { return static_cast<int>(std::lround(v * s)); };
  origin_ = QPoint(std::max(0, (avail.width() - px(baseSize_.width())) / 2),
                   std::max(0, (avail.height() - px(baseSize_.height())) / 2));
  const QSize before = view_->composedSize();
  view_->setScale(s);
  const QSize out = view_->composedSize();
  if (out != before) {
    // The video delivers its frames at the size they are shown at; the frame on show now is
    // decoded again at that size.
    video_->setOutputSize(out.width(), out.height());
    perform(DriveEvent::of(DriveEvent::Kind::Redecode));
  }
  cab_->setGeometry(origin_.x(), origin_.y() + px(session_->viewTop), out.width(), out.height());
  labelArea_->setGeometry(origin_.x(), origin_.y() + px(viewH_), px(baseSize_.width()),
                          px(kLabelAreaHeight));
  labelArea_->lower();
  QFont labelFont = labelFont_;
  if (labelFont_.pixelSize() > 0) {
    labelFont.setPixelSize(std::max(1, px(labelFont_.pixelSize())));
  } else {
    labelFont.setPointSizeF(labelFont_.pointSizeF() * s);
  }
  for (int i = 0; i < 16; ++i) {
    QLabel* label = ui_.labels[i];
    if (!label) continue;
    label->setFont(labelFont);
    const LabelPlace& at = kLabelPlaces[i];
    label->setGeometry(origin_.x() + px(at.x), origin_.y() + px(viewH_ + at.y),
                       px(labelWidth(i, baseSize_.width())), px(kLabelHeight));
  }
  if (!staffImage_.isNull()) {
    const QSize size(px(staffImage_.width()), px(staffImage_.height()));
    staff_->setPixmap(QPixmap::fromImage(
        s == 1.0 ? staffImage_
                 : staffImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    staff_->setGeometry(origin_.x() + px(staffLeft_), origin_.y(), size.width(), size.height());
  }
  QFont backFont = backFont_;
  if (backFont_.pixelSize() > 0) {
    backFont.setPixelSize(std::max(1, px(backFont_.pixelSize())));
  } else {
    backFont.setPointSizeF(backFont_.pointSizeF() * s);
  }
  back_->setFont(backFont);
  back_->setGeometry(origin_.x() + px(baseSize_.width() - kBackWidth - 10),
                     origin_.y() + px(viewH_ + kBackRowY), px(kBackWidth), px(kBackHeight));
  // A paused run shows no passes: its picture is composed again at the new size.
  if (!session_->tickTimerRunning) beginDriving();
  cab_->update();
}

QRect DrivingWindow::cabGeometry() const {
  return cab_ ? cab_->geometry() : QRect();
}

bool DrivingWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == centralWidget() && e->type() == QEvent::Resize) applyScale();
  return QMainWindow::eventFilter(watched, e);
}

void DrivingWindow::setFullScreen(bool on) {
  if (fullScreen_) fullScreen_->setChecked(on);
  if (on == isFullScreen()) {
    saveWindowState();
    return;
  }
  if (on) {
    normalRect_ = geometry();
    showFullScreen();
    // Without a window manager nobody else makes the window cover the screen.
    if (screen()) setGeometry(screen()->geometry());
  } else {
    showNormal();
    if (normalRect_.isValid()) setGeometry(normalRect_);
  }
  saveWindowState();
}

// The window's size and full-screen state of the last run; the layout's own size at first. A
// stored size below that size or beyond the screen is not used.
void DrivingWindow::restoreWindowState() {
  const auto w = store_.readInt(kWindowKey, "Width");
  const auto h = store_.readInt(kWindowKey, "Height");
  if (w && h && *w >= width() && *h >= height() && *w <= 16384 && *h <= 16384) resize(*w, *h);
  const auto full = store_.readInt(kWindowKey, "FullScreen");
  // Full screen once the window is shown.
  if (full && *full == 1) QTimer::singleShot(0, this, [this] { setFullScreen(true); });
}

void DrivingWindow::saveWindowState() {
  // The normal size is kept while full screen, so that leaving full screen next time returns
  // to it.
  const bool full = fullScreen_ && fullScreen_->isChecked();
  const QSize normal = full ? normalRect_.size() : size();
  std::vector<std::pair<std::string, StoreValue>> values;
  if (normal.isValid() && !normal.isEmpty()) {
    values.emplace_back("Width", int32_t{normal.width()});
    values.emplace_back("Height", int32_t{normal.height()});
  }
  values.emplace_back("FullScreen", int32_t{full ? 1 : 0});
  if (!store_.write(kWindowKey, values) && store_.takeFailureReport()) {
    ui_.showMessage(store_.lastWriteError());
  }
}

void DrivingWindow::tick() {
  if (!session_->tickTimerRunning || modal_ > 0) return;
  // The trace row carries the time the tick began, as the drive recording does.
  const auto at = static_cast<double>(clock_.elapsed());
  if (drive_.isOpen()) drive_.tick(at);
  session_->runTick();
  saveRecording(false);
  if (trace_) {
    std::fputs(traceRow(*session_, at).c_str(), trace_);
    std::fflush(trace_);
  }
  drive_.flush();
  sayEndOfRun();
}

void DrivingWindow::sayEndOfRun() {
  const auto& st = session_->st;
  if (st.runEnded != 1 || endOfRunSaid_) return;
  endOfRunSaid_ = true;
  // The window fades out and the run report follows once the driver has read this.
  const StationData* here = st.route.stations.at(st.currentStation);
  ui_.showMessage((here ? here->Name + "に到着しました。" : std::string()) +
                  "これで運転は終わりです。おつかれさまでした。");
}

// While a message box is open neither the tick nor the idle pass runs: the simulated clock stands
// still, and the time the box was open is not counted as one long pass afterwards.
void DrivingWindow::beginModal() {
  if (modal_++ > 0) return;
  releaseHeldKeys();
  idleWasActive_ = idle_.isActive();
  idle_.stop();
}

void DrivingWindow::holdRun(int ms, std::function<void()> then) {
  beginModal();
  QTimer::singleShot(ms, this, [this, then = std::move(then)] {
    if (then) then();
    endModal();
  });
}

void DrivingWindow::endModal() {
  if (modal_ == 0 || --modal_ > 0) return;
  perform(DriveEvent::of(DriveEvent::Kind::Resume, clock_.nsecsElapsed() / 1e6));
  if (idleWasActive_ && !closing_) idle_.start();
}

void DrivingWindow::idlePass() {
  if (modal_ > 0) return;
  if (!session_->posted.empty()) {
    perform(DriveEvent::of(DriveEvent::Kind::Deliver, clock_.nsecsElapsed() / 1e6));
  }
  if (!session_->tickTimerRunning) {
    // Paused: nothing runs; wait for the next event without spinning.
    const ThreadedVideoSource::Waits waits = threadedVideo_->takeWaits();
    passTiming_.report(waits.count, waits.longestMs);
    QThread::msleep(5);
    return;
  }
  const double stepBefore = session_->st.lastStepMs;
  const double now = clock_.nsecsElapsed() / 1e6;
  if (drive_.isOpen() && session_->passDue(now)) drive_.pass(now);
  session_->runIdlePass(now);
  if (session_->st.lastStepMs != stepBefore) {
    passTiming_.step(now, clock_.nsecsElapsed() / 1e6 - now);
  }
  if (cab_) {
    const QPoint at(origin_.x(),
                    origin_.y() + static_cast<int>(std::lround(session_->viewTop * scale_)));
    if (cab_->pos() != at) cab_->move(at);
  }
}

void DrivingWindow::beginDriving() {
  if (session_->tickTimerRunning || !view_) return;
  // While paused the route's surface picture stands in for the video.
  QImage surface(QString::fromStdString(
      resolveDataPath(session_->st.programFolder + session_->st.route.surfaceImage)));
  // The view reads the frame when it composes: it lives with the window.
  FrameBuffer& frame = pausedFrame_;
  frame = FrameBuffer{};
  frame.version = newFrameVersion();
  if (!surface.isNull()) {
    surface = surface.convertToFormat(QImage::Format_RGB32);
    frame.width = surface.width();
    frame.height = surface.height();
    frame.stride = frame.width * 4;
    frame.pixels.resize(static_cast<size_t>(frame.stride) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
      std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.stride, surface.scanLine(y),
                  frame.stride);
    }
  }
  if (view_->canDraw()) {
    view_->loadSurface(frame);
    view_->compose(session_->scene);
    view_->present();
  }
}

bool DrivingWindow::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
      beginDriving();
      break;
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
      // Another window (a dialog, a menu, another program) gets the key releases from now on.
      releaseHeldKeys();
      break;
    case QEvent::KeyPress: {
      // Tab is a typed character here, not a move of the focus.
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QMainWindow::event(e);
}

void DrivingWindow::forwardKeyPress(QKeyEvent* e) {
  keyPressEvent(e);
}

void DrivingWindow::forwardKeyRelease(QKeyEvent* e) {
  keyReleaseEvent(e);
}

void DrivingWindow::applySerialSettings(const SerialSettings& s) {
  serialSettings_ = s;
  if (!saveSerialSettings(store_, s) && store_.takeFailureReport()) {
    ui_.showMessage(store_.lastWriteError());
  }
  // An open port takes the new settings at once.
  if (serial_.isOpen()) {
    serial_.close();
    connectSerialController();
  }
}

void DrivingWindow::openTrainSettings() {
  SerialSetupDialog dialog(serialSettings_, this);
  if (dialog.exec() == QDialog::Accepted) applySerialSettings(dialog.settings());
}

void DrivingWindow::connectSerialController() {
  if (serial_.isOpen()) {
    serial_.close();
    return;
  }
  std::string error;
  if (!serial_.open(serialSettings_, error)) {
    ui_.showMessage("RVマスコンのポートを開けません: " + error);
  }
}

void DrivingWindow::keyPressEvent(QKeyEvent* e) {
  e->accept();
  if (replaying()) {
    // A replay answers its own keys only: space pauses, 1, 2 and 4 set the pace.
    if (e->key() == Qt::Key_Space) toggleReplayPause();
    if (e->key() == Qt::Key_1) setReplaySpeed(1);
    if (e->key() == Qt::Key_2) setReplaySpeed(2);
    if (e->key() == Qt::Key_4) setReplaySpeed(4);
    return;
  }
  DriveEvent d = DriveEvent::of(DriveEvent::Kind::KeyDown);
  d.key = static_cast<int>(keyOf(*e));
  d.shift = onlyShift(e->modifiers());
  d.ch = static_cast<unsigned char>(typedChar(*e));
  d.repeat = e->isAutoRepeat();
  perform(d);
}

void DrivingWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat() || replaying()) return;
  DriveEvent d = DriveEvent::of(DriveEvent::Kind::KeyUp);
  d.key = static_cast<int>(keyOf(*e));
  d.shift = onlyShift(e->modifiers());
  perform(d);
}

void DrivingWindow::releaseHeldKeys() {
  if (!session_) return;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    if (!session_->heldKeys.held(key)) continue;
    DriveEvent d = DriveEvent::of(DriveEvent::Kind::KeyUp);
    d.key = k;
    perform(d);
  }
}

void DrivingWindow::wheelEvent(QWheelEvent* e) {
  const int y = e->angleDelta().y();
  if (y == 0 || replaying()) return;
  DriveEvent d = DriveEvent::of(DriveEvent::Kind::Wheel);
  d.number = y > 0 ? 1 : -1;
  perform(d);
}

void DrivingWindow::closeEvent(QCloseEvent* e) {
  if (!closing_) {
    closing_ = true;
    timer1_.stop();
    idle_.stop();
    video_->close();
    serial_.close();
    if (closeAuxWindows) closeAuxWindows();
    replayTimer_.stop();
    if (replaying()) {
      // The replay's store is the recording's: nothing is written back.
      recordedMixer_->inner().stopAll();
    } else {
      perform(DriveEvent::of(DriveEvent::Kind::Close));
    }
    if (std::string error; !drive_.close(error)) std::fprintf(stderr, "%s\n", error.c_str());
    saveRecording(true);
    // After the options: the store file that appears at the end of a run holds them.
    if (view_) saveWindowState();
    setWindowOpacity(1.0);
  }
  e->accept();
}

void DrivingWindow::perform(const DriveEvent& e) {
  if (replaying()) return;  // the recording drives a replay
  record(e);
  performDriveInput(*session_, e);
}

void DrivingWindow::openDriveRecording(const ScenarioChoice& choice) {
  if (driveFolder_.empty()) return;
  QDir folder(QString::fromStdString(driveFolder_));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot make the folder of drive recordings %s\n", driveFolder_.c_str());
    return;
  }
  auto base = [](const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).completeBaseName();
  };
  const QDateTime now = QDateTime::currentDateTime();
  const QString name = now.toString("yyyyMMdd-HHmmss") + "-" + base(choice.routeFileName) + "-" +
                       base(choice.vehicleFileName) + ".rvdrive";
  DriveRecordingHeader header;
  header.choice = choice;
  std::error_code ec;
  std::string root = std::filesystem::absolute(
                         choice.programFolder.empty() ? std::string(".") : choice.programFolder, ec)
                         .lexically_normal()
                         .string();
  if (!root.empty() && root.back() != '/') root += '/';
  header.choice.programFolder = root;
  header.madeBy = "railvane " + QCoreApplication::applicationVersion().toStdString() + " desktop";
  header.started = now.toString("yyyy-MM-dd HH:mm:ss").toStdString();
  std::string error;
  if (!drive_.open(folder.filePath(name).toStdString(), header, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  recordedMixer_->record(drive_);
  recordedStore_.record(drive_);
  recordedPad_.record(drive_);
  // The oldest recordings give way: the names begin with the date.
  QStringList drives = folder.entryList({"*.rvdrive"}, QDir::Files, QDir::Name);
  while (drives.size() > kDrivesKept) folder.remove(drives.takeFirst());
}

void DrivingWindow::buildDriveMenu() {
  QMenu* drive = menuBar()->addMenu("記録(&R)");
  connect(drive->addAction("運転記録を保存…(&S)"), &QAction::triggered, this, [this] {
    if (drive_.path().empty()) {
      ui_.showMessage("この運転は記録されていません。");
      return;
    }
    drive_.flush();
    const QString to = QFileDialog::getSaveFileName(
        this, "運転記録を保存",
        QDir::homePath() + "/" + QFileInfo(QString::fromStdString(drive_.path())).fileName(),
        "運転記録 (*.rvdrive)");
    if (to.isEmpty()) return;
    QFile::remove(to);
    if (!QFile::copy(QString::fromStdString(drive_.path()), to)) {
      ui_.showMessage("運転記録を保存できませんでした: " + to.toStdString());
    }
  });
  connect(drive->addAction("運転記録を再生…(&P)"), &QAction::triggered, this, [this] {
    const QString from = QFileDialog::getOpenFileName(
        this, "運転記録を再生", QString::fromStdString(driveFolder_), "運転記録 (*.rvdrive)");
    if (!from.isEmpty() && requestReplay) requestReplay(from.toStdString());
  });
  connect(drive->addAction("動画に書き出す…(&V)"), &QAction::triggered, this, [this] {
    const std::string path = replaying() ? replayPath_ : drive_.path();
    if (path.empty()) {
      ui_.showMessage("書き出す運転記録がありません。");
      return;
    }
    drive_.flush();
    if (requestExport) requestExport(path);
  });
  replayMenu_ = menuBar()->addMenu("再生(&P)");
  replayMenu_->menuAction()->setVisible(false);
  QAction* pause = replayMenu_->addAction("一時停止 / 再開 (Space)");
  connect(pause, &QAction::triggered, this, [this] { toggleReplayPause(); });
  auto* speeds = new QActionGroup(this);
  for (int speed : {1, 2, 4}) {
    QAction* a = replayMenu_->addAction(speed == 1 ? QString("等速 (1)")
                                                   : QString("%1倍速 (%1)").arg(speed));
    a->setCheckable(true);
    a->setChecked(speed == 1);
    a->setObjectName(QString("ReplaySpeed%1").arg(speed));
    speeds->addAction(a);
    connect(a, &QAction::triggered, this, [this, speed] { setReplaySpeed(speed); });
  }
}

bool DrivingWindow::createReplay(const DriveRecording& recording, const std::string& path) {
  replay_ = &recording;
  replayPath_ = path;
  recordedMixer_->replay(recording.answers, divergence_);
  recordedStore_.replay(recording.answers, divergence_);
  recordedPad_.replay(recording.answers);
  replayer_ =
      std::make_unique<DriveReplayer>(*session_, recording, divergence_, DriveReplayer::Hooks{});
  // The recording's message boxes: their text in the caption, and what happened while they were
  // open runs at once.
  ui_.beforeModal = nullptr;
  ui_.afterModal = nullptr;
  ui_.onMessage = [this](const std::string& text) {
    if (status_) status_(text);
    statusBar()->showMessage(QString::fromStdString(text), 5000);
    replayer_->runBox();
  };
  ScenarioChoice choice = recording.header.choice;
  // A pack that has moved since the drive is the one this program has open.
  if (!std::filesystem::exists(choice.programFolder)) choice.programFolder.clear();
  if (!loadRun(choice)) return false;
  DriveReplayer::Hooks hooks;
  hooks.afterTick = [this](double ms) {
    if (trace_) {
      std::fputs(traceRow(*session_, ms).c_str(), trace_);
      std::fflush(trace_);
    }
  };
  replayer_->setHooks(hooks);
  for (QAction* a : menuBar()->actions()) a->setEnabled(false);
  replayMenu_->menuAction()->setEnabled(true);
  replayMenu_->menuAction()->setVisible(true);
  setWindowTitle("鉄道運転シミュレータ — 運転記録の再生");
  replayClock_.start();
  replayTimer_.start();
  return true;
}

void DrivingWindow::setReplaySpeed(double speed) {
  if (!replaying()) return;
  // The pace changes from the recording's time now.
  if (replayBaseMs_ >= 0 && !replayPaused_) replayBaseMs_ += replayClock_.elapsed() * replaySpeed_;
  replayClock_.restart();
  replaySpeed_ = speed;
  for (QAction* a : replayMenu_->actions()) {
    if (a->objectName() == QString("ReplaySpeed%1").arg(static_cast<int>(speed)))
      a->setChecked(true);
  }
}

void DrivingWindow::toggleReplayPause() {
  if (!replaying()) return;
  if (!replayPaused_) {
    if (replayBaseMs_ >= 0) replayBaseMs_ += replayClock_.elapsed() * replaySpeed_;
    replayPaused_ = true;
    replayTimer_.stop();
    if (audio_) audio_->detach(&kernel_);
    statusBar()->showMessage("一時停止中 (Space で再開)");
  } else {
    replayPaused_ = false;
    replayClock_.restart();
    if (audio_ && audio_->isOpen()) audio_->attach(&kernel_);
    statusBar()->clearMessage();
    replayTimer_.start();
  }
}

void DrivingWindow::replayStep() {
  if (!replayer_ || replayPaused_) return;
  if (replayBaseMs_ < 0) {
    // The replay's clock starts at the first pass or tick of the recording.
    while (!replayer_->finished() && replayer_->nextTimeMs() < 0) replayer_->step();
    replayBaseMs_ = std::max(0.0, replayer_->nextTimeMs());
    replayClock_.restart();
  }
  const double target = replayBaseMs_ + replayClock_.elapsed() * replaySpeed_;
  // A few hundred events at most, so that the window stays responsive at four times the pace.
  for (int budget = 400; budget > 0 && !replayer_->finished(); --budget) {
    const double next = replayer_->nextTimeMs();
    if (next >= 0 && next > target) break;
    replayer_->step();
    if (closing_) return;
  }
  if (replayer_->finished()) {
    replayTimer_.stop();
    if (!divergence_.first.empty()) {
      statusBar()->showMessage(QString::fromStdString("再生を中断しました: " + divergence_.first));
      std::fprintf(stderr, "replay: %s\n", divergence_.first.c_str());
    } else {
      statusBar()->showMessage("再生が終わりました");
    }
  }
}

}  // namespace rv
