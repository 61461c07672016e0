// railvane-headless: runs or checks a scenario without a display or a sound card.
#include <unistd.h>
#include <QGuiApplication>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "autodrive.h"
#include "controls/game_controller.h"
#include "data/route_reader.h"
#include "headless_view.h"
#include "headless_windows.h"
#include "movie_export.h"
#include "platform/file_resolve.h"
#include "platform/memory/memory_controller.h"
#include "platform/memory/memory_mixer.h"
#include "platform/memory/memory_store.h"
#include "platform/memory/recording_ui.h"
#include "platform/mixer_kernel.h"
#include "platform/qt/qt_picture_loader.h"
#include "platform/qt/qt_settings_store.h"
#include "platform/runtime_dir.h"
#include "platform/text_file.h"
#include "platform/wave_file.h"
#include "route/run_history.h"
#include "route/run_report.h"
#include "run/drive_recording.h"
#include "run/environment.h"
#include "run/form_create.h"
#include "run/line_data.h"
#include "run/recorded_ports.h"
#include "run/session.h"
#include "run/startup.h"
#include "run/trace.h"
#include "run_loop.h"
#include "script.h"
#include "sound/callouts.h"
#include "sound_capture.h"
#include "state/channels.h"
#include "view/qt_run_chart.h"
#include "view/run_chart.h"
#include "view/video_frames.h"

