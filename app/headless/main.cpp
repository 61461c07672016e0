// railvane-headless: runs or checks a scenario without a display or a sound card.
#include <QGuiApplication>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <string>

#include "data/route_reader.h"
#include "platform/file_resolve.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "platform/qt/qt_picture_loader.h"
#include "run/session.h"
#include "run/startup.h"

namespace {

struct Args {
  bool check = false;
  rv::ScenarioChoice choice;
};

void usage() {
  std::cerr << "usage: railvane-headless --check --root DIR --train FILE --route FILE\n"
               "                         [--start K] [--end K]\n";
}

bool parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value for " + k);
      return argv[++i];
    };
    if (k == "--check") {
      a.check = true;
    } else if (k == "--root") {
      a.choice.programFolder = std::filesystem::absolute(value()).lexically_normal().string();
      if (!a.choice.programFolder.empty() && a.choice.programFolder.back() != '/') {
        a.choice.programFolder += '/';
      }
    } else if (k == "--train") {
      std::string t = value();
      size_t cut = t.find_last_of("/\\");
      if (cut != std::string::npos) {
        a.choice.vehicleFolder = t.substr(0, cut + 1);
        a.choice.vehicleFileName = t.substr(cut + 1);
      } else {
        a.choice.vehicleFileName = t;
      }
    } else if (k == "--route") {
      a.choice.routeFileName = value();
    } else if (k == "--start") {
      a.choice.startStationIndex = std::stoi(value());
    } else if (k == "--end") {
      a.choice.endStationIndex = std::stoi(value());
    } else {
      return false;
    }
  }
  return !a.choice.routeFileName.empty() && !a.choice.vehicleFileName.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  try {
    if (!parseArgs(argc, argv, args)) {
      usage();
      return 64;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    usage();
    return 64;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  rv::RecordingUi ui;
  rv::MemoryMixer mixer;
  rv::MemoryStore store;
  rv::QtPictureLoader pictures;
  rv::NullVideoSource video;
  rv::DefaultRandom random;
  rv::DrivingSession session(rv::Ports{ui, mixer, store, pictures, video, random});

  // The program folder is the current folder of a run: built-in trains and the title pictures
  // are found there.
  if (args.choice.programFolder.empty()) {
    args.choice.programFolder = std::filesystem::current_path().string() + "/";
  }
  if (chdir(args.choice.programFolder.c_str()) != 0) {
    std::cout << "cannot enter " << args.choice.programFolder << "\n";
    return 2;
  }
  if (auto err = rv::loadRunData(session, args.choice)) {
    for (const auto& m : err->messages) std::cout << m << "\n";
    std::cout << err->where() << "\n";
    if (!err->detail.empty()) std::cout << err->detail << "\n";
    return 2;
  }
  auto& st = session.st;
  rv::deriveRoutePositions(st.route, st.settings.videoFps);
  for (const auto& w : rv::speedProfileWarnings(st.route)) std::cout << "warning: " << w << "\n";
  const auto& units = st.route.speedUnits;
  double lengthM = units.empty() ? 0 : units[units.count() - 1].endPosition / 100.0;
  std::string videoFile = st.settings.videoFolder + st.route.videoName + ".avi";
  bool videoThere = rv::dataFileExists(st.programFolder + videoFile);
  std::printf("OK: %s, %d stations, %d signals, speed profile %.0f m, video %s%s\n",
              st.route.lineName.c_str(), st.route.stationCount(), st.route.signalCount(), lengthM,
              videoFile.c_str(), videoThere ? "" : " (missing)");
  return 0;
}
