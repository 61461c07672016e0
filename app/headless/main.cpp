// railvane-headless: runs or checks a scenario without a display or a sound card.
#include <unistd.h>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "data/route_reader.h"
#include "headless_view.h"
#include "platform/file_resolve.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "platform/qt/qt_picture_loader.h"
#include "run/environment.h"
#include "run/form_create.h"
#include "run/session.h"
#include "run/startup.h"
#include "run_loop.h"
#include "script.h"

namespace {

enum class Mode { Run, Check, Bench };

// Every option of the program, parsed in one place.
struct Args {
  Mode mode = Mode::Run;
  rv::ScenarioChoice choice;
  std::string scriptPath;
  std::string tracePath;
  double frameMs = 16.667;
  double seconds = 60;
  bool secondsGiven = false;
};

void usage() {
  std::cerr
      << "usage: railvane-headless --root DIR --train FILE --route FILE [--start K] [--end K]\n"
         "                         [--script FILE] [--frame-ms 16.667] [--seconds N]\n"
         "                         [--trace FILE.csv] [--video] [--snapshot T FILE.png]\n"
         "       railvane-headless --check --root DIR --train FILE --route FILE\n"
         "       railvane-headless --bench --root DIR --train FILE --route FILE [--seconds N]\n"
         "                         [--script FILE]   (one hour by default, no trace)\n";
}

double positiveNumber(const std::string& option, const std::string& text) {
  size_t used = 0;
  double v = std::stod(text, &used);
  if (used != text.size() || !(v > 0))
    throw std::runtime_error(option + " needs a positive number");
  return v;
}

bool parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value for " + k);
      return argv[++i];
    };
    if (k == "--check") {
      a.mode = Mode::Check;
    } else if (k == "--bench") {
      a.mode = Mode::Bench;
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
    } else if (k == "--script") {
      a.scriptPath = std::filesystem::absolute(value()).string();
    } else if (k == "--trace") {
      a.tracePath = std::filesystem::absolute(value()).string();
    } else if (k == "--frame-ms") {
      a.frameMs = positiveNumber(k, value());
    } else if (k == "--seconds") {
      a.seconds = positiveNumber(k, value());
      a.secondsGiven = true;
    } else {
      return false;
    }
  }
  if (a.mode == Mode::Bench && !a.secondsGiven) a.seconds = 3600;
  return !a.choice.routeFileName.empty() && !a.choice.vehicleFileName.empty();
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void printError(const rv::LoadError& err) {
  for (const auto& m : err.messages) std::cout << m << "\n";
  std::cout << err.where() << "\n";
  if (!err.detail.empty()) std::cout << err.detail << "\n";
}

int check(rv::DrivingSession& session) {
  auto& st = session.st;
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

int run(rv::DrivingSession& session, const Args& args, const std::vector<rv::ScriptEvent>& script) {
  // The run starts at once, as the driving window starts it after its set-up.
  session.start1Click();

  rv::RunOptions options;
  options.frameMs = args.frameMs;
  options.seconds = args.seconds;
  options.warnings = stderr;
  std::FILE* trace = nullptr;
  if (args.mode == Mode::Run && !args.tracePath.empty()) {
    trace = std::fopen(args.tracePath.c_str(), "w");
    if (!trace) {
      std::cout << "cannot write " << args.tracePath << "\n";
      return 2;
    }
    options.trace = trace;
  }
  const auto began = std::chrono::steady_clock::now();
  rv::RunResult result = rv::runSimulated(session, script, options);
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (trace) std::fclose(trace);
  if (args.mode == Mode::Bench) {
    const double simS = result.simulatedMs / 1000.0;
    std::printf("simulated %.0f s (%ld ticks, %ld passes of %.3f ms) in %.3f s: %.0f x real time\n",
                simS, result.ticks, result.passes, args.frameMs, wallS,
                wallS > 0 ? simS / wallS : 0.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  rv::HeadlessView headlessView;
  if (std::string error; !headlessView.takeOptions(argc, argv, error)) {
    std::cerr << error << "\n";
    usage();
    return 64;
  }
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
  std::vector<rv::ScriptEvent> script;
  if (!args.scriptPath.empty()) {
    std::string text, error;
    if (!readFile(args.scriptPath, text)) {
      std::cerr << "cannot read " << args.scriptPath << "\n";
      return 64;
    }
    if (!rv::parseScript(text, script, error)) {
      std::cerr << error << "\n";
      return 64;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  rv::RecordingUi ui;
  rv::MemoryMixer mixer;
  rv::MemoryStore store;
  rv::QtPictureLoader pictures;
  rv::VideoSource& video = headlessView.videoSource();
  rv::DefaultRandom random;
  rv::DrivingSession session(rv::Ports{ui, mixer, store, pictures, video, random});
  // Sounds end after their length on the simulated clock.
  mixer.setClock([&session] { return session.st.lastStepMs; });

  // The program folder is the current folder of a run: built-in trains and the title pictures
  // are found there.
  if (args.choice.programFolder.empty()) {
    args.choice.programFolder = std::filesystem::current_path().string() + "/";
  }
  if (chdir(args.choice.programFolder.c_str()) != 0) {
    std::cout << "cannot enter " << args.choice.programFolder << "\n";
    return 2;
  }
  // Every loading stage exactly as the driving window runs them.
  const size_t messagesBefore = ui.messages.size();
  std::optional<rv::LoadError> err;
  try {
    err = rv::FormCreate(session, args.choice);
  } catch (const std::exception& e) {
    err = rv::LoadError{{e.what()}, "", 0, "", ""};
  }
  for (size_t i = messagesBefore; i < ui.messages.size(); ++i) std::cout << ui.messages[i] << "\n";
  if (err) {
    printError(*err);
    return 2;
  }
  if (args.mode == Mode::Check) return check(session);
  headlessView.attach(session, pictures, ui);
  int status = run(session, args, script);
  return headlessView.finish() || status != 0 ? status : 1;
}
