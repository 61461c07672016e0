#include "view/qt_window_pictures.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "state/driving_state.h"
#include "view/aux_window_contents.h"
#include "view/qt_cab_view.h"

namespace rv {

namespace {

// The colours of the desktop's default style (Fusion, light).
const QColor kWindow(0xef, 0xef, 0xef);
const QColor kBase(0xff, 0xff, 0xff);
const QColor kText(0x00, 0x00, 0x00);
const QColor kDisabledText(0xbe, 0xbe, 0xbe);
const QColor kFrame(0xb8, 0xb8, 0xb8);       // table, list and text frames
const QColor kGridLine(0xc7, 0xc7, 0xc7);    // lines between table cells
const QColor kButtonEdge(0xab, 0xab, 0xab);  // push buttons, line edits, progress bars
const QColor kDisabledEdge(0xc4, 0xc4, 0xc4);
const QColor kButtonTop(0xfd, 0xfd, 0xfd), kButtonBottom(0xee, 0xee, 0xee);
const QColor kGroupEdge(0xd7, 0xd7, 0xd7), kGroupFill(0xec, 0xec, 0xec);
const QColor kRadioEdge(0xa8, 0xa8, 0xa8), kRadioDot(0x4b, 0x4b, 0x4b);
const QColor kShadow(0x9f, 0x9f, 0x9f), kLight(0xff, 0xff, 0xff);  // sunken panels
const QColor kScrollGroove(0xf3, 0xf3, 0xf3), kScrollArrow(0x5c, 0x5c, 0x5c);
const QColor kChunkTop(0x38, 0xa4, 0xe8), kChunkBottom(0x31, 0x8f, 0xca),
    kChunkEdge(0x22, 0x64, 0x8d);
// What the tick paints into the windows: a playing channel's cell, the notch column.
const QColor kPlayingCell(0, 255, 255);
const QColor kNotchEdge(0x80, 0x80, 0x80);
const QColor kNotchOff(Qt::white), kNeutralLit(0, 255, 0), kPowerLit(255, 255, 0),
    kBrakeLit(255, 0, 0);

constexpr int kFontPx = 12;
constexpr int kLineHeight = 14;     // a label's line, a list's line
constexpr int kScrollBarW = 14;     // a scroll bar's thickness
constexpr int kCellPadding = 3;     // a table cell's text from its left edge
constexpr int kDocumentMargin = 4;  // a list's or text box's text from its frame

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

QImage blank(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(kWindow);
  return img;
}

// A text left-aligned and centred vertically in `r`, cut at its edges as a label cuts it.
void label(QPainter& p, const QRect& r, const QString& text, const QColor& colour = kText) {
  if (text.isEmpty()) return;
  p.save();
  p.setClipRect(r);
  p.setPen(colour);
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
  p.restore();
}

// A 1-pixel frame round a white inside.
void sunkenBox(QPainter& p, const QRect& r, const QColor& edge = kFrame) {
  p.fillRect(r, kBase);
  p.setPen(edge);
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void roundedBox(QPainter& p, const QRect& r, const QColor& edge, const QBrush& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(edge);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  p.restore();
}

void pushButton(QPainter& p, const QRect& r, const QString& caption, bool enabled = true,
                bool bold = false) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, kButtonTop);
  g.setColorAt(1, kButtonBottom);
  roundedBox(p, r, enabled ? kButtonEdge : kDisabledEdge, g);
  p.save();
  QFont f = p.font();
  f.setBold(bold);
  p.setFont(f);
  p.setPen(enabled ? kText : kDisabledText);
  p.drawText(r, Qt::AlignCenter, caption);
  p.restore();
}

void lineEdit(QPainter& p, const QRect& r) {
  roundedBox(p, r, kButtonEdge, kBase);
}

// A progress bar from 0 to `maximum` with its caption in the middle.
void progressBar(QPainter& p, const QRect& r, int value, int maximum, const QString& caption) {
  roundedBox(p, r, kButtonEdge, kBase);
  value = std::clamp(value, 0, maximum);
  if (value > 0 && maximum > 0) {
    const int w =
        static_cast<int>(std::lround(static_cast<double>(r.width() - 2) * value / maximum));
    const QRect chunk(r.x(), r.y(), std::max(w + 2, 6), r.height());
    QLinearGradient g(chunk.topLeft(), chunk.bottomLeft());
    g.setColorAt(0, kChunkTop);
    g.setColorAt(1, kChunkBottom);
    roundedBox(p, chunk, kChunkEdge, g);
  }
  p.setPen(kText);
  p.drawText(r, Qt::AlignCenter, caption);
}

void arrow(QPainter& p, const QRect& square, Qt::ArrowType direction) {
  const QPointF c = QRectF(square).center();
  const double s = 3.0;
  QPolygonF tri;
  switch (direction) {
    case Qt::UpArrow:
      tri << QPointF(c.x() - s, c.y() + s / 2) << QPointF(c.x() + s, c.y() + s / 2)
          << QPointF(c.x(), c.y() - s / 2);
      break;
    case Qt::DownArrow:
      tri << QPointF(c.x() - s, c.y() - s / 2) << QPointF(c.x() + s, c.y() - s / 2)
          << QPointF(c.x(), c.y() + s / 2);
      break;
    case Qt::LeftArrow:
      tri << QPointF(c.x() + s / 2, c.y() - s) << QPointF(c.x() + s / 2, c.y() + s)
          << QPointF(c.x() - s / 2, c.y());
      break;
    default:
      tri << QPointF(c.x() - s / 2, c.y() - s) << QPointF(c.x() - s / 2, c.y() + s)
          << QPointF(c.x() + s / 2, c.y());
      break;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kScrollArrow);
  p.drawPolygon(tri);
  p.restore();
}

// A scroll bar over `total` units of which `shown` are in view, the first shown at `first`.
void scrollBar(QPainter& p, const QRect& r, Qt::Orientation o, int64_t first, int64_t shown,
               int64_t total) {
  p.fillRect(r, kScrollGroove);
  p.setPen(kFrame);
  if (o == Qt::Vertical) {
    p.drawLine(r.topLeft(), r.bottomLeft());
  } else {
    p.drawLine(r.topLeft(), r.topRight());
  }
  const bool vertical = o == Qt::Vertical;
  const int along = vertical ? r.height() : r.width();
  const int across = vertical ? r.width() : r.height();
  const QRect start =
      vertical ? QRect(r.x(), r.y(), across, across) : QRect(r.x(), r.y(), across, across);
  const QRect end = vertical ? QRect(r.x(), r.bottom() - across + 1, across, across)
                             : QRect(r.right() - across + 1, r.y(), across, across);
  arrow(p, start, vertical ? Qt::UpArrow : Qt::LeftArrow);
  arrow(p, end, vertical ? Qt::DownArrow : Qt::RightArrow);
  const int track = along - 2 * across;
  if (total <= shown || shown <= 0 || track <= 8) return;
  const int length = std::max(8, static_cast<int>(track * shown / total));
  const int offset = static_cast<int>(
      (track - length) * std::clamp<int64_t>(first, 0, total - shown) / (total - shown));
  const QRect handle = vertical ? QRect(r.x() + 1, r.y() + across + offset, across - 2, length)
                                : QRect(r.x() + across + offset, r.y() + 1, length, across - 2);
  QLinearGradient g(handle.topLeft(), vertical ? handle.topRight() : handle.bottomLeft());
  g.setColorAt(0, kButtonTop);
  g.setColorAt(1, kButtonBottom);
  roundedBox(p, handle, kButtonEdge, g);
}

void radioButton(QPainter& p, const QPoint& at, const QString& text, bool checked) {
  const QRectF circle(at.x() + 0.5, at.y() + 3.5, 13, 13);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kRadioEdge);
  p.setBrush(kBase);
  p.drawEllipse(circle);
  if (checked) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRadioDot);
    p.drawEllipse(circle.center(), 3.2, 3.2);
  }
  p.restore();
  label(p, QRect(at.x() + 20, at.y(), 60, 20), text);
}