namespace {

// The per-user store of a run: a file in a temporary folder of its own, removed at the end of the
// run. When no temporary folder can be made (TMPDIR names a missing folder, the disk is full)
// the store holds nothing and every write fails saying why: a save never lands in a folder that
// other runs share.
class RunStore : public rv::KeyValueStore {
 public:
  // mkdtemp replaces the XXXXXX in place and creates a folder of unique name, and the store is an
  // INI file inside it. On failure store_ stays null, and why_ names the folder tried and the
  // error: from the error code when temp_directory_path failed, else from the errno that mkdtemp
  // set.
  RunStore() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "railvane-store-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) {
      folder_ = pattern;
      store_ = std::make_unique<rv::QtSettingsStore>(folder_ + "/railvane.ini");
      return;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    why_ = "the run's store needs a temporary folder, and none can be made in " +
           (tmpdir && *tmpdir ? std::string(tmpdir) + " (TMPDIR)" : std::string("/tmp")) + ": " +
           (ec ? ec.message() : std::string(std::strerror(errno)));
  }
  // The settings store is released before its folder is removed, so its file is closed first;
  // errors from the removal are ignored.
  ~RunStore() override {
    store_.reset();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  // Without a store every read finds nothing.
  std::optional<int32_t> readInt(const std::string& key, const std::string& name) override {
    return store_ ? store_->readInt(key, name) : std::nullopt;
  }
  std::optional<std::string> readText(const std::string& key, const std::string& name) override {
    return store_ ? store_->readText(key, name) : std::nullopt;
  }
  bool write(const std::string& key,
             const std::vector<std::pair<std::string, rv::StoreValue>>& values) override {
    // Without a store every write fails, and lastWriteError then gives why_.
    return store_ && store_->write(key, values);
  }
  std::string lastWriteError() const override { return store_ ? store_->lastWriteError() : why_; }

 private:
  std::string folder_;
  std::string why_;
  std::unique_ptr<rv::QtSettingsStore> store_;
};

// Run drives and writes the outputs. Check loads and verifies the files, then exits. Bench runs
// without a trace and reports the speed.
enum class Mode { Run, Check, Bench };

constexpr double kMaxSeconds = 864000;  // ten days of simulated time

// Every option of the program, parsed in one place.
struct Args {
  Mode mode = Mode::Run;
  rv::ScenarioChoice choice;
  std::string scriptPath;
  std::string tracePath;
  std::string logPath;
  rv::DriveMode drive = rv::DriveMode::None;
  std::string audioPath;
  std::string soundLogPath;
  std::string reportPath;
  std::string chartPath;      // the chart of the drive
  std::string lineChartPath;  // the chart of the route alone, drawn instead of a run
  std::string historyPath;
  // Milliseconds of simulated time per idle pass; 16.667 gives 60 passes a second.
  double frameMs = 16.667;
  double seconds = 60;
  // Lets --bench keep a --seconds the caller gave instead of its 3600 default, and lets a replay
  // keep it instead of running the whole recording.
  bool secondsGiven = false;
  int controllerKind = 0;  // 0: no game controller
  std::string recordPath;  // --record: the run as a drive recording
  std::string replayPath;  // --replay: the drive recording to run
  // With --replay, whether --root replaces the recording's program folder.
  bool rootGiven = false;
};

const char* kUsage =
    "usage: railvane-headless --root DIR --train FILE --route FILE [--start K] [--end K]\n"
    "                         [--script FILE] [--frame-ms MS] [--seconds S]\n"
    "                         [--trace FILE.csv] [--log FILE.csv] [--drive obey|ignore]\n"
    "                         [--audio FILE.wav] [--sound-log FILE.csv] [--report FILE.json]\n"
    "                         [--video | --video-direct | --video-async]\n"
    "                         [--decoder auto|software] [--snapshot T FILE.png]... [--size WxH]\n"
    "                         [--controller-kind N] [--export-video FILE.mp4 [--fps N]]\n"
    "                         [--progress] [--record FILE] [--chart FILE.png|svg]\n"
    "                         [--history FILE]\n"
    "       railvane-headless --replay FILE [--root DIR] [--seconds S] [--trace FILE.csv]\n"
    "                         [--export-video FILE.mp4 [--fps N]] [--chart FILE.png|svg] ...\n"
    "       railvane-headless --line-chart FILE.png|svg --root DIR --route FILE [--train FILE]\n"
    "       railvane-headless --check --root DIR --train FILE --route FILE\n"
    "       railvane-headless --bench --root DIR --train FILE --route FILE [--seconds S]\n"
    "                         [--script FILE]\n"
    "       railvane-headless --help | --version\n";

// The short usage on stderr, after every argument error.
void usage() {
  std::cerr << kUsage << "(--help describes every option)\n";
}

// The full help on stdout. The trace columns are listed from traceHeader() itself, so the text
// always matches the trace.
void help() {
  std::cout
      << "railvane-headless runs or checks a Railvane scenario without a display or sound card,\n"
         "on a simulated clock: an idle pass (the displayed frame and one dynamics step) every\n"
         "frame time, a tick every 100 ms, script events delivered before the tick and the pass\n"
         "of their instant.\n\n"
      << kUsage
      << "\nOptions:\n"
         "  --root DIR         the program folder: railvane.dat, mascon.dat and the pack's files\n"
         "                     (default: the current folder)\n"
         "  --train FILE       the vehicle file, as the title window names it (a path with a\n"
         "                     folder names the vehicle folder too)\n"
         "  --route FILE       the route file in the program folder\n"
         "  --start K          start at station K of the route (0 = the route's start; default 0)\n"
         "  --end K            the run ends at station K, once the train stands there as at the\n"
         "                     last stop (a station after the start at which the train stops;\n"
         "                     default: the route's last station)\n"
         "  --script FILE      input events, one per line (below)\n"
         "  --frame-ms MS      milliseconds of simulated time per idle pass, 1 ... 1000\n"
         "                     (default 16.667, 60 passes per second)\n"
         "  --seconds S        seconds of simulated time to run, above 0 and at most 864000\n"
         "                     (default 60; --bench: 3600)\n"
         "  --trace FILE.csv   one CSV row of the driving state after every tick (below)\n"
         "  --log FILE.csv     the train protection log: columns time_ms,text, one row per line\n"
         "                     the protection writes (patterns, brakes, confirmations)\n"
         "  --drive obey|ignore  an automatic driver besides the script: obey drives to every\n"
         "                     stop, keeps to the limits and the signals and confirms the bell;\n"
         "                     ignore takes full power and never brakes or confirms\n"
         "  --audio FILE.wav   the run's mixed sound, rendered in simulated time (44 100 Hz,\n"
         "                     16-bit stereo; the same bytes on every run; beyond 4 GB, about\n"
         "                     6 h 45 min, the file is RF64)\n"
         "  --sound-log FILE.csv\n"
         "                     after every tick one row per sound channel whose state changed:\n"
         "                     time_ms,channel,status,volume,pan,rate,clip (status 1 playing\n"
         "                     once, 5 looping; volume in hundredths of a dB; rate the ratio;\n"
         "                     clip on the call-out channel's rows: the call-out clip it was\n"
         "                     given, by its number, or \"sign N\" / \"limit N\" of the sign and\n"
         "                     limit lists; a new clip writes a row)\n"
         "  --report FILE.json the run report: every stop at a station (stop error in cm,\n"
         "                     positive beyond the stop position; arrival, departure and the\n"
         "                     timetable's departure), protection interventions and the\n"
         "                     highest overspeed; a summary is printed at the end of a run\n"
         "  --chart FILE.png|svg\n"
         "                     the chart of the drive along the line: speed, the film's\n"
         "                     speed and the limit in force (km/h) over the distance (km), the\n"
         "                     signals passed with their aspects, the stations with the stop\n"
         "                     errors, the protection's bells and brakes; PNG or SVG by the\n"
         "                     file's ending\n"
         "  --history FILE     add the drive to the history file FILE (as the desktop adds it\n"
         "                     to its history) and print it beside the last and the best\n"
         "                     drive of the same pack, route and train\n"
         "  --line-chart FILE.png|svg\n"
         "                     draw the route alone instead of running it: the speed profile,\n"
         "                     the limits, the gradients, the signals and the stations along\n"
         "                     the line (--train only picks the route's [Monitor] section)\n"
         "  --video            decode the route video (default: no decoding) on a decoder thread\n"
         "                     that decodes ahead; every pass shows the frame its position asks\n"
         "                     for, waiting for a seek when it must\n"
         "  --video-direct     the same, decoded on the pass's own thread (no decoder thread)\n"
         "  --video-async      the same, but a seek runs on while the passes go on, the last "
         "frame\n"
         "                     staying on show, as in the desktop program\n"
         "  --decoder auto|software\n"
         "                     auto (the default): VA-API when the machine has it, else software\n"
         "                     decoding; software: never VA-API\n"
         "  --snapshot T FILE.png\n"
         "                     write the composed cab view of the first idle pass at or after\n"
         "                     T ms of simulated time; may be given several times\n"
         "  --size WxH         compose the snapshots scaled to fit W x H pixels (aspect kept),\n"
         "                     as a driving window of that size shows the view\n"
         "  --export-video FILE.mp4\n"
         "                     write the run as a film: the composed cab view (as --snapshot\n"
         "                     writes it, at the --size scale; default the view's own size)\n"
         "                     and the mixed sound (as --audio renders it), H.264 and AAC\n"
         "                     (44 100 Hz stereo) in MP4; frame k shows the first idle pass at\n"
         "                     or after k/fps s of simulated time; decodes the route video as\n"
         "                     --video unless another video option is given. The file is\n"
         "                     written as FILE.mp4.part and renamed when it is complete\n"
         "  --fps N            the film's frames a second, 1 ... 120 (default 30)\n"
         "  --progress         print \"progress N%\" lines on standard error as the simulated\n"
         "                     time passes (always with --export-video)\n"
         "  --controller-kind N\n"
         "                     read an in-memory game controller as controller kind N of the\n"
         "                     Controller menu (1, 2 or 3), set by \"controller\" events\n"
         "  --record FILE      write the run as a drive recording: the scenario, every pass\n"
         "                     and tick, every script event and turn of the automatic driver,\n"
         "                     and what the run read of the mixer, the controller and the store\n"
         "  --replay FILE      run a drive recording (the desktop's or --record's) instead of a\n"
         "                     scenario and a script: the same trace, log, report and sound as\n"
         "                     the drive; --root names the pack's folder when it is not where\n"
         "                     the recording was made; --seconds stops it early\n"
         "  --check            load every file of the run as the driving window does, open the\n"
         "                     video and decode its first frame, decode every sound; report\n"
         "                     what was checked and every fault, then exit\n"
         "  --bench            run without trace and report how many times faster than real\n"
         "                     time the simulation ran\n"
         "  --help             this text\n"
         "  --version          the version\n"
         "\nFiles the runner writes (trace, log, audio, sound log, report, snapshots, film, "
         "window\n"
         "pictures) are named relative to the current folder, and never lie in the pack's\n"
         "folder or the vehicle's folder, nor replace the script.\n"
         "\nScript: one event per line, TIME_MS COMMAND [ARGUMENTS]; TIME_MS is simulated time in\n"
         "milliseconds (digits, optionally a decimal point); '#' starts a comment line.\n"
         "  power+ power- brake+ brake-   handle steps (one handle: towards power / brake)\n"
         "  eb                            emergency brake\n"
         "  neutral                       both handles to neutral\n"
         "  reverser f|n|b                the reverser, with its interlock\n"
         "  notch P B                     absolute positions as a controller gives them\n"
         "  key NAME, keyup NAME          a key going down or up (z, a, Shift+F2, space, Return, "
         "...)\n"
         "  char C                        a typed character (a letter, a digit, space, ...)\n"
         "  controller X Y BUTTONS        the in-memory game controller's raw axes (-32768 ...\n"
         "                                32767) and a mask of its pressed buttons 0 ... 15\n"
         "                                (decimal or 0x hexadecimal); needs --controller-kind\n"
         "  serial TEXT                   a message of the serial master controller (the rest\n"
         "                                of the line; the carriage return is added)\n"
         "  move K                        the Move menu's station K (its number in the route)\n"
         "                                (K, N, P and B are decimal)\n"
         "  reload-speed-profile          the value display's SU再読込: the route's\n"
         "                                [SpeedUnit] read again and applied (standing only)\n"
         "  option NAME                   switch a Display menu option on or off: callouts,\n"
         "                                advice, stoplines, effects or labels\n"
         "  freeze-speed                  the value display's speed hold, on or off\n"
         "  save N, load N                save into or restore from slot N (1 ... 3); the store\n"
         "                                is a temporary folder of the run (without one, saving\n"
         "                                says it cannot)\n"
         "  window NAME [FILE.png]        open an auxiliary window (value, simple, settings,\n"
         "                                help, overrun); its picture after the next tick,\n"
         "                                painted from what the desktop's window would show\n"
         "\nTrace columns (real units; forces in N, pressures in kPa, speeds in km/h, positions\n"
         "in cm; fixed-point values printed with four decimals):\n  ";
  std::string header = rv::traceHeader();
  // A trailing newline would otherwise become part of the last column's name.
  if (!header.empty() && header.back() == '\n') header.pop_back();
  // The column count starts at 2 for the two-space indent, and a name that would pass column 90
  // starts a new indented line. Example: at column 85 a six-letter name needs 85 + 6 + 1 = 92 >
  // 90, so it wraps.
  size_t column = 2;
  for (size_t at = 0; at < header.size();) {
    size_t comma = header.find(',', at);
    std::string name =
        header.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? header.size() : comma + 1;
    if (column + name.size() + 1 > 90) {
      std::cout << "\n  ";
      column = 2;
    }
    // A comma follows every name but the last, which ends the line.
    std::cout << name << (at < header.size() ? "," : "\n");
    column += name.size() + 1;
  }
  std::cout << "\nExit status: 0 a completed run or check; 1 a run or check that found a fault\n"
               "(a file that cannot be written, a video or sound that cannot be used); 2 a data\n"
               "error that stops the run (the message the desktop shows is printed); 64 a wrong\n"
               "argument or script.\n";
}

// A plain decimal number within [min, max], for options measured in time.
double rangedNumber(const std::string& option, const std::string& text, double min, double max,
                    const char* range) {
  // Throws rather than returning, so runMain prints the message and the usage and exits with 64;
  // excerpt keeps a huge argument from flooding the message.
  double v = 0;
  if (!rv::parsePlainDecimal(text, v) || v < min || v > max) {
    throw std::runtime_error(option + " takes " + range + ", not \"" + rv::excerpt(text, 40) +
                             "\"");
  }
  return v;
}

// stoi throws on text with no number or out of int range, and `used` catches trailing text: "12"
// gives 12, while "12x" and "x" throw the same message.
int wholeNumber(const std::string& option, const std::string& text) {
  try {
    size_t used = 0;
    const int v = std::stoi(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw std::runtime_error(option + " takes a whole number, not \"" + rv::excerpt(text, 40) + "\"");
}

// Returns false on an unknown argument, or when a plain run lacks --route or lacks both --train
// and --line-chart; malformed values throw. The options of HeadlessView and MovieExport are
// already gone from argv.
bool parseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    // Consumes the next argument, so `i` skips it; a last argument with no value throws.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value for " + k);
      return argv[++i];
    };
    if (k == "--check") {
      a.mode = Mode::Check;
    } else if (k == "--bench") {
      a.mode = Mode::Bench;
    } else if (k == "--record") {
      // Files are made absolute now, against the caller's folder, because the run later changes
      // into the program folder.
      a.recordPath = std::filesystem::absolute(value()).string();
    } else if (k == "--replay") {
      a.replayPath = std::filesystem::absolute(value()).string();
    } else if (k == "--root") {
      a.rootGiven = true;
      // Normalised and given a trailing slash so that file names can be appended: --root pack
      // given in /home/u becomes /home/u/pack/.
      a.choice.programFolder = std::filesystem::absolute(value()).lexically_normal().string();
      if (!a.choice.programFolder.empty() && a.choice.programFolder.back() != '/') {
        a.choice.programFolder += '/';
      }
    } else if (k == "--train") {
      std::string t = value();
      // Either separator splits: trains/ec/car.dat gives the folder trains/ec/ and the file
      // car.dat, and a bare name leaves the vehicle folder as it was.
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
      a.choice.startStationIndex = wholeNumber(k, value());
    } else if (k == "--end") {
      a.choice.endStationIndex = wholeNumber(k, value());
    } else if (k == "--script") {
      a.scriptPath = std::filesystem::absolute(value()).string();
    } else if (k == "--trace") {
      a.tracePath = std::filesystem::absolute(value()).string();
    } else if (k == "--log") {
      a.logPath = std::filesystem::absolute(value()).string();
    } else if (k == "--drive") {
      const std::string mode = value();
      a.drive = rv::parseDriveMode(mode);
      if (a.drive == rv::DriveMode::None) {
        throw std::runtime_error("--drive takes obey or ignore, not \"" + rv::excerpt(mode, 40) +
                                 "\"");
      }
    } else if (k == "--audio") {
      a.audioPath = std::filesystem::absolute(value()).string();
    } else if (k == "--sound-log") {
      a.soundLogPath = std::filesystem::absolute(value()).string();
    } else if (k == "--report") {
      a.reportPath = std::filesystem::absolute(value()).string();
    } else if (k == "--chart" || k == "--line-chart") {
      const std::string file = value();
      std::string suffix = std::filesystem::path(file).extension().string();
      // Lowercased, so photo.PNG is accepted as PNG.
      for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (suffix != ".png" && suffix != ".svg") {
        throw std::runtime_error(k + " takes a file ending in .png or .svg, not \"" +
                                 rv::excerpt(file, 80) + "\"");
      }
      (k == "--chart" ? a.chartPath : a.lineChartPath) = std::filesystem::absolute(file).string();
    } else if (k == "--history") {
      a.historyPath = std::filesystem::absolute(value()).string();
    } else if (k == "--frame-ms") {
      a.frameMs = rangedNumber(k, value(), 1, 1000, "milliseconds from 1 to 1000");
    } else if (k == "--controller-kind") {
      a.controllerKind = wholeNumber(k, value());
      if (a.controllerKind < 1 || a.controllerKind > 3) {
        throw std::runtime_error("--controller-kind takes 1, 2 or 3");
      }
    } else if (k == "--seconds") {
      a.seconds = rangedNumber(k, value(), 1e-3, kMaxSeconds, "seconds above 0, at most 864000");
      if (a.seconds <= 0) throw std::runtime_error("--seconds takes seconds above 0");
      a.secondsGiven = true;
    } else {
      return false;
    }
  }
  // The bench default applies only after every argument is read, so a --seconds anywhere on the
  // line wins.
  if (a.mode == Mode::Bench && !a.secondsGiven) a.seconds = 3600;
  if (!a.replayPath.empty()) {
    // A replay takes its scenario and inputs from the recording, so any option that would supply
    // them is refused rather than ignored.
    if (a.mode != Mode::Run || !a.scriptPath.empty() || a.drive != rv::DriveMode::None ||
        !a.recordPath.empty() || a.controllerKind != 0 || !a.choice.routeFileName.empty() ||
        !a.choice.vehicleFileName.empty() || !a.lineChartPath.empty()) {
      throw std::runtime_error(
          "--replay runs the recording's own scenario and inputs: it takes no --train, --route, "
          "--script, --drive, --controller-kind, --record, --line-chart, --check or --bench");
    }
    // A replay needs no route or train here; runMain fills them in from the recording.
    return true;
  }
  // A line chart needs only the route; --train is optional for it.
  return !a.choice.routeFileName.empty() &&
         (!a.choice.vehicleFileName.empty() || !a.lineChartPath.empty());
}

