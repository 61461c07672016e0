/*
 * Builds the auxiliary windows shown beside the driving window (help text, value display, overrun
 * notice, train settings and simple cab) and carries data both ways between them and a
 * DrivingWindow. The constructor creates each window as a ForwardingWindow, fills it and then
 * restores saved positions; the destructor saves the positions before deleting the windows.
 * attach() stores the window in `driving` and installs callbacks on its session and window,
 * through which the run pushes values, sound and signal grids, notch colours, log lines and status
 * text into these widgets. User actions travel back as DriveEvents through driving->perform;
 * handlers check `driving` first, except postChar and chooseAts, whose callers do.
 */
#include "ui/aux_windows.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <vector>

#include "data/settings.h"
#include "dynamics/engine.h"
#include "platform/store.h"
#include "run/speed_profile.h"
#include "run/station_move.h"
#include "run/train_settings.h"
#include "ui/driving_window.h"
#include "ui/key_forwarder.h"
#include "ui/window_placement.h"
#include "view/aux_window_contents.h"

namespace rv {

namespace {

// Where the windows' places are kept.
constexpr const char* kPlacesKey = "Software/Railvane/windows";

// Gives a widget a solid background and gray border; the style sheet is replaced only when it
// differs, so repainting the same colour on every update does not restyle the widget.
void paint(QWidget* w, const char* colour) {
  const QString style = QString("background-color: %1; border: 1px solid gray;").arg(colour);
  if (w->styleSheet() != style) w->setStyleSheet(style);
}

}  // namespace

// The forwarder receives the address of the `driving` member rather than its current value, so it
// sees whichever window attach() stores later.
ForwardingWindow::ForwardingWindow(const QString& caption, DrivingWindow** target) {
  setWindowTitle(caption);
  new KeyForwarder(target, this);
}

AuxWindows::AuxWindows(KeyValueStore* places) : places_(places) {
  // Created in this order at program start, after the title window.
  help_ = new ForwardingWindow("操作説明", &driving);
  helpText_ = new QPlainTextEdit(help_);
  helpText_->setReadOnly(true);
  auto* helpLayout = new QVBoxLayout(help_);
  helpLayout->addWidget(helpText_);
  help_->resize(kHelpWindowWidth, kHelpWindowHeight);
  valueDisplay_ = new ForwardingWindow("数値表示", &driving);
  buildValueDisplay();
  overrun_ = new ForwardingWindow("オーバーラン", &driving);
  auto* overrunLayout = new QVBoxLayout(overrun_);
  for (const char* line : kOverrunLines) {
    overrunLayout->addWidget(new QLabel(line, overrun_));
  }
  overrunRetry_ = new QPushButton(kOverrunRetryCaption, overrun_);
  overrunLayout->addWidget(overrunRetry_);
  // The retry puts the train back at the current station's stop position.
  QObject::connect(overrunRetry_, &QPushButton::clicked, overrun_, [this] {
    if (driving) driving->perform(DriveEvent::of(DriveEvent::Kind::OverrunRetry));
    overrun_->hide();
  });
  trainSettings_ = new ForwardingWindow("列車設定", &driving);
  buildTrainSettings();
  simpleCab_ = new ForwardingWindow("かんたん運転台", &driving);
  buildSimpleCab();
  // Runs last because it moves the help, value display and simple cab windows, which must all
  // exist by now.
  restorePlaces();
}

AuxWindows::~AuxWindows() {
  // Positions are read from the windows' x() and y(), so they are saved before the windows are
  // deleted.
  savePlaces();
  delete help_;
  delete valueDisplay_;
  delete overrun_;
  delete trainSettings_;
  delete simpleCab_;
}

// Labels come from composeValueDisplay on a default DrivingState, so the grid has one row per
// value the tick produces; values_ maps each caption to its value label, and a repeated caption
// would leave only its last label updated.
void AuxWindows::buildValueDisplay() {
  auto* w = valueDisplay_;
  auto* layout = new QGridLayout(w);
  // Dense rows, so that the window fits beside or below the driving window on a common screen.
  layout->setVerticalSpacing(2);
  // One caption and one value label per value the tick shows, in its order.
  const ValueDisplay captions = composeValueDisplay(DrivingState{});
  int row = 0;
  for (const auto& [caption, value] : captions.values) {
    // Values fill columns of kValueRowsPerColumn rows, each taking two grid columns; for example
    // item number kValueRowsPerColumn + 1 lands at row 1, grid columns 2 (caption) and 3 (value).
    const int r = row % kValueRowsPerColumn, c = (row / kValueRowsPerColumn) * 2;
    layout->addWidget(new QLabel(QString::fromStdString(caption), w), r, c);
    auto* v = new QLabel(w);
    v->setMinimumWidth(150);
    layout->addWidget(v, r, c + 1);
    values_[caption] = v;
    ++row;
  }
  // The bars sit below the value rows and span the four grid columns of the first two value
  // columns.
  auto bar = [&](const char* caption, int r) {
    auto* b = new QProgressBar(w);
    b->setRange(0, kValueBarMaximum);
    b->setFormat(caption);
    layout->addWidget(b, kValueRowsPerColumn + r, 0, 1, 4);
    return b;
  };
  barTrailer_ = bar(kValueBarCaptions[0], 0);
  barMotor_ = bar(kValueBarCaptions[1], 1);
  barElec_ = bar(kValueBarCaptions[2], 2);
  // One cell per mixer channel 0 to 99, row = channel / 10 and column = channel % 10, the layout
  // showValueGrids writes to.
  soundGrid_ = new QTableWidget(10, 10, w);
  soundGrid_->horizontalHeader()->hide();
  soundGrid_->verticalHeader()->hide();
  soundGrid_->horizontalHeader()->setDefaultSectionSize(kSoundCellWidth);
  soundGrid_->verticalHeader()->setDefaultSectionSize(kSoundCellHeight);
  soundGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  soundGrid_->setMinimumSize(490, 186);
  // Grid column 4 holds the sound grid (rows 0 to 11), the signal grid (12 to 13), the log (14 to
  // 19) and the buttons (20).
  layout->addWidget(soundGrid_, 0, 4, 12, 1);
  // Starts with no columns; showValueGrids sets one column per signal on each update.
  signalGrid_ = new QTableWidget(2, 0, w);
  signalGrid_->horizontalHeader()->hide();
  signalGrid_->verticalHeader()->hide();
  signalGrid_->horizontalHeader()->setDefaultSectionSize(kSignalCellWidth);
  signalGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  signalGrid_->setMaximumHeight(70);
  layout->addWidget(signalGrid_, 12, 4, 2, 1);
  // Selecting a cell of either grid stops the mixer channel 10 x row + column.
  QObject::connect(soundGrid_, &QTableWidget::cellClicked, w,
                   [this](int r, int c) { stopChannel(r, c); });
  QObject::connect(signalGrid_, &QTableWidget::cellClicked, w,
                   [this](int r, int c) { stopChannel(r, c); });
  log_ = new QPlainTextEdit(w);
  log_->setReadOnly(true);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(log_, 14, 4, 6, 1);
  auto* buttons = new QHBoxLayout;
  auto* reload = new QPushButton(kReloadSpeedProfileCaption, w);
  reload->setToolTip("路線ファイルの [SpeedUnit] を読み直して適用します（停車中）");
  QObject::connect(reload, &QPushButton::clicked, w, [this] {
    if (driving) driving->perform(DriveEvent::of(DriveEvent::Kind::ReloadSpeedProfile));
  });
  jumpEdit_ = new QLineEdit(w);
  jump_ = new QPushButton(kJumpCaption, w);
  freeze_ = new QPushButton(kFreezeSpeedCaption, w);
  for (QWidget* b : {static_cast<QWidget*>(reload), static_cast<QWidget*>(jumpEdit_),
                     static_cast<QWidget*>(jump_), static_cast<QWidget*>(freeze_)}) {
    buttons->addWidget(b);
  }
  layout->addLayout(buttons, 20, 4);
  QObject::connect(jump_, &QPushButton::clicked, w, [this] {
    if (!driving) return;
    const std::string text = jumpEdit_->text().trimmed().toStdString();
    int32_t frame = 0;
    // The whole trimmed text must be a 32-bit integer: "-5" is accepted, while "", "+5", "12a"
    // (parsing stops at 'a') and values out of range are rejected with a message and no event.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), frame);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) {
      driving->session().ui().showMessage("'" + text + "' は整数ではありません");
      return;
    }
    DriveEvent e = DriveEvent::of(DriveEvent::Kind::Jump);
    e.number = frame;
    driving->perform(e);
  });
  QObject::connect(freeze_, &QPushButton::clicked, w, [this] {
    if (!driving) return;
    driving->perform(DriveEvent::of(DriveEvent::Kind::FreezeSpeed));
    // The state is read after perform, so the bold font shows whether the speed is held once the
    // toggle has been applied.
    const bool held = driving->session().st.freezeSpeed != 0;
    QFont f = freeze_->font();
    f.setBold(held);
    freeze_->setFont(f);
  });
}