// A group box: its title above a framed area.
void groupBox(QPainter& p, const QRect& r, const QString& title) {
  label(p, QRect(r.x(), r.y(), r.width(), kLineHeight), title);
  roundedBox(p, QRect(r.x() + 1, r.y() + 18, r.width() - 2, r.height() - 18), kGroupEdge,
             kGroupFill);
}

// A sunken panel with a text, as the simplified control window's status bar: a label with a
// frame sets its text in by half the width of an "x".
void statusPanel(QPainter& p, const QRect& r, const QString& text) {
  p.setPen(kShadow);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(kLight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  const int indent = QFontMetrics(p.font()).horizontalAdvance(QLatin1Char('x')) / 2;
  label(p, r.adjusted(1 + indent, 1, -1, -1), text);
}

// ---- The value display -------------------------------------------------------------------

// The places the desktop's grid gives the value display's widgets in the default style: two
// pairs of caption and value columns, the grids, the log and the buttons on the right, and the
// three bars along the bottom.
constexpr int kValueW = 1089, kValueH = 528;
constexpr int kMargin = 11, kRowSpacing = 2;
struct LabelColumns {
  int captionX, captionW, valueX, valueW;
};
constexpr LabelColumns kLabelColumns[] = {{11, 84, 101, 150}, {257, 169, 432, 150}};
constexpr int kRightX = 588, kRightW = 490;
constexpr int kBarX = 11, kBarW = 571, kBarH = 22, kBarSpacing = 2;
// The rows beside the sound grid keep their own height; the two beside the signal grid share
// its height, and the rows beside the log share what is left above the bars.
constexpr int kSoundGridRows = 12, kSignalGridRows = 2, kSignalGridH = 70;
constexpr int kLineEditX = 668, kLineEditW = 250, kButtonW = 80;

int lineCount(const std::string& s) {
  return 1 + static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

}  // namespace

QFont windowPictureFont(int pixelSize) {
  QFont f = QtCabView::textFont(9);
  f.setBold(false);
  f.setItalic(false);
  f.setPixelSize(std::max(1, pixelSize));
  return f;
}

QSize valueDisplaySize() {
  return {kValueW, kValueH};
}

QImage paintValueDisplay(const ValueWindow& w) {
  QImage img = blank(valueDisplaySize());
  QPainter p(&img);
  const QFont font = windowPictureFont(kFontPx);
  p.setFont(font);
  const QFontMetrics metrics(font);

  // The captions are the window's own; each value is the one given for its caption.
  static const ValueDisplay captions = composeValueDisplay(DrivingState{});
  const int count = std::min<int>(static_cast<int>(captions.values.size()),
                                  kValueRowsPerColumn * static_cast<int>(std::size(kLabelColumns)));
  std::array<int, kValueRowsPerColumn> lines{};
  lines.fill(1);
  for (int i = 0; i < count; ++i) {
    const std::string& caption = captions.values[i].first;
    int& l = lines[i % kValueRowsPerColumn];
    l = std::max({l, lineCount(caption), lineCount(w.values.value(caption))});
  }
  // Row tops and heights.
  std::array<int, kValueRowsPerColumn + 1> top{};
  std::array<int, kValueRowsPerColumn> height{};
  const int barsTop = kValueH - kMargin - 3 * kBarH - 2 * kBarSpacing;
  const int rowsBottom = barsTop - kRowSpacing;
  int y = kMargin;
  for (int r = 0; r < kValueRowsPerColumn; ++r) {
    top[r] = y;
    if (r < kSoundGridRows) {
      height[r] = kLineHeight * lines[r];
    } else if (r < kSoundGridRows + kSignalGridRows) {
      height[r] = std::max(kLineHeight * lines[r],
                           (kSignalGridH - (kSignalGridRows - 1) * kRowSpacing) / kSignalGridRows);
    } else {
      const int left = kValueRowsPerColumn - r;
      height[r] = std::max(kLineHeight * lines[r],
                           (rowsBottom - y - (left - 1) * kRowSpacing + left - 1) / left);
    }
    y += height[r] + kRowSpacing;
  }
  top[kValueRowsPerColumn] = y;

  for (int i = 0; i < count; ++i) {
    const int r = i % kValueRowsPerColumn;
    const LabelColumns& c = kLabelColumns[i / kValueRowsPerColumn];
    const std::string& caption = captions.values[i].first;
    label(p, QRect(c.captionX, top[r], c.captionW, height[r]), q(caption));
    label(p, QRect(c.valueX, top[r], c.valueW, height[r]), q(w.values.value(caption)));
  }
  const int bars[] = {w.values.barTrailer, w.values.barMotor, w.values.barElecBrake};
  for (int b = 0; b < 3; ++b) {
    progressBar(p, QRect(kBarX, barsTop + b * (kBarH + kBarSpacing), kBarW, kBarH), bars[b],
                kValueBarMaximum, kValueBarCaptions[b]);
  }

  // The sound grid: channel 10 r + c in row r, column c; aqua with the volume while it plays,
  // the window's colour while it is loaded and silent, nothing without a sound.
  const QRect soundGrid(kRightX, kMargin, kRightW, top[kSoundGridRows] - kRowSpacing - kMargin);
  sunkenBox(p, soundGrid);
  const QRect soundView = soundGrid.adjusted(1, 1, -1, -1);
  p.save();
  p.setClipRect(soundView);
  for (int ch = 0; ch < 100; ++ch) {
    const QRect cell(soundView.x() + (ch % 10) * kSoundCellWidth,
                     soundView.y() + (ch / 10) * kSoundCellHeight, kSoundCellWidth - 1,
                     kSoundCellHeight - 1);
    const SoundCell& s = w.grids.sounds[ch];
    if (s.hasWave) p.fillRect(cell, s.playing ? kPlayingCell : kWindow);
    p.setPen(kGridLine);
    p.drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
    p.drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
    if (s.hasWave && s.playing) {
      const QRect text = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
      label(p, text, metrics.elidedText(QString::number(s.volume), Qt::ElideRight, text.width()));
    }
  }
  p.restore();

  // The signal grid: one column per signal, its number above its aspect; a scroll bar below
  // when the columns do not fit.
  const QRect signalGrid(kRightX, top[kSoundGridRows], kRightW, kSignalGridH);
  sunkenBox(p, signalGrid);
  QRect signalView = signalGrid.adjusted(1, 1, -1, -1);
  const int columns =
      static_cast<int>(std::min(w.grids.signalIndex.size(), w.grids.signalAspect.size()));
  const int64_t columnsW = static_cast<int64_t>(columns) * kSignalCellWidth;
  if (columnsW > signalView.width()) {
    scrollBar(p,
              QRect(signalView.x(), signalView.bottom() - kScrollBarW + 1, signalView.width(),
                    kScrollBarW),
              Qt::Horizontal, 0, signalView.width(), columnsW);
    signalView.setHeight(signalView.height() - kScrollBarW);
  }
  p.save();
  p.setClipRect(signalView);
  const int signalRowH = 30;
  const int visibleColumns = std::min(columns, signalView.width() / kSignalCellWidth + 1);
  for (int i = 0; i < visibleColumns; ++i) {
    for (int r = 0; r < 2; ++r) {
      const QRect cell(signalView.x() + i * kSignalCellWidth, signalView.y() + r * signalRowH,
                       kSignalCellWidth - 1, signalRowH - 1);
      p.setPen(kGridLine);
      p.drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
      p.drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
      const std::string& text = r == 0 ? w.grids.signalIndex[i] : w.grids.signalAspect[i];
      const QRect textRect = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
      label(p, textRect, metrics.elidedText(q(text), Qt::ElideRight, textRect.width()));
    }
  }
  p.restore();

  // The protection log, following its last line once it holds more than it shows.
  const int logTop = top[kSoundGridRows + kSignalGridRows];
  const QRect log(kRightX, logTop, kRightW, barsTop + kBarH - logTop);
  sunkenBox(p, log);
  const QRect logView(log.x() + 1, log.y() + 1, log.width() - 2 - kScrollBarW, log.height() - 2);
  const int64_t total = std::max<int64_t>(w.logLines, static_cast<int64_t>(w.log.size()));
  const int fits = std::max(1, (logView.height() - 2 * kDocumentMargin) / kLineHeight);
  const int64_t first = std::max<int64_t>(0, total - fits);
  scrollBar(p, QRect(logView.right() + 1, logView.y(), kScrollBarW, logView.height()), Qt::Vertical,
            first, fits, total);
  p.save();
  p.setClipRect(logView);
  const int shown = static_cast<int>(std::min<int64_t>(total - first, w.log.size()));
  const int skip = static_cast<int>(w.log.size()) - shown;
  for (int i = 0; i < shown; ++i) {
    label(p,
          QRect(logView.x() + kDocumentMargin, logView.y() + kDocumentMargin + i * kLineHeight,
                logView.width() - 2 * kDocumentMargin, kLineHeight),
          q(w.log[skip + i]));
  }
  p.restore();

  // The buttons and the frame number box below the log.
  const int buttonsTop = barsTop + kBarH + kBarSpacing;
  pushButton(p, QRect(kRightX, buttonsTop, kButtonW, kBarH), kReloadSpeedProfileCaption);
  lineEdit(p, QRect(kLineEditX, buttonsTop, kLineEditW, kBarH));
  pushButton(p, QRect(kLineEditX + kLineEditW, buttonsTop, kButtonW, kBarH), kJumpCaption);
  pushButton(p, QRect(kLineEditX + kLineEditW + kButtonW, buttonsTop, kButtonW, kBarH),
             kFreezeSpeedCaption, true, w.speedHeld);
  return img;
}

// ---- The simplified control window ------------------------------------------------------

QSize simpleCabSize() {
  return {kSimpleCabWidth, kSimpleCabHeight};
}

QImage paintSimpleCab(const SimpleCabColours& c) {
  QImage img = blank(simpleCabSize());
  QPainter p(&img);
  const QFont font = windowPictureFont(kFontPx);
  p.setFont(font);
  const QFontMetrics metrics(font);

  // Three columns that never meet, as the desktop places them: the notch rectangles, their
  // labels, and the buttons, as wide as their longest caption needs.
  constexpr int kSideMargin = 8, kSpacing = 6, kColumnX = kSideMargin, kColumnW = 28;
  constexpr int kMinButtonW = 80, kMaxButtonW = 120, kButtonH = 28, kButtonStep = 34;
  std::vector<std::pair<QString, bool>> buttons;
  for (const auto& b : kSimpleCabButtons) buttons.emplace_back(b.caption, b.enabled);
  buttons.emplace_back(kSimpleCabReverserCaption, true);
  int buttonW = kMinButtonW;
  for (const auto& [caption, enabled] : buttons) {
    buttonW = std::max(buttonW, metrics.horizontalAdvance(caption) + 8);
  }
  buttonW = std::min(buttonW, kMaxButtonW);
  const int buttonX = kSimpleCabWidth - kSideMargin - buttonW;
  int by = 28;
  for (const auto& [caption, enabled] : buttons) {
    pushButton(p, QRect(buttonX, by, buttonW, kButtonH), caption, enabled);
    by += kButtonStep;
  }
  const int labelX = kColumnX + kColumnW + kSpacing;
  const int labelW = buttonX - kSpacing - labelX;
  // A label whose words do not fit its column is written smaller.
  auto text = [&](const char* t, int x, int y, int width) {
    QFont f = font;
    for (int px = kFontPx; px > 8 && QFontMetrics(f).horizontalAdvance(t) > width; --px) {
      f.setPixelSize(px - 1);
    }
    p.setFont(f);
    label(p, QRect(x, y, width, kLineHeight), t);
    p.setFont(font);
  };
  text("ブレーキ", kSideMargin, 8, buttonX - kSpacing - kSideMargin);
  // The notch column: KB8 (top, not shown) ... KB1, KN, KP1 ... KP5 (bottom).
  auto notch = [&](int y, const QColor& fill) {
    const QRect box(kColumnX, y, kColumnW, 14);
    p.fillRect(box, fill);
    p.setPen(kNotchEdge);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(0, 0, -1, -1));
  };
  int y = 28;
  for (int n = 8; n >= 1; --n) {
    if (n != 8) notch(y, c.brakeRed[n - 1] ? kBrakeLit : kNotchOff);
    y += 18;
  }
  notch(y, c.neutralGreen ? kNeutralLit : kNotchOff);
  text("惰行", labelX, y - 2, labelW);
  text("（ニュートラル）", labelX, y + 12, labelW);
  y += 32;
  for (int n = 1; n <= 5; ++n) {
    notch(y, c.powerYellow[n - 1] ? kPowerLit : kNotchOff);
    y += 18;
  }
  text("加速", kSideMargin, y, buttonX - kSpacing - kSideMargin);
  statusPanel(p, QRect(0, kSimpleCabHeight - 20, kSimpleCabWidth, 20), q(c.status));
  return img;
}

