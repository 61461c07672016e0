/*
 * Checks the layout that RunReportWindow::showReport gives a report. The run chart sits above the
 * text lines, and the history table and its note sit beside them. drive builds a small
 * two-kilometre RunChart. bluePixels counts strongly blue pixels in the grabbed chart to show the
 * speed line was painted.
 */
#include "ui/run_report_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>

#include "view/qt_run_chart.h"

namespace rv {
namespace {

RunChart drive() {
  RunChart c;
  c.title = "試験線";
  c.fromKm = 0;
  c.toKm = 2;
  c.topKmh = 100;
  // Speed rises from 0 at km 0 to 60 km/h at km 1 and holds 60 to km 2, so the point at km 1.5 and
  // 60 km/h lies on the line.
  c.speed = {{{0, 0}, {1, 60}, {2, 60}}};
  c.signals = {{0.5, 0, 1}};
  c.stations = {{1.0, "中央駅", "+1.30 m", true}};
  return c;
}

int bluePixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // A pixel counts when blue is above 150 while red stays under 90 and green under 140, which
      // leaves out whites and greys.
      if (c.blue() > 150 && c.red() < 90 && c.green() < 140) ++n;
    }
  }
  return n;
}

TEST(RunReportWindow, TheChartStandsAboveTheLinesWithThisDriveBesideTheLastAndTheBest) {
  RunReportWindow w;
  // Each row is a label and then three cells. The label becomes the vertical header, which leaves
  // three columns.
  const std::vector<HistoryRow> rows = {{"日時", "2025-05-02 10:00:00", "2025-05-01 10:00:00", "—"},
                                        {"停止位置誤差（平均）", "0.20 m", "0.50 m", "—"}};
  w.showReport("運転の記録\n中央駅: 停止位置 +1.30 m\n", drive(), rows, "今回が最高記録です",
               nullptr);
  // Processing events lets the show and the layout take effect before any geometry is read.
  QApplication::processEvents();
  ASSERT_TRUE(w.isVisible());
  RunChartView* chart = w.chartView();
  ASSERT_TRUE(chart->isVisible());
  EXPECT_GE(chart->width(), chart->minimumSizeHint().width());
  EXPECT_LT(chart->geometry().bottom(), w.textView()->geometry().top()) << "above the lines";
  // The chart is painted by the chart painter at the widget's size: the speed line is there.
  const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_GT(bluePixels(shown), 200);
  // runChartLayout maps km and km/h to pixels in the same rectangle the widget paints in, so
  // l.x(1.5) and l.y(60) land on the speed line.
  const RunChartLayout l = runChartLayout(chart->chart(), QRectF(chart->rect()));
  const QColor atSpeed = shown.pixelColor(static_cast<int>(l.x(1.5)), static_cast<int>(l.y(60)));
  EXPECT_GT(atSpeed.blue(), 150) << atSpeed.name().toStdString();

  QTableWidget* table = w.historyTable();
  ASSERT_TRUE(table->isVisible());
  EXPECT_GE(table->geometry().left(), w.textView()->geometry().right()) << "beside the lines";
  ASSERT_EQ(table->columnCount(), 3);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "今回");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "前回");
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "最高");
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->verticalHeaderItem(1)->text(), "停止位置誤差（平均）");
  EXPECT_EQ(table->item(1, 0)->text(), "0.20 m");
  EXPECT_EQ(table->item(1, 1)->text(), "0.50 m");
  // Every cell shows its whole text.
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(table->columnWidth(c),
              table->fontMetrics().horizontalAdvance(table->item(0, c)->text()));
  }
  EXPECT_TRUE(w.historyNote()->isVisible());
  EXPECT_EQ(w.historyNote()->text(), "今回が最高記録です");

  // A report without a history: no table, no note.
  w.showReport("運転の記録\n", drive(), {}, "", nullptr);
  EXPECT_FALSE(table->isVisible());
  EXPECT_FALSE(w.historyNote()->isVisible());
}

}  // namespace
}  // namespace rv
