// railvane: the desktop program.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/sdl/sdl_audio.h"
#include "ui/aux_windows.h"
#include "ui/title_window.h"

int main(int argc, char** argv) {
  // The program folder holds the scenario pack ("railvane.dat", pictures, routes); --root names
  // it, otherwise the current folder is used.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0) {
      std::error_code ec;
      std::filesystem::current_path(argv[i + 1], ec);
      if (ec) {
        std::cerr << "cannot enter " << argv[i + 1] << "\n";
        return 2;
      }
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("鉄道運転シミュレータ");
  QApplication::setApplicationDisplayName("鉄道運転シミュレータ");
  QApplication::setQuitOnLastWindowClosed(false);

  // The title window first, then the auxiliary windows (help, value display, overrun, train
  // settings, simplified controls).
  // One sound output for the whole program; without a device the program runs silent.
  rv::SdlAudioOutput audio;
  audio.open();
  rv::TitleWindow title;
  rv::AuxWindows aux;
  title.setAux(&aux);
  title.setAudio(&audio);
  aux.loadHelp();
  if (!title.FormCreate()) return 1;
  title.show();
  return app.exec();
}