// Whether `path` is `folder` or lies inside it (both absolute and without links).
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Compares path components, not text, so /data/pack2 is not inside /data/pack because the parts
  // pack2 and pack differ. An empty folder contains nothing.
  if (folder.empty()) return false;
  auto p = path.begin();
  for (const auto& part : folder) {
    if (part.empty()) break;  // the trailing separator of a folder
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  // Every part of the folder matched a leading part of the path, which may go on beyond it.
  return true;
}

// The runner writes only the caller's files: never into the pack (its program folder and the
// vehicle's folder) and never over the script. An empty text when every output is fine, else why
// not.
std::string outputProblem(const Args& a, const std::vector<std::string>& outputs) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves links and dot parts in the part that exists and keeps the rest, so
  // an output file not yet made can still be compared.
  const fs::path root = fs::weakly_canonical(a.choice.programFolder, ec);
  std::vector<fs::path> pack{root};
  if (!a.choice.vehicleFolder.empty()) {
    fs::path vehicle(a.choice.vehicleFolder);
    // A relative vehicle folder is taken inside the program folder.
    if (vehicle.is_relative()) vehicle = root / vehicle;
    pack.push_back(fs::weakly_canonical(vehicle, ec));
  }
  const fs::path script =
      a.scriptPath.empty() ? fs::path() : fs::weakly_canonical(a.scriptPath, ec);
  const fs::path replay =
      a.replayPath.empty() ? fs::path() : fs::weakly_canonical(a.replayPath, ec);
  for (const std::string& out : outputs) {
    const fs::path file = fs::weakly_canonical(out, ec);
    if (ec) continue;  // written or refused as it is
    for (const fs::path& folder : pack) {
      if (inside(file, folder)) {
        return rv::excerpt(out, 200) + " lies in the pack's folder " +
               rv::excerpt(folder.string(), 200) +
               ": the runner does not write into a pack; name a file outside it";
      }
    }
    // Comparing canonical paths catches the script even when it is named by another spelling or
    // through a link.
    if (!script.empty() && file == script) {
      return rv::excerpt(out, 200) + " is the script of the run";
    }
    if (!replay.empty() && file == replay) {
      return rv::excerpt(out, 200) + " is the recording the run replays";
    }
  }
  return {};
}

