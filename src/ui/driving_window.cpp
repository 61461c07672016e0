#include "ui/driving_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>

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
    // What was asked for before the box sounds while it is open.
    if (session_) session_->presentSounds();
  };
  ui_.afterModal = [this] { endModal(); };
  buildMenus();
  if (!video) video = makeRouteVideoSource(decoder);
  threadedVideo_ = video.get();
  video_ = std::move(video);
  const bool audible = audio_ && audio_->isOpen();
  if (audible) audio_->attach(&kernel_);
  Mixer& mixer = audible ? static_cast<Mixer&>(kernel_) : static_cast<Mixer&>(silent_);
  session_ =
      std::make_unique<DrivingSession>(Ports{ui_, mixer, store_, pictures_, *video_, random_});
  session_->toggleValueDisplay = [] {};
  session_->setGameController(&controller_);
  serialSettings_ = loadSerialSettings(store_);
  // Received bytes arrive on this thread, between the tick and the idle passes.
  serial_.onReceived = [this](std::string_view bytes) {
    session_->handleInput([&] { receiveSerial(*session_, bytes); });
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
    if (!session_->tickTimerRunning) session_->togglePause();
  });
  buildLabels();
  staff_ = new QLabel(central);
  staff_->hide();
  // The "back" picture: ends the run (the window fades out and closes).
  back_ = new QPushButton("戻る", central);
  back_->setFocusPolicy(Qt::NoFocus);
  connect(back_, &QPushButton::clicked, this,
          [this] { session_->handleInput([this] { leaveRun(*session_); }); });
  timer1_.setInterval(100);
  connect(&timer1_, &QTimer::timeout, this, [this] { tick(); });
  idle_.setInterval(0);
  connect(&idle_, &QTimer::timeout, this, [this] { idlePass(); });
  setFocusPolicy(Qt::StrongFocus);
  // Another program took the keyboard: its key releases never come here.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) releaseHeldKeys();
          });
}

