/*
 * Checks that exportDriveVideo runs an external runner with the caller's arguments plus
 * --export-video and the output path, and turns what the runner does into an outcome and a
 * message. Most cases use a shell script as the runner. The script records its arguments, finds
 * the film path and then runs a per-case body. The body may write NAME.part and rename it, print
 * progress, fail or crash. Cancelling is driven by a timer that finds the progress dialog and
 * clicks its button while exportDriveVideo is still waiting.
 */
#include "ui/video_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_util.h"

namespace fs = std::filesystem;

namespace rv {
namespace {

// A stand-in for the runner: a shell script that writes the arguments it was given to
// args.txt, then does what `body` says ($film is the file after --export-video).
std::string fakeRunner(const test::TempDir& dir, const std::string& body) {
  // The script writes each argument on its own line to args.txt, then loops over the arguments so
  // that $film holds the one after --export-video. The case body comes last.
  const std::string path = dir.file("runner.sh");
  std::ofstream(path) << "#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > '"
                      << dir.file("args.txt")
                      << "'\n"
                         "film=\"\"; prev=\"\"\n"
                         "for a in \"$@\"; do [ \"$prev\" = --export-video ] && film=\"$a\"; "
                         "prev=\"$a\"; done\n"
                      << body << "\n";
  // Mode 0755 lets exportDriveVideo execute the script directly as the runner.
  chmod(path.c_str(), 0755);
  return path;
}

// A file that cannot be opened yields an empty string, so a missing args.txt fails the comparison
// instead of crashing.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the first visible progress dialog among the top-level windows. It gives nullptr when
// none is shown, which the cancel test uses to check the dialog has closed.
QProgressDialog* progressDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

struct Case {
  const char* name;
  std::string body;
  VideoExportResult::Outcome outcome;
  const char* says;     // in the result's message
  const char* notSays;  // never in it
};

// What the runner does decides what the user is told: the film's place, the runner's own
// error text (without its progress lines), a data error the runner prints on standard output.
TEST(VideoExport, TellsWhatTheRunnerCameTo) {
  using O = VideoExportResult::Outcome;
  // In "cannot write" the body leaves $film.part behind and exits 1. In "success without a film"
  // it exits 0 but writes nothing, which still counts as Failed.
  const Case cases[] = {
      {"written",
       "for p in 0 25 50 75 100; do echo \"progress $p%\" >&2; done\n"
       "echo 'the run report' ; printf film > \"$film.part\"; mv \"$film.part\" \"$film\"",
       O::Written, "動画を書き出しました。", "progress"},
      {"cannot write",
       "echo 'progress 0%' >&2; printf x > \"$film.part\"\n"
       "echo \"cannot write $film: No space left on device\" >&2; exit 1",
       O::Failed, "No space left on device", "progress"},
      {"data error", "echo '路線ファイルに誤りがあります。'; echo 'line 12' ; exit 2", O::Failed,
       "路線ファイルに誤りがあります。", "progress"},
      {"crash", "kill -SEGV $$", O::Failed, "異常終了", "progress"},
      {"success without a film", "echo 'progress 100%' >&2; exit 0", O::Failed, "終了コード 0",
       "progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps one case's args.txt and film from satisfying the next case's
    // checks.
    test::TempDir dir;
    const std::string film = dir.file("out/drive.mp4");
    fs::create_directories(dir.file("out"));
    VideoExportSetup setup;
    setup.runner = QString::fromStdString(fakeRunner(dir, c.body));
    setup.outputPath = QString::fromStdString(film);
    setup.showResult = false;
    const QStringList args{"--root", "/packs/lumen", "--replay", "drive.rec"};
    const VideoExportResult r = exportDriveVideo(nullptr, args, setup);
    EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
    EXPECT_FALSE(r.message.contains(QString::fromUtf8(c.notSays))) << r.message.toStdString();
    // For "written" this is "--root\n/packs/lumen\n--replay\ndrive.rec\n--export-video\n" followed
    // by the film path and a newline.
    EXPECT_EQ(readText(dir.file("args.txt")),
              "--root\n/packs/lumen\n--replay\ndrive.rec\n--export-video\n" + film + "\n");
    // This holds for every case, including those whose body leaves the partial file on exit.
    EXPECT_FALSE(fs::exists(film + ".part")) << "a partial film was left";
    if (c.outcome == O::Written) {
      EXPECT_TRUE(r.message.contains(QString::fromStdString(film)));
      EXPECT_EQ(readText(film), "film");
    }
  }
}

// The progress dialog follows the runner's lines; cancelling it stops the runner at once and
// removes the partial file, while a film already at that name stays.
TEST(VideoExport, CancelStopsTheRunnerAndRemovesThePartialFile) {
  test::TempDir dir;
  const std::string film = dir.file("drive.mp4");
  std::ofstream(film) << "an older film";
  VideoExportSetup setup;
  // The exec replaces the shell with sleep, so the 42% line is followed by a process that only
  // ends if exportDriveVideo stops it.
  setup.runner = QString::fromStdString(
      fakeRunner(dir, "printf x > \"$film.part\"; echo 'progress 42%' >&2; exec sleep 60"));
  setup.outputPath = QString::fromStdString(film);
  setup.showResult = false;
  int seen = -1;
  QTimer poll;
  // Every 20 ms the lambda returns early until the dialog shows 42. It then checks the label and
  // button text and clicks cancel. The timer only fires because exportDriveVideo runs the event
  // loop while it waits.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QProgressDialog* d = progressDialog();
    if (!d || d->value() != 42) return;
    seen = d->value();
    EXPECT_EQ(d->labelText(), QString::fromUtf8("動画を書き出しています…"));
    auto* button = d->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8("キャンセル"));
    button->click();
  });
  poll.start(20);
  QElapsedTimer clock;
  clock.start();
  const VideoExportResult r = exportDriveVideo(nullptr, {"--seconds", "600"}, setup);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(r.outcome, VideoExportResult::Outcome::Cancelled);
  // Twenty seconds is far below the sixty-second sleep, so passing means the runner was stopped
  // rather than left to finish.
  EXPECT_LT(clock.elapsed(), 20000) << "the runner was not stopped";
  EXPECT_FALSE(fs::exists(film + ".part"));
  EXPECT_EQ(readText(film), "an older film");
  EXPECT_EQ(progressDialog(), nullptr);
}

