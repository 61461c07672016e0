// Pictures of the auxiliary windows, painted with QPainter on QImage from the same plain values
// the desktop's windows show: the value display, the simplified control window, the train
// settings dialog, the help window and the overrun dialog. A picture is the inside of its window
// (without the frame and caption the window system adds) at the size the desktop gives the
// window, with the captions, labels, places and colours of its widgets in the desktop's default
// style, so that a headless run shows what a user sees without creating a widget.
//
// Texts are drawn in the cab view's fonts (Japanese included). Every function needs a
// QGuiApplication (fonts need one); none reads anything but its arguments.
#pragma once

#include <QFont>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "state/aux_display.h"

namespace rv {

// What the value display holds.
struct ValueWindow {
  // The labels and the bars as the tick last filled them: the captions are always shown, each
  // with the value of its caption here (none before the first fill).
  ValueDisplay values;
  // The sound grid and the signal grid as the tick last filled them.
  ValueDisplay grids;
  // The protection log's list: its last lines, oldest first (at least as many as it shows), and
  // how many lines it holds in all (at least log.size()), which sets its scroll bar.
  std::deque<std::string> log;
  int64_t logLines = 0;
  // 抵抗解除 is written bold while the speed is held.
  bool speedHeld = false;
};

// The train settings dialog's two choices.
struct TrainSettingsChoice {
  bool atsOn = true;  // ATS 入, or 切
  int engine = 1;     // 機関始動: 0 始動, 1 運転, 2 切
};

// The windows' sizes; each picture has its window's size.
QSize valueDisplaySize();
QSize simpleCabSize();
QSize trainSettingsSize();
QSize helpWindowSize();
QSize overrunSize();

QImage paintValueDisplay(const ValueWindow& w);
QImage paintSimpleCab(const SimpleCabColours& c);
QImage paintTrainSettings(const TrainSettingsChoice& c);
// The help text, one string per line as "operation.dat" holds them; long lines wrap at the
// window's width and what does not fit below is cut (the scroll bar shows how much).
QImage paintHelpWindow(const std::vector<std::string>& lines);
QImage paintOverrun();

// The pictures' font: the cab view's families, upright and regular, at `pixelSize`.
QFont windowPictureFont(int pixelSize = 12);

}  // namespace rv
