// The run report in a window of its own, opened beside the title window when a run has ended. It
// does not hold the title window: the next run can be chosen while it is open. The chart of the
// drive stands above the report's lines; beside them a small table sets this drive against the
// last and the best drive of the same pack, route and train.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QWidget>
#include <vector>

#include "route/run_history.h"
#include "view/run_chart.h"

namespace rv {

// The chart of a drive, painted at the widget's size by the painter the headless runner's
// pictures come from.
class RunChartView : public QWidget {
 public:
  explicit RunChartView(QWidget* parent = nullptr);
  void setChart(const RunChart& chart);
  const RunChart& chart() const { return chart_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  RunChart chart_;
};

class RunReportWindow : public QWidget {
 public:
  explicit RunReportWindow(QWidget* owner = nullptr);

  // Shows `text` (one line per stop, never wrapped), the chart and the comparison with earlier
  // drives (`history`: its rows; `note`: what the history said, a damaged file moved aside or a
  // new best drive; empty rows hide the table) beside `main`, as large as they need where the
  // screen has room, scrolled otherwise.
  void showReport(const QString& text, const RunChart& chart,
                  const std::vector<HistoryRow>& history, const QString& note, const QWidget* main);

  QPlainTextEdit* textView() { return text_; }
  RunChartView* chartView() { return chart_; }
  QTableWidget* historyTable() { return history_; }
  QLabel* historyNote() { return note_; }

 private:
  RunChartView* chart_;
  QPlainTextEdit* text_;
  QTableWidget* history_;
  QLabel* note_;
  QScrollArea* scroll_;
  QPushButton* close_;
};

}  // namespace rv