TEST(VideoExport, ARunnerThatCannotStartIsNamed) {
  test::TempDir dir;
  VideoExportSetup setup;
  setup.runner = QString::fromStdString(dir.file("no-such-runner"));
  setup.outputPath = QString::fromStdString(dir.file("drive.mp4"));
  setup.showResult = false;
  // A path that does not exist cannot be started at all; the message must still name it.
  const VideoExportResult r = exportDriveVideo(nullptr, {}, setup);
  EXPECT_EQ(r.outcome, VideoExportResult::Outcome::Failed);
  EXPECT_TRUE(r.message.contains(setup.runner)) << r.message.toStdString();
}

// The real runner on the fixture scenario: a film of two seconds.
TEST(VideoExport, TheRealRunnerWritesAFilm) {
  const std::string runner = RV_BINARY_DIR "/app/railvane-headless";
  // The test is skipped rather than failed when the headless runner has not been built.
  if (!fs::exists(runner)) GTEST_SKIP() << "no runner built";
  test::TempDir dir;
  VideoExportSetup setup;
  setup.runner = QString::fromStdString(runner);
  setup.outputPath = QString::fromStdString(dir.file("drive.mp4"));
  setup.showResult = false;
  const QStringList args{"--root",    RV_FIXTURES_DIR "/scenario",
                         "--train",   "train_fixture.dat",
                         "--route",   "line_fixture.dat",
                         "--drive",   "obey",
                         "--seconds", "2",
                         "--fps",     "10"};
  const VideoExportResult r = exportDriveVideo(nullptr, args, setup);
  ASSERT_EQ(r.outcome, VideoExportResult::Outcome::Written) << r.message.toStdString();
  // Two seconds at 10 fps asks for 20 frames; more than 1000 bytes shows real content was written.
  EXPECT_GT(fs::file_size(dir.file("drive.mp4")), 1000u);
}

}  // namespace
}  // namespace rv