// Long messages are cut to 400 characters; the location line is printed whole.
void printError(const rv::LoadError& err) {
  for (const auto& m : err.messages) std::cout << rv::excerpt(m, 400) << "\n";
  std::cout << err.where() << "\n";
  if (!err.detail.empty()) std::cout << rv::excerpt(err.detail, 400) << "\n";
}

// Decodes every sound the run would play; returns the number of sounds checked and adds a line
// per fault, and one per warning (a header whose byte rate is not what the sound plays).
int checkSounds(rv::DrivingSession& session, const rv::MemoryMixer& mixer,
                std::vector<std::string>& faults, std::vector<std::string>& warnings) {
  auto& st = session.st;
  // A set, so a file that several channels or lists use is decoded and counted once.
  std::set<std::string> files;
  for (int c = 0; c < rv::Mixer::kChannelCount; ++c) {
    // The channels the mixer loaded a wave into during the start.
    if (mixer.channel(c).wave) files.insert(mixer.channel(c).path);
  }
  // Clip names are relative to the program folder; an empty name stands for no clip.
  auto clip = [&](const std::string& name) {
    if (!name.empty()) files.insert(rv::resolveDataPath(st.programFolder + name));
  };
  // Indices 0 to 21 of the route's call-out file list, then every other call-out list.
  for (int i = 0; i < 22; ++i) clip(st.route.calloutFiles.get(i));
  for (const auto& c : st.route.calloutClips) clip(c.filename);
  for (const auto& f : st.route.otherCalloutFiles) clip(f);
  for (const auto& f : st.route.limitCalloutFiles) clip(f);
  // Each file is read under the wave size limit. A file that reads but does not decode gets
  // waveProblem's reason when it gives one. A decodable file whose header's byte rate differs from
  // what its format plays only warns.
  for (const std::string& path : files) {
    auto bytes = rv::readFileBytes(path, rv::kMaxWaveFileBytes);
    if (!bytes) {
      faults.push_back("sound " + path + ": the file cannot be read");
    } else if (!rv::decodeWav(*bytes)) {
      const std::string why = rv::waveProblem(path);
      faults.push_back("sound " + path + ": " + (why.empty() ? "cannot be decoded" : why));
    } else if (auto w = rv::parseWaveLayout(*bytes, bytes->size());
               w && rv::statesAnotherByteRate(*w)) {
      char length[32];
      // The length in seconds, with two decimals, as the sound plays.
      std::snprintf(length, sizeof length, "%.2f", rv::waveLengthMs(*w) / 1000.0);
      const std::string channels = w->channels == 1   ? "mono"
                                   : w->channels == 2 ? "stereo"
                                                      : std::to_string(w->channels) + " channels";
      warnings.push_back("sound " + path + ": the header states a byte rate of " +
                         std::to_string(w->bytesPerSecond) + " a second, but it plays " +
                         std::to_string(rv::playedBytesPerSecond(*w)) + " bytes a second (" +
                         std::to_string(w->rate) + " Hz, " + channels + ", " +
                         std::to_string(w->bits) + "-bit); its length is taken as " + length +
                         " s, as it plays");
    }
  }
  // The count includes the files that failed.
  return static_cast<int>(files.size());
}

