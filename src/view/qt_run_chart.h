// The painter of the charts along the line (view/run_chart.h), with QPainter: the same picture in
// the run report window, in a PNG file (QImage) and in an SVG file (QSvgGenerator). Needs a
// QGuiApplication (fonts need one).
//
// From top to bottom: the title, the station names (staggered in rows where they would touch,
// each with the stop errors made there), the speed plot (the limit in force as a red step line,
// the film's speed grey and dashed, the train's speed blue; a vertical line at every station),
// the distance axis, the band of signals (a dot coloured by the aspect passed, its letters
// beneath), on a drive the band of the protection's actions, on the line chart the band of
// gradients, and the legend.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <string>

#include "view/run_chart.h"

namespace rv {

// Where the parts of a chart lie in the area it is painted into.
struct RunChartLayout {
  QRectF plot;          // the speed plot
  QRectF signalBand;    // the signals' dots and letters
  QRectF eventBand;     // the protection's actions (a drive; empty otherwise)
  QRectF gradientBand;  // the gradients (the line chart; empty otherwise)
  double fromKm = 0, toKm = 1, topKmh = 100;
  int nameRows = 1;  // rows of station names above the plot

  double x(double km) const;
  double y(double kmh) const;
};

RunChartLayout runChartLayout(const RunChart& chart, const QRectF& area);

// Paints the chart into `area` of `p`.
void paintRunChart(QPainter& p, const RunChart& chart, const QRectF& area);

// The size of the charts the headless runner writes.
QSize defaultRunChartSize();

// The chart as a picture of `size` pixels.
QImage runChartImage(const RunChart& chart, QSize size);

// Writes the chart to `path`: an SVG file when its name ends in ".svg", a PNG file when it ends
// in ".png" (either in any letter case). False with the reason in `error` when the name has
// neither ending or the file cannot be written completely.
bool writeRunChart(const RunChart& chart, const std::string& path, QSize size, std::string& error);

}  // namespace rv