void AuxWindows::stopChannel(int row, int column) {
  if (!driving) return;
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::StopChannel);
  // For example row 3, column 7 stops channel 37.
  e.number = 10 * row + column;
  driving->perform(e);
}

void AuxWindows::buildSimpleCab() {
  auto* w = simpleCab_;
  w->setFixedSize(kSimpleCabWidth, kSimpleCabHeight);
  std::vector<QPushButton*> buttons;
  for (const auto& d : kSimpleCabButtons) {
    auto* b = new QPushButton(d.caption, w);
    b->setEnabled(d.enabled);
    // The character is captured by value so each button posts its own key.
    const char c = d.c;
    QObject::connect(b, &QPushButton::clicked, w, [this, c] {
      if (driving) postChar(c);
    });
    buttons.push_back(b);
  }
  auto* reverser = new QPushButton(kSimpleCabReverserCaption, w);
  QObject::connect(reverser, &QPushButton::clicked, w, [this] {
    if (!driving) return;
    auto& s = driving->session();
    // Posts 'b' when the reverser is at 1 and 'f' when it is at -1; in any other position the
    // click does nothing.
    if (s.st.reverser == 1) postChar('b');
    if (s.st.reverser == -1) postChar('f');
  });
  buttons.push_back(reverser);

  // Three columns that never meet: the notch rectangles, their labels, and the buttons, as wide
  // as their longest caption needs.
  constexpr int kMargin = 8, kSpacing = 6, kColumnX = kMargin, kColumnW = 28;
  int buttonW = 0;
  for (QPushButton* b : buttons) buttonW = std::max(buttonW, b->sizeHint().width());
  // The buttons share the width of the widest size hint, capped at 120 pixels, and stand
  // right-aligned, 34 pixels apart from y = 28.
  buttonW = std::min(buttonW, 120);
  const int buttonX = w->width() - kMargin - buttonW;
  int by = 28;
  for (QPushButton* b : buttons) {
    b->setGeometry(buttonX, by, buttonW, 28);
    by += 34;
  }
  const int labelX = kColumnX + kColumnW + kSpacing;
  const int labelW = buttonX - kSpacing - labelX;
  // A label whose words do not fit its column is written smaller.
  auto label = [&](const char* text, int x, int y, int width) {
    auto* l = new QLabel(text, w);
    QFont f = w->font();
    // Shrinks one pixel at a time until the text fits the width, stopping at 8 pixels even if it
    // still does not fit.
    for (int px = QFontInfo(f).pixelSize();
         px > 8 && QFontMetrics(f).horizontalAdvance(text) > width; --px) {
      f.setPixelSize(px - 1);
    }
    l->setFont(f);
    l->setGeometry(x, y, width, QFontMetrics(f).height());
  };
  // The notch column: KB8 (top, hidden) ... KB1, KN, KP1 ... KP5 (bottom).
  QStringList names;
  // Fourteen names from top to bottom: KB8 ... KB1, KN, KP1 ... KP5.
  for (int n = 8; n >= 1; --n) names << QString("KB%1").arg(n);
  names << "KN";
  for (int n = 1; n <= 5; ++n) names << QString("KP%1").arg(n);
  label("ブレーキ", kMargin, 8, buttonX - kSpacing - kMargin);
  int y = 28;
  for (const QString& name : names) {
    auto* box = new QWidget(w);
    box->setObjectName(name);
    box->setGeometry(kColumnX, y, kColumnW, 14);
    paint(box, "white");
    notches_[name] = box;
    if (name == "KN") {
      label("惰行", labelX, y - 2, labelW);
      label("（ニュートラル）", labelX, y + 12, labelW);
    }
    // Each box is 14 pixels high with a 4-pixel gap; KN gets 32 to leave room for its two label
    // lines. Traced from y = 28, KN sits at 172, KP1 at 204 and the 加速 label at 294.
    y += name == "KN" ? 32 : 18;
  }
  // KB8 stays in notches_ and is still painted by showSimpleCabColours; it is only hidden.
  notches_["KB8"]->hide();
  label("加速", kMargin, y, buttonX - kSpacing - kMargin);
  simpleCabStatus_ = new QLabel(w);
  simpleCabStatus_->setGeometry(0, kSimpleCabHeight - 20, kSimpleCabWidth, 20);
  simpleCabStatus_->setFrameShape(QFrame::Panel);
  simpleCabStatus_->setFrameShadow(QFrame::Sunken);
}

