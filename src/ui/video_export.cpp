/*
 * Takes or asks for the film's path, starts the headless runner with the drive's arguments plus
 * --export-video, and runs a local event loop while a window-modal progress dialog follows the
 * runner. RunnerOutput cuts the runner's standard error into lines: progress lines move the bar,
 * the others are kept for a failure message. Once the loop ends, the outcome comes from how the
 * runner ended and whether the film exists. On cancel or failure the partial file is removed, and
 * the message is built from the kept lines, standard output for exit code 2, or the exit status.
 */
#include "ui/video_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/movie_writer.h"

namespace rv {
namespace {

const char* kTitle = "動画の書き出し";

// The runner's standard error: "progress N%" lines move the bar; every other line is kept for
// the message when the export fails.
class RunnerOutput {
 public:
  // Takes what arrived; the last percent seen, or -1.
  int take(const QByteArray& bytes) {
    // A read can end mid-line, so bytes pile up here and only complete lines up to '\n' are taken;
    // the rest waits for the next call or for text().
    pending_ += bytes;
    int percent = -1;
    // Anchored and at most three digits, so "progress 150%" still matches and min() caps it at
    // 100.
    static const QRegularExpression progress(QStringLiteral("^progress (\\d{1,3})%$"));
    for (int end; (end = pending_.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
      pending_.remove(0, end + 1);
      const auto match = progress.match(line);
      if (match.hasMatch()) {
        // When one chunk holds several progress lines, the last one wins.
        percent = std::min(100, match.captured(1).toInt());
      } else if (!line.isEmpty()) {
        text_ += line + '\n';
      }
    }
    return percent;
  }
  // The unfinished last line still pending is included, so an error line without a final newline
  // is not lost.
  QString text() const { return (text_ + QString::fromUtf8(pending_)).trimmed(); }

 private:
  QByteArray pending_;
  QString text_;
};

}  // namespace

QString defaultVideoExportPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  // The Videos location may be unknown; the home folder stands in.
  if (folder.isEmpty()) folder = QDir::homePath();
  return QDir(folder).filePath(QStringLiteral("drive.mp4"));
}

VideoExportResult exportDriveVideo(QWidget* parent, const QStringList& runnerArguments,
                                   const VideoExportSetup& setup) {
  VideoExportResult result;
  QString path = setup.outputPath;
  if (path.isEmpty()) {
    path = QFileDialog::getSaveFileName(parent, QString::fromUtf8("動画に書き出す"),
                                        defaultVideoExportPath(),
                                        QString::fromUtf8("MP4 動画 (*.mp4)"));
    // A cancelled file dialog returns NotChosen with an empty path, and no runner is started.
    if (path.isEmpty()) return result;
    // "drive" becomes "drive.mp4"; a name that has any suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".mp4");
  }
  result.path = QFileInfo(path).absoluteFilePath();
  // The film is written under this name until it is complete; it is what a cancel or failure
  // removes.
  const QString partial =
      QString::fromStdString(MovieWriter::partialPath(result.path.toStdString()));
  const QString runner = setup.runner.isEmpty() ? QDir(QCoreApplication::applicationDirPath())
                                                      .filePath(QStringLiteral("railvane-headless"))
                                                : setup.runner;

  QProcess process;
  process.setProgram(runner);
  process.setArguments(runnerArguments +
                       QStringList{QStringLiteral("--export-video"), result.path});
  QProgressDialog dialog(QString::fromUtf8("動画を書き出しています…"),
                         QString::fromUtf8("キャンセル"), 0, 100, parent);
  dialog.setWindowTitle(QString::fromUtf8(kTitle));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  // Without these, reaching 100 would hide or reset the dialog while the runner is still closing
  // the file; it is hidden only after the loop ends.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setValue(0);

  RunnerOutput errors;
  QByteArray output;
  QEventLoop loop;
  bool cancelled = false;
  QObject::connect(&process, &QProcess::readyReadStandardError, &dialog, [&] {
    const int percent = errors.take(process.readAllStandardError());
    if (percent >= 0 && !cancelled) dialog.setValue(percent);
  });
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &dialog,
                   [&] { output += process.readAllStandardOutput(); });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // Only FailedToStart ends the loop here: after a crash the runner still emits finished, which
  // ends it.
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) loop.quit();
  });
  QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    // Killing the runner makes it finish, and finished ends the loop.
    process.kill();
  });
  process.start();
  dialog.show();
  loop.exec();
  // The QProcess must not be destroyed with a live runner, so one still running is killed and
  // waited for up to five seconds.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
  }
  // Drains what arrived after the last ready-read signal, so the runner's final lines are kept.
  errors.take(process.readAllStandardError());
  output += process.readAllStandardOutput();
  dialog.hide();

  const bool completed = process.error() != QProcess::FailedToStart &&
                         process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  // Checked before cancelled: a runner that ended with code 0 and left the film counts as written
  // even if Cancel was pressed.
  if (completed && QFileInfo::exists(result.path)) {
    result.outcome = VideoExportResult::Outcome::Written;
    result.message =
        QString::fromUtf8("動画を書き出しました。\n") + QDir::toNativeSeparators(result.path);
  } else if (cancelled) {
    QFile::remove(partial);
    result.outcome = VideoExportResult::Outcome::Cancelled;
  } else {
    QFile::remove(partial);
    result.outcome = VideoExportResult::Outcome::Failed;
    QString why;
    if (process.error() == QProcess::FailedToStart) {
      why = QString::fromUtf8("書き出しのプログラムを起動できません: ") + runner + " (" +
            process.errorString() + ")";
    } else {
      // A data error is printed on standard output, as the desktop would show it.
      why = errors.text();
      // For exit code 2 the runner's standard output comes before the error lines.
      if (process.exitCode() == 2)
        why = (QString::fromUtf8(output).trimmed() + '\n' + why).trimmed();
      if (why.isEmpty()) {
        why = process.exitStatus() == QProcess::CrashExit
                  ? QString::fromUtf8("書き出しのプログラムが異常終了しました。")
                  : QString::fromUtf8("書き出しのプログラムが終了コード %1 で終わりました。")
                        .arg(process.exitCode());
      }
    }
    result.message = QString::fromUtf8("動画を書き出せませんでした。\n") + why;
  }
  // A cancelled export gets no closing message box.
  if (setup.showResult && result.outcome != VideoExportResult::Outcome::Cancelled) {
    if (result.outcome == VideoExportResult::Outcome::Written) {
      QMessageBox::information(parent, QString::fromUtf8(kTitle), result.message);
    } else {
      QMessageBox::warning(parent, QString::fromUtf8(kTitle), result.message);
    }
  }
  return result;
}

}  // namespace rv