// ---- The train settings dialog ---------------------------------------------------------

namespace {
constexpr int kSettingsW = 193, kSettingsH = 178;
}  // namespace

QSize trainSettingsSize() {
  return {kSettingsW, kSettingsH};
}

QImage paintTrainSettings(const TrainSettingsChoice& c) {
  QImage img = blank(trainSettingsSize());
  QPainter p(&img);
  p.setFont(windowPictureFont(kFontPx));
  constexpr int kGroupW = kSettingsW - 2 * kMargin, kGroupH = 61, kRadioY = 29;
  const QRect ats(kMargin, kMargin, kGroupW, kGroupH);
  groupBox(p, ats, kAtsCaption);
  const int atsX[] = {12, 89};
  for (int i = 0; i < 2; ++i) {
    radioButton(p, ats.topLeft() + QPoint(atsX[i], kRadioY), kAtsChoices[i], c.atsOn == (i == 0));
  }
  const QRect engine(kMargin, ats.bottom() + 7, kGroupW, kGroupH);
  groupBox(p, engine, kEngineCaption);
  const int engineX[] = {12, 67, 122};
  for (int i = 0; i < 3; ++i) {
    radioButton(p, engine.topLeft() + QPoint(engineX[i], kRadioY), kEngineChoices[i],
                c.engine == i);
  }
  pushButton(p, QRect(kMargin, engine.bottom() + 7, kGroupW, 22), "OK");
  return img;
}