void AuxWindows::buildTrainSettings() {
  auto* w = trainSettings_;
  auto* layout = new QVBoxLayout(w);
  auto group = [&](const char* title, const std::vector<const char*>& items, QButtonGroup*& g) {
    auto* box = new QGroupBox(title, w);
    auto* l = new QHBoxLayout(box);
    g = new QButtonGroup(box);
    for (size_t i = 0; i < items.size(); ++i) {
      auto* r = new QRadioButton(items[i], box);
      // Button ids equal the item positions: for protection id 0 means on, and for the engine 0
      // starts, 1 is the running setting and 2 stops.
      g->addButton(r, static_cast<int>(i));
      l->addWidget(r);
    }
    layout->addWidget(box);
  };
  group(kAtsCaption, {kAtsChoices[0], kAtsChoices[1]}, atsGroup_);
  group(kEngineCaption, {kEngineChoices[0], kEngineChoices[1], kEngineChoices[2]}, engineGroup_);
  // The engine selector starts on its running setting.
  engineGroup_->button(1)->setChecked(true);
  auto* ok = new QPushButton("OK", w);
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, w, &QDialog::accept);
  QObject::connect(atsGroup_, &QButtonGroup::idClicked, w, [this](int id) {
    // Only clicks reach chooseAts; checking a button in code emits no idClicked.
    if (driving) chooseAts(id == 0);
  });
  QObject::connect(engineGroup_, &QButtonGroup::idClicked, w, [this](int id) { chooseEngine(id); });
}

