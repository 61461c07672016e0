// railvane: the desktop program.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/qt/qt_settings_store.h"
#include "platform/runtime_dir.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/text_file.h"
#include "run/drive_recording.h"
#include "ui/aux_windows.h"
#include "ui/command_line.h"
#include "ui/pack_chooser.h"
#include "ui/quit_signals.h"
#include "ui/timing.h"
#include "ui/title_window.h"
#include "ui/translations.h"
#include "ui/video_export.h"

namespace {

// Runs the program until the title window ends it. `quitSignal` receives a Ctrl+C or kill.
int run(const rv::DesktopArgs& args, int& quitSignal) {
  std::vector<std::string> qtArgs = args.qtArgs;
  std::vector<char*> qtArgv;
  for (auto& a : qtArgs) qtArgv.push_back(a.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArgs.size());
  QApplication app(qtArgc, qtArgv.data());
  QApplication::setApplicationName("鉄道運転シミュレータ");
  QApplication::setApplicationDisplayName("鉄道運転シミュレータ");
  QApplication::setQuitOnLastWindowClosed(false);
  rv::installQtTranslations(app);

  // Before the sound output: the audio library leaves handlers that it finds in place.
  rv::TitleWindow* titleWindow = nullptr;
  rv::PackChooser* chooser = nullptr;
  rv::QuitSignals quit([&](int signal) {
    quitSignal = signal;
    if (chooser) {
      chooser->reject();
    } else if (titleWindow) {
      titleWindow->endProgram();
    } else {
      QApplication::exit(0);
    }
  });
  // Without --root outside a pack folder, the user chooses the pack to open.
  if (args.root.empty() && !rv::insidePackFolder()) {
    rv::QtSettingsStore store;
    rv::PackChooser packChooser(
        {rv::defaultDemoFolders(QCoreApplication::applicationDirPath().toStdString()),
         rv::defaultPacksFolder(), rv::storedRecentPacks(store)},
        store);
    chooser = &packChooser;
    const bool chosen = packChooser.exec() == QDialog::Accepted;
    chooser = nullptr;
    if (!chosen || quitSignal != 0) return 0;
    std::error_code ec;
    std::filesystem::current_path(packChooser.chosenFolder(), ec);
    if (ec) {
      std::cerr << "railvane: cannot enter " << packChooser.chosenFolder() << "\n";
      return 2;
    }
  }
  // One sound output for the whole program; without a device the program runs silent.
  rv::SdlAudioOutput audio;
  audio.open();
  // The title window first, then the auxiliary windows (help, value display, overrun, train
  // settings, simplified controls).
  rv::TitleWindow title;
  titleWindow = &title;
  // The auxiliary windows keep their places on screen in the per-user store.
  rv::QtSettingsStore places;
  rv::AuxWindows aux(&places);
  title.setAux(&aux);
  title.setAudio(&audio);
  title.setDecoderChoice(args.decoder);
  // 動画に書き出す… of the driving window: the runner replays the recording into a film.
  title.exportDrive = [](const std::string& recording, QWidget* owner) {
    rv::exportDriveVideo(owner, {"--replay", QString::fromStdString(recording)});
  };
  aux.loadHelp();
  if (!title.startRun()) return 1;
  if (quitSignal != 0) return 0;  // it came while a message waited
  title.show();
  if (!args.replay.empty()) {
    QTimer::singleShot(0, &title, [&title, path = args.replay] { title.startReplay(path); });
  }
  // RAILVANE_TIMING: when the title window was first painted.
  struct FirstPaint : QObject {
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        rv::timingMark("title-window");
        watched->removeEventFilter(this);
      }
      return false;
    }
  } firstPaint;
  title.installEventFilter(&firstPaint);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const rv::DesktopArgs args = rv::parseDesktopArgs(argc, argv);
  switch (args.action) {
    case rv::DesktopArgs::Action::Help:
      std::cout << rv::desktopUsage();
      return 0;
    case rv::DesktopArgs::Action::Version:
      std::cout << "railvane " << RAILVANE_VERSION << "\n";
      return 0;
    case rv::DesktopArgs::Action::Wrong:
      std::cerr << "railvane: " << args.error << "\nTry 'railvane --help'.\n";
      return rv::kExitWrongArgument;
    case rv::DesktopArgs::Action::Run:
      break;
  }
  // A replay without --root opens the pack the drive was made in.
  rv::DesktopArgs a = args;
  if (a.root.empty() && !a.replay.empty()) {
    rv::DriveRecording recording;
    std::string error;
    if (rv::readDriveRecording(a.replay, recording, error) &&
        std::filesystem::exists(recording.header.choice.programFolder)) {
      a.root = recording.header.choice.programFolder;
    }
  }
  // The program folder holds the scenario pack ("railvane.dat", pictures, routes).
  if (!a.root.empty()) {
    std::error_code ec;
    std::filesystem::current_path(a.root, ec);
    if (ec) {
      std::cerr << "railvane: cannot enter " << a.root << "\n";
      return 2;
    }
  }
  rv::ensureRuntimeDir();
  int quitSignal = 0;
  const int status = run(a, quitSignal);
  // Closed as Quit closes; now end as the signal ends any program.
  if (quitSignal != 0) rv::QuitSignals::endBy(quitSignal);
  return status;
}
