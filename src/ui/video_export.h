// Exporting a drive as a film: asks where to write it, runs railvane-headless (installed beside
// this program) with the drive's arguments and --export-video FILE, shows its progress from the
// runner's "progress N%" lines, and says at the end where the film is, or what went wrong. A
// cancelled export stops the runner and removes the partial file; a film already at that name
// stays until a new one is complete.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace rv {

struct VideoExportSetup {
  QString runner;          // empty: railvane-headless in this program's folder
  QString outputPath;      // empty: asked for with a file dialog
  bool showResult = true;  // the closing message box
};

struct VideoExportResult {
  enum class Outcome { Written, Cancelled, Failed, NotChosen };
  Outcome outcome = Outcome::NotChosen;
  QString path;     // the film's file
  QString message;  // what the closing message box says
};

// The runner's arguments name the drive (for a recording: --root, --train, --route and
// --replay FILE; or a script run).
VideoExportResult exportDriveVideo(QWidget* parent, const QStringList& runnerArguments,
                                   const VideoExportSetup& setup = {});

// The file name the dialog proposes: drive.mp4 in the user's Videos folder.
QString defaultVideoExportPath();

}  // namespace rv