void AuxWindows::chooseEngine(int id) {
  if (!driving) return;
  // Id 1 sends nothing; it is the setting the selector returns to after a start.
  if (id == 0) {
    driving->perform(DriveEvent::of(DriveEvent::Kind::EngineStart));
    // The run stands still while the starter turns; then the engine runs and the selector
    // goes back to 運転.
    driving->holdRun(kDialogStarterMs, [this] {
      if (driving) driving->perform(DriveEvent::of(DriveEvent::Kind::EngineStarted));
      engineGroup_->button(1)->setChecked(true);
    });
  } else if (id == 2) {
    driving->perform(DriveEvent::of(DriveEvent::Kind::EngineStop));
  }
}

void AuxWindows::postChar(char c) {
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::Post);
  // Cast through unsigned char so characters above 127 arrive as positive codes.
  e.ch = static_cast<unsigned char>(c);
  driving->perform(e);
}

// Precondition: `driving` is set; the callers check it.
void AuxWindows::chooseAts(bool on) {
  DriveEvent e = DriveEvent::of(DriveEvent::Kind::Ats);
  e.number = on ? 1 : 0;
  driving->perform(e);
}

void AuxWindows::attach(DrivingWindow* window) {
  driving = window;
  // A null window is stored too, so every handler that checks `driving` goes quiet; callbacks
  // installed on an earlier window's session stay on that session.
  if (!window) return;
  DrivingSession& s = window->session();
  s.toggleValueDisplay = [this] { toggleValueDisplay(); };
  s.valueDisplayShown = [this] { return valueDisplay_->isVisible(); };
  s.showValues = [this](const ValueDisplay& d) { showValues(d); };
  s.showValueGrids = [this](const ValueDisplay& d) { showValueGrids(d); };
  s.showSimpleCab = [this](const SimpleCabColours& c) { showSimpleCabColours(c); };
  s.appendLogLine = [this](const std::string& line) {
    log_->appendPlainText(QString::fromStdString(line));
  };
  window->uiPort().simpleCabStatus = [this](const std::string& t) {
    setSimpleCabStatus(QString::fromStdString(t));
  };
  window->showHelp = [this] { showBeside(help_); };
  window->showSimpleCab = [this] { showBeside(simpleCab_); };
  window->showTrainSettings = [this](bool modal) {
    // Opening the dialog applies the protection choice of the run again.
    if (!driving) return;
    // The run's atsOn value 1 selects button 0 (on); any other value selects button 1.
    const int id = driving->session().st.atsOn == 1 ? 0 : 1;
    atsGroup_->button(id)->setChecked(true);
    chooseAts(id == 0);
    // Placed on every opening, unlike showBeside, and kept clear of the other four auxiliary
    // windows.
    moveBeside(trainSettings_, driving, {help_, valueDisplay_, overrun_, simpleCab_});
    if (modal) {
      trainSettings_->exec();
    } else {
      trainSettings_->show();
    }
  };
  // Only the simple cab is hidden here.
  window->closeAuxWindows = [this] { simpleCab_->hide(); };
}

