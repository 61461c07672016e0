/*
 * Shows the report of a run. The window holds a chart painted by paintRunChart, the report text,
 * and a table of this run, the last run and the best, inside a scroll area above a close button.
 * RunChartView keeps a copy of the chart and repaints from it. showReport fills the widgets and
 * hides the table and the note when they have no content. It then computes a window size from the
 * font metrics and places the window beside the main window through fitBeside.
 */
#include "ui/run_report_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/window_placement.h"
#include "view/qt_run_chart.h"

namespace rv {

RunChartView::RunChartView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RunChartView::setChart(const RunChart& chart) {
  // The chart is copied, so the caller's value need not outlive the view.
  chart_ = chart;
  update();
}

QSize RunChartView::sizeHint() const {
  // This preferred size feeds the window size that showReport computes.
  return {1000, 460};
}

QSize RunChartView::minimumSizeHint() const {
  return {600, 320};
}

void RunChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintRunChart(p, chart_, QRectF(rect()));
}

RunReportWindow::RunReportWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle("運転の記録");
  chart_ = new RunChartView(this);
  // The chart, table and note start hidden, and showReport shows those that have content.
  chart_->hide();
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  // Without wrapping, each report line stays on one row, which the width taken from the longest
  // line in showReport relies on.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  history_ = new QTableWidget(this);
  history_->setColumnCount(3);
  history_->setHorizontalHeaderLabels({"今回", "前回", "最高"});
  history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  history_->setSelectionMode(QAbstractItemView::NoSelection);
  history_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  history_->hide();
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  note_->hide();
  close_ = new QPushButton("閉じる", this);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  auto* history = new QVBoxLayout;
  history->addWidget(note_);
  history->addWidget(history_);
  auto* lower = new QHBoxLayout;
  lower->addWidget(text_, 1);
  lower->addLayout(history);
  // Where the screen beside the title window has too little room, the window is smaller than the
  // chart and the lines need and scrolls them; the close button stays in sight.
  auto* contents = new QWidget;
  auto* inner = new QVBoxLayout(contents);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(chart_, 1);
  inner->addLayout(lower);
  text_->setMinimumHeight(120);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(contents);
  // A resizable widget fills the viewport when there is room. Scroll bars appear only when the
  // window is smaller than the contents' minimum size.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_, 1);
  layout->addLayout(buttons);
}

void RunReportWindow::showReport(const QString& text, const RunChart& chart,
                                 const std::vector<HistoryRow>& history, const QString& note,
                                 const QWidget* main) {
  text_->setPlainText(text);
  chart_->setChart(chart);
  chart_->show();
  // Setting the row count drops the surplus rows of an earlier, longer report.
  history_->setRowCount(static_cast<int>(history.size()));
  QStringList captions;
  for (size_t i = 0; i < history.size(); ++i) {
    const HistoryRow& row = history[i];
    captions << QString::fromStdString(row.caption);
    // The cells are in the same order as the headers: now, last, best.
    const std::string* cells[] = {&row.now, &row.last, &row.best};
    for (int c = 0; c < 3; ++c) {
      history_->setItem(static_cast<int>(i), c,
                        new QTableWidgetItem(QString::fromStdString(*cells[c])));
    }
  }
  history_->setVerticalHeaderLabels(captions);
  history_->setVisible(!history.empty());
  note_->setText(note);
  note_->setVisible(!note.isEmpty());

  // As large as the longest line and all the lines need, beside the table, under the chart.
  const QFontMetrics fm(text_->font());
  int longest = 0;
  const QStringList lines = text.split('\n');
  for (const QString& line : lines) longest = std::max(longest, fm.horizontalAdvance(line));
  const QMargins m = layout()->contentsMargins();
  const int frame =
      2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin());
  // A scroll bar's width is reserved in case the text scrolls after all.
  const int scroll = text_->verticalScrollBar()->sizeHint().width();
  // The table as wide and as high as its texts: measured from them, since its columns and
  // headers take their sizes only once it is shown.
  int tableW = 0, tableH = 0;
  if (!history.empty()) {
    history_->ensurePolished();
    const QFontMetrics tm(history_->font());
    // The padding is two average characters plus 8 pixels per cell. With an average width of 7 it
    // is 22 pixels.
    const int pad = 2 * tm.averageCharWidth() + 8;
    int captionsW = 0;
    for (const QString& c : captions) captionsW = std::max(captionsW, tm.horizontalAdvance(c));
    history_->verticalHeader()->setMinimumWidth(captionsW + pad);
    tableW = captionsW + pad + 2 * history_->frameWidth() + 2;
    for (int c = 0; c < 3; ++c) {
      int w = tm.horizontalAdvance(history_->horizontalHeaderItem(c)->text());
      for (int r = 0; r < history_->rowCount(); ++r) {
        w = std::max(w, tm.horizontalAdvance(history_->item(r, c)->text()));
      }
      history_->setColumnWidth(c, w + pad);
      tableW += w + pad;
    }
    const int rowH = tm.lineSpacing() + 8;
    // The count has one row more than the data, for the header. Three rows at a line spacing of 16
    // give 4 * 24 = 96 pixels, plus the frames and 2.
    tableH = (history_->rowCount() + 1) * rowH + 2 * history_->frameWidth() + 2;
    history_->setMinimumSize(tableW, tableH);
  }
  const int textH = static_cast<int>(lines.size()) * fm.lineSpacing() + frame + scroll;
  // tableW is 0 without history, so no spacing is added for a hidden table.
  const int lowerW = longest + frame + scroll + 4 + (tableW ? tableW + layout()->spacing() : 0);
  const QSize chartSize = chart_->sizeHint();
  // The width is the wider of the lower row and the chart. The height stacks the chart, the taller
  // of the text and the table, two lines for a note and the button, with margins and spacing.
  const QSize wanted(std::max(lowerW, chartSize.width()) + m.left() + m.right() + scroll,
                     chartSize.height() + layout()->spacing() + scroll + std::max(textH, tableH) +
                         (note.isEmpty() ? 0 : fm.lineSpacing() * 2) + close_->sizeHint().height() +
                         layout()->spacing() + m.top() + m.bottom());
  const QScreen* screen =
      main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  // Beside a visible main window, fitBeside gives the place on that window's screen. Otherwise
  // only the size is set and the position is left as it is.
  if (main && main->isVisible() && screen) {
    const QRect place = fitBeside(wanted, main->frameGeometry(), screen->availableGeometry());
    resize(place.size());
    move(place.topLeft());
  } else {
    resize(wanted);
  }
  show();
  // raise brings a report window that is already open to the front when it is shown again.
  raise();
}

}  // namespace rv
