#include "ui/run_report_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/window_placement.h"

namespace rv {

RunReportWindow::RunReportWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle("運転の記録");
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  close_ = new QPushButton("閉じる", this);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
}

void RunReportWindow::showReport(const QString& text, const QWidget* main) {
  text_->setPlainText(text);
  // As large as the longest line and all the lines need.
  const QFontMetrics fm(text_->font());
  int longest = 0;
  const QStringList lines = text.split('\n');
  for (const QString& line : lines) longest = std::max(longest, fm.horizontalAdvance(line));
  const QMargins m = layout()->contentsMargins();
  const int frame =
      2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin());
  const int scroll = text_->verticalScrollBar()->sizeHint().width();
  const QSize wanted(longest + frame + scroll + m.left() + m.right() + 4,
                     static_cast<int>(lines.size()) * fm.lineSpacing() + frame + scroll +
                         close_->sizeHint().height() + layout()->spacing() + m.top() + m.bottom());
  const QScreen* screen =
      main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  if (main && main->isVisible() && screen) {
    const QRect place = fitBeside(wanted, main->frameGeometry(), screen->availableGeometry());
    resize(place.size());
    move(place.topLeft());
  } else {
    resize(wanted);
  }
  show();
  raise();
}

}  // namespace rv