void AuxWindows::toggleValueDisplay() {
  if (valueDisplay_->isVisible()) {
    valueDisplay_->hide();
  } else {
    showBeside(valueDisplay_);
  }
}

// A window already shown keeps the place it has, so it is not pulled away from where the user
// moved it.
void AuxWindows::showBeside(QWidget* window) {
  if (!window->isVisible()) {
    moveBeside(window, driving, {help_, valueDisplay_, overrun_, trainSettings_, simpleCab_});
  }
  window->show();
  window->raise();
}

// Values whose caption has no label are skipped, and labels are set only when their text changes;
// the bars clamp to 0 ... 500, so -3 shows as 0.
void AuxWindows::showValues(const ValueDisplay& d) {
  for (const auto& [caption, value] : d.values) {
    auto it = values_.find(caption);
    if (it == values_.end()) continue;
    const QString t = QString::fromStdString(value);
    if (it->second->text() != t) it->second->setText(t);
  }
  barTrailer_->setValue(std::clamp(d.barTrailer, 0, 500));
  barMotor_->setValue(std::clamp(d.barMotor, 0, 500));
  barElec_->setValue(std::clamp(d.barElecBrake, 0, 500));
}

void AuxWindows::showValueGrids(const ValueDisplay& d) {
  const QColor background = valueDisplay_->palette().color(QPalette::Window);
  for (int ch = 0; ch < 100; ++ch) {
    // Precondition: d.sounds holds at least 100 cells, one per channel.
    const SoundCell& c = d.sounds[ch];
    QTableWidgetItem* item = soundGrid_->item(ch / 10, ch % 10);
    if (!item) {
      item = new QTableWidgetItem;
      soundGrid_->setItem(ch / 10, ch % 10, item);
    }
    // Playing: aqua with the volume; idle: the window's colour; no wave: not drawn.
    const QString text = c.hasWave && c.playing ? QString::number(c.volume) : QString();
    if (item->text() != text) item->setText(text);
    // A default QBrush leaves the cell undrawn for channels without a wave.
    const QBrush brush = !c.hasWave  ? QBrush()
                         : c.playing ? QBrush(QColor(0, 255, 255))
                                     : QBrush(background);
    if (item->background() != brush) item->setBackground(brush);
  }
  // d.signalAspect is read with the same index, so it must be at least as long as d.signalIndex.
  const int columns = static_cast<int>(d.signalIndex.size());
  if (signalGrid_->columnCount() != columns) signalGrid_->setColumnCount(columns);
  for (int i = 0; i < columns; ++i) {
    for (int r = 0; r < 2; ++r) {
      const QString text = QString::fromStdString(r == 0 ? d.signalIndex[i] : d.signalAspect[i]);
      QTableWidgetItem* item = signalGrid_->item(r, i);
      if (!item) {
        signalGrid_->setItem(r, i, new QTableWidgetItem(text));
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
}

void AuxWindows::showSimpleCabColours(const SimpleCabColours& c) {
  // powerYellow is read at 0 ... 4 for KP1 ... KP5 and brakeRed at 0 ... 7 for KB1 ... KB8.
  paint(notches_["KN"], c.neutralGreen ? "lime" : "white");
  for (int n = 1; n <= 5; ++n) {
    paint(notches_[QString("KP%1").arg(n)], c.powerYellow[n - 1] ? "yellow" : "white");
  }
  for (int n = 1; n <= 8; ++n) {
    paint(notches_[QString("KB%1").arg(n)], c.brakeRed[n - 1] ? "red" : "white");
  }
}

// Finds the value label for a caption, or nullptr when no value of that caption was laid out.
QLabel* AuxWindows::valueLabel(const std::string& caption) const {
  auto it = values_.find(caption);
  return it == values_.end() ? nullptr : it->second;
}

// Searches the simple cab's buttons by their visible caption and returns the first match, or
// nullptr.
QPushButton* AuxWindows::simpleCabButton(const QString& caption) const {
  for (auto* b : simpleCab_->findChildren<QPushButton*>()) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

// Searches the simple cab's labels by their exact text, first match, or nullptr.
QLabel* AuxWindows::simpleCabLabel(const QString& text) const {
  for (auto* l : simpleCab_->findChildren<QLabel*>()) {
    if (l->text() == text) return l;
  }
  return nullptr;
}

QWidget* AuxWindows::notchBox(const QString& name) const {
  auto it = notches_.find(name);
  return it == notches_.end() ? nullptr : it->second;
}

void AuxWindows::loadHelp() {
  HelpText h = loadHelpText("operation.dat");
  // The title set at construction is kept when the help file gives no caption.
  if (!h.caption.empty()) help_->setWindowTitle(QString::fromStdString(h.caption));
  QString text;
  // Every line, the last included, ends with a newline.
  for (const auto& line : h.lines) text += QString::fromStdString(line) + "\n";
  helpText_->setPlainText(text);
}

void AuxWindows::showOverrun() {
  showBeside(overrun_);
}

void AuxWindows::setSimpleCabStatus(const QString& text) {
  if (simpleCabStatus_->text() != text) simpleCabStatus_->setText(text);
}

void AuxWindows::savePlaces() {
  if (!places_) return;
  std::vector<std::pair<std::string, StoreValue>> values;
  // Only these three windows are remembered, each under the keys <name>Left and <name>Top; the
  // overrun and train settings windows are not.
  const std::pair<const char*, QWidget*> windows[] = {
      {"Help", help_}, {"ValueDisplay", valueDisplay_}, {"SimpleCab", simpleCab_}};
  for (const auto& [name, w] : windows) {
    values.emplace_back(std::string(name) + "Left", static_cast<int32_t>(w->x()));
    values.emplace_back(std::string(name) + "Top", static_cast<int32_t>(w->y()));
  }
  places_->write(kPlacesKey, values);
}

void AuxWindows::restorePlaces() {
  if (!places_) return;
  const std::pair<const char*, QWidget*> windows[] = {
      {"Help", help_}, {"ValueDisplay", valueDisplay_}, {"SimpleCab", simpleCab_}};
  for (const auto& [name, w] : windows) {
    auto x = places_->readInt(kPlacesKey, std::string(name) + "Left");
    auto y = places_->readInt(kPlacesKey, std::string(name) + "Top");
    // A window is moved only when both coordinates were stored.
    if (!x || !y) continue;
    // A place off every screen (a screen since removed) is not taken.
    const QPoint p(*x, *y);
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) {
      // Only the top-left corner is tested, against each screen's available area.
      if (screen->availableGeometry().contains(p)) onScreen = true;
    }
    if (onScreen) w->move(p);
  }
}

}  // namespace rv