DrivingWindow::~DrivingWindow() {
  saveRecording(true);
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
  connect(start, &QAction::triggered, this, [this] { session_->togglePause(); });
  move_ = bar->addMenu("Move");
  ui_.actions[MenuItem::Move] = move_->menuAction();
  QMenu* display = bar->addMenu("Display");
  ui_.actions[MenuItem::Display] = display->menuAction();
  using Option = DrivingSession::DisplayOption;
  const std::pair<MenuItem, const char*> options[] = {
      {MenuItem::CalloutsOff, "喚呼なし(&K)"},
      {MenuItem::AdviceOff, "解説なし(&D)"},
      {MenuItem::StopLinesOff, "停止位置ラインを表示しない(&S)"},
      {MenuItem::EffectsOff, "視覚効果OFF(&V)"},
      {MenuItem::TextMode, "文字表示モード切り替え(&C)"}};
  const Option optionOf[] = {Option::Callouts, Option::Advice, Option::StopLines,
                             Option::VisualEffects, Option::TextLabels};
  for (size_t i = 0; i < std::size(options); ++i) {
    const Option which = optionOf[i];
    connect(add(display, options[i].first, options[i].second, true), &QAction::triggered, this,
            [this, which] { session_->toggleDisplayOption(which); });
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
  connect(add(control, MenuItem::NoController, "標準/RVマスコン(&N)", true), &QAction::triggered,
          this, [this] { session_->handleInput([this] { selectNoController(*session_); }); });
  connect(add(control, MenuItem::ControllerKind1, "Windows用電車でGO! コントローラ(&U)", true),
          &QAction::triggered, this,
          [this] { session_->handleInput([this] { selectControllerKind1(*session_); }); });
  connect(add(control, MenuItem::ControllerKind2, "PS用電車でGO! コントローラ(&M)", true),
          &QAction::triggered, this,
          [this] { session_->handleInput([this] { selectControllerKind2(*session_); }); });
  connect(add(control, MenuItem::ControllerKind3, "三鶯重工 OHC-PC01(&S)", true),
          &QAction::triggered, this,
          [this] { session_->handleInput([this] { selectControllerKind3(*session_); }); });
  ui_.actions[MenuItem::NoController]->setChecked(true);
  control->addSeparator();
  connect(add(control, MenuItem::ControllerCaption, "デバッグオプション(&D)", true),
          &QAction::triggered, this,
          [this] { session_->handleInput([this] { toggleControllerCaption(*session_); }); });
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
  // The pause toggle answers Alt+S ("一時停止(&S)"): a later menu with the same letter moves on.
  ui_.onMenuCaption = [bar] { makeMnemonicsUnique(bar->actions()); };
  ui_.onMenuCaption();
}

void DrivingWindow::moveToStation(int station) {
  timingMark("jump");
  jumpMarkPending_ = true;
  session_->handleInput([&] { rv::moveToStation(*session_, station); });
  // The train starts at its new place: the time the menu was open is no pass of the run.
  session_->resumeAt(clock_.nsecsElapsed() / 1e6);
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
  session_->handleInput([&] { rv::saveToSlot(*session_, slot); });
}

void DrivingWindow::restoreFromSlot(int slot) {
  timingMark("jump");
  jumpMarkPending_ = true;
  session_->handleInput([&] { rv::restoreFromSlot(*session_, slot); });
  session_->resumeAt(clock_.nsecsElapsed() / 1e6);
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
  session_->togglePause();
  timer1_.setInterval(100);
  timer1_.start();
  idle_.start();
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
    session_->redecodeFrame();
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
  session_->runTick();
  saveRecording(false);
  if (trace_) {
    std::fputs(traceRow(*session_, clock_.elapsed()).c_str(), trace_);
    std::fflush(trace_);
  }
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
  session_->resumeAt(clock_.nsecsElapsed() / 1e6);
  if (idleWasActive_ && !closing_) idle_.start();
}

void DrivingWindow::idlePass() {
  if (modal_ > 0) return;
  session_->deliverPostedChars();
  if (!session_->tickTimerRunning) {
    // Paused: nothing runs; wait for the next event without spinning.
    const ThreadedVideoSource::Waits waits = threadedVideo_->takeWaits();
    passTiming_.report(waits.count, waits.longestMs);
    QThread::msleep(5);
    return;
  }
  const double stepBefore = session_->st.lastStepMs;
  const double now = clock_.nsecsElapsed() / 1e6;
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
  const Key key = keyOf(*e);
  if (!e->isAutoRepeat() && key != Key::None) session_->heldKeys.set(key, true);
  session_->handleInput([&] {
    handleKeyDown(*session_, key, onlyShift(e->modifiers()));
    if (char c = typedChar(*e)) typeChar(*session_, c);
  });
  e->accept();
}

void DrivingWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;
  const Key key = keyOf(*e);
  if (key != Key::None) session_->heldKeys.set(key, false);
  session_->handleInput([&] { handleKeyUp(*session_, key, onlyShift(e->modifiers())); });
}

void DrivingWindow::releaseHeldKeys() {
  if (!session_) return;
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    if (!session_->heldKeys.held(key)) continue;
    session_->heldKeys.set(key, false);
    session_->handleInput([&] { handleKeyUp(*session_, key, false); });
  }
}

void DrivingWindow::wheelEvent(QWheelEvent* e) {
  session_->handleInput([&] {
    if (e->angleDelta().y() < 0) {
      WheelD(*session_);
    } else if (e->angleDelta().y() > 0) {
      WheelU(*session_);
    }
  });
}

void DrivingWindow::closeEvent(QCloseEvent* e) {
  if (!closing_) {
    closing_ = true;
    timer1_.stop();
    idle_.stop();
    video_->close();
    serial_.close();
    if (closeAuxWindows) closeAuxWindows();
    session_->endRun();
    saveRecording(true);
    // After the options: the store file that appears at the end of a run holds them.
    if (view_) saveWindowState();
    setWindowOpacity(1.0);
  }
  e->accept();
}

}  // namespace rv