// ---- The help window ---------------------------------------------------------------------

QSize helpWindowSize() {
  return {kHelpWindowWidth, kHelpWindowHeight};
}

QImage paintHelpWindow(const std::vector<std::string>& lines) {
  QImage img = blank(helpWindowSize());
  QPainter p(&img);
  const QFont font = windowPictureFont(kFontPx);
  p.setFont(font);
  const QRect box(kMargin, kMargin, kHelpWindowWidth - 2 * kMargin,
                  kHelpWindowHeight - 2 * kMargin);
  sunkenBox(p, box);
  QRect view = box.adjusted(1, 1, -1, -1);

  // Lays the text out at a width, line by line (wrapping where a line is too long); returns the
  // height of the whole text.
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  auto layOut = [&](int width) {
    layouts.clear();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double height = 0;
    for (const std::string& line : lines) {
      auto layout = std::make_unique<QTextLayout>(q(line), font);
      layout->setTextOption(option);
      layout->beginLayout();
      for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
        l.setLineWidth(width);
        l.setPosition(QPointF(0, height));
        height += kLineHeight;
      }
      layout->endLayout();
      layouts.push_back(std::move(layout));
    }
    return static_cast<int>(height);
  };
  const int textArea = view.height() - 2 * kDocumentMargin;
  int height = layOut(view.width() - 2 * kDocumentMargin);
  if (height > textArea) {
    // The scroll bar takes its place beside the text, which wraps again at the narrower width.
    height = layOut(view.width() - kScrollBarW - 2 * kDocumentMargin);
    scrollBar(p, QRect(view.right() - kScrollBarW + 1, view.y(), kScrollBarW, view.height()),
              Qt::Vertical, 0, textArea, height);
    view.setWidth(view.width() - kScrollBarW);
  }
  p.save();
  p.setClipRect(view);
  p.setPen(kText);
  const QPointF origin(view.x() + kDocumentMargin, view.y() + kDocumentMargin);
  for (const auto& layout : layouts) {
    if (layout->lineCount() > 0 && layout->lineAt(0).y() > view.height()) break;
    layout->draw(&p, origin);
  }
  p.restore();
  return img;
}

// ---- The overrun dialog --------------------------------------------------------------------

namespace {
constexpr int kOverrunTextW = 368, kOverrunLineStep = 20;
int overrunTextWidth() {
  const QFontMetrics metrics(windowPictureFont(kFontPx));
  int width = kOverrunTextW;
  for (const char* line : kOverrunLines) width = std::max(width, metrics.horizontalAdvance(line));
  return width;
}
}  // namespace

QSize overrunSize() {
  const int lines = static_cast<int>(std::size(kOverrunLines));
  return {overrunTextWidth() + 2 * kMargin, 2 * kMargin + lines * kOverrunLineStep + 22};
}

QImage paintOverrun() {
  QImage img = blank(overrunSize());
  QPainter p(&img);
  p.setFont(windowPictureFont(kFontPx));
  const int width = overrunTextWidth();
  int y = kMargin;
  for (const char* line : kOverrunLines) {
    label(p, QRect(kMargin, y, width, kLineHeight), line);
    y += kOverrunLineStep;
  }
  pushButton(p, QRect(kMargin, y, width, 22), kOverrunRetryCaption);
  return img;
}

}  // namespace rv