// Opens the route video and decodes its first frame; returns the frame count and adds a line per
// fault.
int checkVideo(rv::DrivingSession& session, std::vector<std::string>& faults,
               std::string& described) {
  // Messages name the resolved path, as the run would open it.
  const std::string path = rv::resolveDataPath(rv::routeVideoPath(session.st));
  rv::VideoSource& video = session.video();
  described = path;
  if (!video.isOpen()) {
    faults.push_back("video " + path + ": cannot be opened");
    return 0;
  }
  const int frames = video.length();
  if (frames <= 0) {
    faults.push_back("video " + path + ": no frames");
    return 0;
  }
  rv::FrameBuffer first;
  if (!video.decodeFrame(0, first) || first.empty()) {
    faults.push_back("video " + path + ": the first frame cannot be decoded");
    // A video that opens but cannot decode its first frame still reports its frame count.
    return frames;
  }
  described += ", " + std::to_string(first.width) + "x" + std::to_string(first.height) +
               ", decoder " + rv::decoderName(video.decoderInfo());
  return frames;
}

// Prints the warnings, then the faults, then a summary line and the counts. Exits 1 when any fault
// was found; warnings alone leave 0.
int check(rv::DrivingSession& session, const rv::MemoryMixer& mixer) {
  auto& st = session.st;
  for (const auto& w : rv::speedProfileWarnings(st.route)) std::cout << "warning: " << w << "\n";
  for (const auto& w : st.loadWarnings) std::cout << "warning: " << rv::excerpt(w, 400) << "\n";
  std::vector<std::string> faults;
  std::string video;
  const int frames = checkVideo(session, faults, video);
  std::vector<std::string> soundWarnings;
  const int sounds = checkSounds(session, mixer, faults, soundWarnings);
  for (const auto& w : soundWarnings) std::cout << "warning: " << rv::excerpt(w, 400) << "\n";
  const auto& units = st.route.speedUnits;
  // The speed profile's length is the end of its last unit, in cm: an end at 1234500 cm prints
  // 12345 m, and no units print 0.
  double lengthM = units.empty() ? 0 : units[units.count() - 1].endPosition / 100.0;
  for (const auto& f : faults) std::cout << "fault: " << rv::excerpt(f, 400) << "\n";
  std::printf("%s: %s, %d stations, %d signals, speed profile %.0f m, video %s\n",
              faults.empty() ? "OK" : "FAULTS", rv::boundedText(st.route.lineName).c_str(),
              st.route.stationCount(), st.route.signalCount(), lengthM, video.c_str());
  std::printf("checked %zu pictures, %d sounds and a video of %d frames\n",
              session.scene.images().size(), sounds, frames);
  return faults.empty() ? 0 : 1;
}

