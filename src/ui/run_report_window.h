// The run report in a window of its own, opened beside the title window when a run has ended. It
// does not hold the title window: the next run can be chosen while it is open.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace rv {

class RunReportWindow : public QWidget {
 public:
  explicit RunReportWindow(QWidget* owner = nullptr);

  // Shows `text` (one line per stop, never wrapped) beside `main`, as large as the lines need
  // where the screen has room, scrolled otherwise.
  void showReport(const QString& text, const QWidget* main);

  QPlainTextEdit* textView() { return text_; }

 private:
  QPlainTextEdit* text_;
  QPushButton* close_;
};

}  // namespace rv