// Opens a file the runner writes; closes it with every write checked.
class OutputFile {
 public:
  // Opens for writing, truncating, only when a path was given; a failed open leaves file_ null,
  // and close() reports it.
  explicit OutputFile(const std::string& path) : path_(path) {
    if (!path.empty()) file_ = std::fopen(path.c_str(), "w");
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  bool wanted() const { return !path_.empty(); }
  std::FILE* get() const { return file_; }
  // False with a message when anything written was lost.
  bool close(std::string& error) {
    // A failed open is an error only for a wanted file; with no path close() returns true, though
    // `error` is still filled in.
    if (!file_) {
      error = "cannot write " + path_ + ": " + std::strerror(errno);
      return !wanted();
    }
    // ferror is read before fclose, which can also lose buffered data; either failure makes
    // close() false, with errno's text only when fclose itself failed.
    const bool failed = std::ferror(file_) != 0;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (failed || closed != 0) {
      error = "cannot write " + path_ +
              (closed != 0 ? std::string(": ") + std::strerror(errno)
                           : std::string(": a write failed"));
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// The recording the run writes or replays, and the ports that answer for the machine.
struct Recorded {
  // Holds references to ports that runMain owns. recorder and replayer stay null unless --record
  // or --replay sets them, and divergence collects where a replay parted from the recording.
  Recorded(rv::RecordedMixer& m, rv::RecordedStore& s, rv::RecordedController& p)
      : mixer(m), store(s), pad(p) {}
  rv::RecordedMixer& mixer;
  rv::RecordedStore& store;
  rv::RecordedController& pad;
  rv::DriveRecorder* recorder = nullptr;  // --record
  rv::DriveReplayer* replayer = nullptr;  // --replay
  rv::ReplayDivergence divergence;
};

// Runs the loaded session to its end and writes every output in a fixed order: trace and log are
// opened first, then after the run the recording is closed, divergence is checked, trace and log
// are closed, sound and film are finished, and only then come the report, chart and history. Each
// failure prints its message and returns 1 at once, skipping the outputs after it.
int run(rv::DrivingSession& session, const Args& args, const std::vector<rv::ScriptEvent>& script,
        rv::SoundCapture& sound, rv::HeadlessWindows& windows, rv::MovieExport& movie,
        Recorded& recorded) {
  for (const auto& w : session.st.loadWarnings) {
    std::cerr << "warning: " << rv::excerpt(w, 400) << "\n";
  }
  // Bench and Check write no trace or log: an empty path makes the file unwanted.
  OutputFile trace(args.mode == Mode::Run ? args.tracePath : std::string());
  if (trace.wanted() && !trace.get()) {
    std::cerr << "cannot write " << args.tracePath << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  OutputFile log(args.mode == Mode::Run ? args.logPath : std::string());
  if (log.wanted() && !log.get()) {
    std::cerr << "cannot write " << args.logPath << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  // The run starts at once, as the driving window starts it after its set-up.
  if (recorded.recorder) recorded.recorder->write(rv::DriveEvent::of(rv::DriveEvent::Kind::Pause));
  // The run is unpaused at once, and --record notes this as a Pause event; a replay is not toggled
  // here.
  if (!recorded.replayer) session.togglePause();

  rv::RunOptions options;
  options.frameMs = args.frameMs;
  options.seconds = args.seconds;
  options.warnings = stderr;
  options.trace = trace.get();
  options.log = log.get();
  options.drive = args.drive;
  options.openWindow = [&windows](const rv::ScriptEvent& e, std::string& error) {
    return windows.open(e, error);
  };
  // The window pictures are written after every tick. The return value is dropped here, and
  // runMain reads windows.ok() afterwards.
  options.afterTick = [&windows](double) { windows.afterTick(); };
  options.recorder = recorded.recorder;
  rv::MemoryController controller;
  if (args.controllerKind > 0) {
    // The in-memory controller is reached through the recorded pad, so its readings are recorded
    // too; the chosen kind is recorded before it is applied.
    recorded.pad.setInner(&controller);
    if (recorded.recorder) {
      rv::DriveEvent e = rv::DriveEvent::of(rv::DriveEvent::Kind::ControllerKind);
      e.number = args.controllerKind;
      recorded.recorder->write(e);
    }
    // Applied through handleInput, as a menu choice would be.
    session.handleInput([&] { rv::chooseControllerType(session, args.controllerKind); });
    options.controller = &controller;
  }
  if (args.mode == Mode::Run) {
    std::string error;
    // The first of the audio file and the sound log that cannot be opened stops the run.
    if ((!args.audioPath.empty() && !sound.openAudio(args.audioPath, error)) ||
        (!args.soundLogPath.empty() && !sound.openLog(args.soundLogPath, error))) {
      std::cerr << error << "\n";
      return 1;
    }
    // A replay's length is the recording's (or --seconds, when that is shorter).
    const double totalMs = recorded.replayer
                               ? std::min(args.seconds * 1000.0, recorded.replayer->lengthMs())
                               : args.seconds * 1000.0;
    // The hook is installed only when sound is captured or progress is shown, and it renders the
    // mixed sound up to each instant. Example: a replay of a 90 s recording with --seconds left at
    // the replay default of 864000 gives totalMs 90000.
    if (sound.capturing() || movie.showsProgress()) {
      options.beforeInstant = [&, totalMs](double ms) {
        sound.renderUntil(ms);
        movie.reportProgress(ms, totalMs);
      };
    }
    // Replaces the tick hook set above, so it must call windows.afterTick() itself.
    if (!args.soundLogPath.empty()) {
      options.afterTick = [&](double ms) {
        const auto& st = session.st;
        sound.logTick(
            ms, session.mixer(),
            {rv::calloutChannel(st), st.calloutStarts, rv::calloutClipName(st.calloutClipStarted)});
        windows.afterTick();
      };
    }
  }
  // Wall time for the bench's speed figure.
  const auto began = std::chrono::steady_clock::now();
  rv::RunResult result =
      recorded.replayer ? rv::runReplay(session, *recorded.replayer, options, args.secondsGiven)
                        : rv::runSimulated(session, script, options);
  // A recording whose close fails ends the run with status 1 before any other output is closed.
  if (recorded.recorder) {
    if (std::string error; !recorded.recorder->close(error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  // A replay that parted from its recording fails with the first point of divergence, before the
  // trace and log are checked.
  if (!recorded.divergence.first.empty()) {
    std::cerr << args.replayPath << ": the run parted from the recording at "
              << recorded.divergence.first << "\n";
    return 1;
  }
  const double wallS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  for (OutputFile* out : {&trace, &log}) {
    if (std::string error; !out->close(error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  // The film is finished with the simulated length actually run, which can be shorter than the
  // length asked for.
  if (std::string error; !sound.close(error) || !movie.finish(result.simulatedMs, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // Only a Run prints the summary and writes the report, chart and history.
  if (args.mode == Mode::Run) {
    std::cout << rv::runReportSummary(session.st);
    OutputFile report(args.reportPath);
    if (report.wanted()) {
      // When the open failed nothing is written, and close() reports the failure.
      if (report.get()) std::fputs(rv::runReportJson(session.st).c_str(), report.get());
      if (std::string error; !report.close(error)) {
        std::cerr << error << "\n";
        return 1;
      }
    }
    if (std::string error;
        !args.chartPath.empty() && !rv::writeRunChart(rv::driveChart(session.st), args.chartPath,
                                                      rv::defaultRunChartSize(), error)) {
      std::cerr << error << "\n";
      return 1;
    }
    // As on the desktop, a run whose report holds nothing (no stop, no protection action) is
    // not a drive of the history.
    if (!args.historyPath.empty() && !session.st.report.empty()) {
      // The entry is keyed by pack, route and train and stamped with the local time. A history
      // file that cannot be written fails the run, but only after the comparison is printed.
      const rv::HistoryEntry entry =
          rv::historyEntry(session.st, rv::historyKey(session.st), rv::localTimeNow());
      const rv::HistoryUpdate update = rv::recordDrive(args.historyPath, entry);
      if (!update.message.empty()) std::cerr << update.message << "\n";
      std::cout << rv::historyText(entry, update);
      if (!update.written) return 1;
    }
  }
  // Example: 3600 s simulated in 12 s of wall time prints 300 x real time; zero wall time prints 0
  // instead of dividing.
  if (args.mode == Mode::Bench) {
    const double simS = result.simulatedMs / 1000.0;
    std::printf("simulated %.0f s (%ld ticks, %ld passes of %.3f ms) in %.3f s: %.0f x real time\n",
                simS, result.ticks, result.passes, args.frameMs, wallS,
                wallS > 0 ? simS / wallS : 0.0);
  }
  return 0;
}

// Draws the route alone: the line chart, without a run.
int drawLineChart(const Args& args) {
  auto route = std::make_unique<rv::RouteData>();
  int fps = 0;
  // Loads only the route, plus the train's [Monitor] section when one is named; a load error
  // prints as a run's does and returns 2.
  if (auto err = rv::loadLineAlone(args.choice.programFolder, args.choice.routeFileName,
                                   args.choice.vehicleFileName, *route, fps)) {
    printError(*err);
    return 2;
  }
  std::string error;
  if (!rv::writeRunChart(rv::lineChart(*route, fps), args.lineChartPath, rv::defaultRunChartSize(),
                         error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}

// Everything printed on standard output reaches its file, or the exit status says so.
int flushedStatus(int status) {
  // fflush pushes out stdout's buffer, so a full disk or a closed pipe shows up here. The failure
  // turns success into 1 but keeps a status that already failed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "cannot write the standard output: " << std::strerror(errno) << "\n";
    return status == 0 ? 1 : status;
  }
  return status;
}

int runMain(int argc, char** argv) {
  // --help and --version win anywhere on the line, before any other argument is looked at.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      help();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "railvane-headless " << RAILVANE_VERSION << "\n";
      return 0;
    }
  }
  rv::HeadlessView headlessView;
  // Each option owner removes its own arguments from argv before the next one looks, so parseArgs
  // sees only the rest: the view's options first, then the film's.
  if (std::string error; !headlessView.takeOptions(argc, argv, error)) {
    std::cerr << error << "\n";
    usage();
    return 64;
  }
  rv::MovieExport movie;
  if (std::string error; !movie.takeOptions(argc, argv, error)) {
    std::cerr << error << "\n";
    usage();
    return 64;
  }
  headlessView.exportTo(&movie);
  // A film needs pictures of the route video, so it asks for decoding unless a video option
  // already chose how; this must come before videoSource() is first called.
  if (movie.wanted()) headlessView.decodeVideo();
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
  // A script that cannot be read or parsed counts as a wrong argument, exit 64.
  if (!args.scriptPath.empty()) {
    auto text = rv::readFileBytes(args.scriptPath, rv::kMaxTextFileBytes);
    if (!text) {
      std::cerr << "cannot read " << args.scriptPath << "\n";
      return 64;
    }
    std::string error;
    if (!rv::parseScript(*text, script, error)) {
      std::cerr << error << "\n";
      return 64;
    }
  }
  rv::DriveRecording replay;
  if (!args.replayPath.empty()) {
    if (std::string error; !rv::readDriveRecording(args.replayPath, replay, error)) {
      std::cerr << args.replayPath << ": " << error << "\n";
      return 64;
    }
    // The recording's scenario replaces the command line's, except the program folder when --root
    // was given. A stored frame time above 0 is used, and without --seconds the limit becomes ten
    // days, so the recording's own length ends the run.
    const std::string root = args.choice.programFolder;
    args.choice = replay.header.choice;
    if (args.rootGiven) args.choice.programFolder = root;
    if (replay.header.frameMs > 0) args.frameMs = replay.header.frameMs;
    if (!args.secondsGiven) args.seconds = kMaxSeconds;
  }
  // A relative file of a "window" event is the caller's, as every other file the runner writes.
  std::vector<std::string> outputs = headlessView.snapshotPaths();
  // Window events without a file write nothing and are skipped.
  for (rv::ScriptEvent& e : script) {
    if (e.command != "window" || e.args.size() < 2) continue;
    e.args[1] = std::filesystem::absolute(e.args[1]).string();
    outputs.push_back(e.args[1]);
  }
  // Without --root the program folder is the current folder, with the same trailing slash that
  // --root gets.
  if (args.choice.programFolder.empty()) {
    args.choice.programFolder = std::filesystem::current_path().string() + "/";
  }
  // Checked only here because the film's option is taken out of argv before parseArgs sees the
  // mode.
  if (movie.wanted() && args.mode != Mode::Run) {
    std::cerr << "--export-video writes a run, not --check or --bench\n";
    usage();
    return 64;
  }
  if (args.mode == Mode::Run) {
    // Every file the run would write is gathered for outputProblem.
    for (const std::string* path :
         {&args.tracePath, &args.logPath, &args.audioPath, &args.soundLogPath, &args.reportPath,
          &args.chartPath, &args.historyPath, &args.recordPath}) {
      if (!path->empty()) outputs.push_back(*path);
    }
    if (movie.wanted()) outputs.push_back(movie.path());
  }
  if (!args.lineChartPath.empty()) outputs.push_back(args.lineChartPath);
  // A check writes nothing, so its outputs are not examined.
  if (args.mode != Mode::Check) {
    if (const std::string why = outputProblem(args, outputs); !why.empty()) {
      std::cerr << why << "\n";
      usage();
      return 64;
    }
  }
  // Qt's offscreen platform, unless the caller chose one, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rv::ensureRuntimeDir();  // quietly, where a build machine has none
  // Made after the options are taken out of argv, so Qt sees only what is left.
  QGuiApplication app(argc, argv);
  // A line chart needs the Qt application for drawing but no session.
  if (!args.lineChartPath.empty()) return drawLineChart(args);

  // The check opens the video as a run with --video does.
  if (args.mode == Mode::Check) headlessView.decodeVideo();
  rv::RecordingUi ui;
  rv::MemoryMixer mixer;
  mixer.acceptAllFiles = false;  // a sound the sound output would refuse stops the start here too
  // With --audio the software mixer hears every command as well.
  rv::MixerKernel kernel;
  // Commands reach both the memory mixer and the software kernel; SoundCapture renders the
  // kernel's output.
  rv::MirrorMixer mirror(mixer, kernel);
  // Only a Run with --audio or a film routes commands through the mirror; otherwise the kernel
  // hears nothing.
  const bool audible = args.mode == Mode::Run && (!args.audioPath.empty() || movie.wanted());
  rv::SoundCapture sound(kernel);
  // The film takes the rendered stereo samples as they are produced.
  if (movie.wanted()) {
    sound.setSoundSink(
        [&movie](const int16_t* stereo, int frames) { movie.addSound(stereo, frames); });
  }
  // The per-user store of the saved states lives in a temporary folder of this run.
  RunStore store;
  rv::QtPictureLoader pictures;
  // Must follow every decodeVideo() call, since videoSource() fixes the decoding on its first
  // call.
  rv::VideoSource& video = headlessView.videoSource();
  rv::DefaultRandom random;
  // The machine's answers pass through ports that record them (--record) or give the recorded
  // ones (--replay).
  rv::RecordedMixer recordedMixer(audible ? static_cast<rv::Mixer&>(mirror) : mixer);
  rv::RecordedStore recordedStore(store);
  rv::RecordedController recordedPad;
  Recorded recorded{recordedMixer, recordedStore, recordedPad};
  rv::DriveRecorder recorder;
  // The session reaches the machine only through these ports: the recorded mixer and store, the
  // pictures, the video and the random source.
  rv::DrivingSession session(rv::Ports{ui, recordedMixer, recordedStore, pictures, video, random});
  session.setGameController(&recordedPad);
  // Recording is set up only in Run mode; the header keeps the scenario and the frame time that a
  // replay needs.
  if (!args.recordPath.empty() && args.mode == Mode::Run) {
    rv::DriveRecordingHeader header;
    header.choice = args.choice;
    header.madeBy = std::string("railvane-headless ") + RAILVANE_VERSION;
    header.frameMs = args.frameMs;
    std::string error;
    if (!recorder.open(args.recordPath, header, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    recorded.recorder = &recorder;
    recordedMixer.record(recorder);
    recordedStore.record(recorder);
    recordedPad.record(recorder);
    // The runner's message boxes close at once: nothing happens while one is open.
    ui.onMessage = [&recorder](const std::string&) {
      recorder.write(rv::DriveEvent::of(rv::DriveEvent::Kind::Box));
      recorder.write(rv::DriveEvent::of(rv::DriveEvent::Kind::BoxEnd));
    };
  }
  std::optional<rv::DriveReplayer> replayer;
  if (!args.replayPath.empty()) {
    // The mixer and the store compare against the recorded answers and note any divergence; the
    // pad only plays its answers back.
    recordedMixer.replay(replay.answers, recorded.divergence);
    recordedStore.replay(replay.answers, recorded.divergence);
    recordedPad.replay(replay.answers);
    replayer.emplace(session, replay, recorded.divergence, rv::DriveReplayer::Hooks{});
    recorded.replayer = &*replayer;
    // A message box of the run holds what the recording says happened while it was open.
    ui.onMessage = [&replayer](const std::string&) { replayer->runBox(); };
  }
  // Sounds end after their length on the simulated clock.
  mixer.setClock([&session] { return session.st.lastStepMs; });

  // The program folder (the current folder without --root) is the current folder of a run:
  // built-in trains and the title pictures are found there.
  if (chdir(args.choice.programFolder.c_str()) != 0) {
    // Printed on stdout with exit 2, like the load errors.
    std::cout << "cannot enter " << args.choice.programFolder << "\n";
    return 2;
  }
  // Every loading stage exactly as the driving window runs them.
  const size_t messagesBefore = ui.messages.size();
  std::optional<rv::LoadError> err;
  try {
    // An exception from the start becomes a LoadError with its text as the message, so both paths
    // end with exit 2.
    err = rv::startRun(session, args.choice);
  } catch (const std::exception& e) {
    err = rv::LoadError{{e.what()}, "", 0, "", ""};
  }
  // The message boxes of the loading stages go to stdout, together with any load error.
  for (size_t i = messagesBefore; i < ui.messages.size(); ++i) {
    std::cout << rv::excerpt(ui.messages[i], 400) << "\n";
  }
  if (err) {
    printError(*err);
    return 2;
  }
  // A check runs nothing after loading.
  if (args.mode == Mode::Check) return check(session, mixer);
  // The film is opened for at most the asked --seconds.
  if (std::string error;
      !headlessView.attach(session, pictures, ui, args.seconds * 1000.0, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const size_t messagesBeforeRun = ui.messages.size();
  // Made after the load, so its callbacks serve only the run; it is declared after the session, so
  // it is destroyed first and unhooks them.
  rv::HeadlessWindows windows(session);
  int status = run(session, args, script, sound, windows, movie, recorded);
  if (!windows.ok() && status == 0) status = 1;
  // What the desktop would show in message boxes during the run.
  for (size_t i = messagesBeforeRun; i < ui.messages.size(); ++i) {
    std::cerr << rv::excerpt(ui.messages[i], 400) << "\n";
  }
  // Exit 1 when a snapshot is missing and the run itself succeeded; a status that already failed
  // is kept.
  return headlessView.finish() || status != 0 ? status : 1;
}

}  // namespace

// Every status passes through flushedStatus, so output lost on stdout never exits as success.
int main(int argc, char** argv) {
  return flushedStatus(runMain(argc, argv));
}
