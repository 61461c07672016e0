/*
 * Reads the desktop program's command line in one left-to-right pass and returns what the program
 * should do. Help and version stop the pass at once. The program's own options fill DesktopArgs,
 * and each Qt option in kQtOptions is copied unchanged into qtArgs after the program name,
 * together with its value. The first unknown argument or missing value also stops the pass, with
 * Action::Wrong and a message. desktopUsage returns fixed help text and takes part in no parsing.
 */
#include "ui/command_line.h"
#include <filesystem>

#include <cstring>
#include <string_view>

namespace rv {
namespace {

// Qt's own command-line options, by name and whether a value follows; Qt accepts each with
// one dash or two, and a value also after "=".
struct QtOption {
  const char* name;
  // True when the option takes a value: the next argument, unless the option already carries
  // "=value".
  bool value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"dialogs", true},
    {"fontengine", true},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// The option's name without its dashes and without "=value".
std::string_view optionName(std::string_view arg) {
  // The caller guarantees a leading dash. "--style=fusion" and "-style" both give "style"; without
  // '=', find returns npos and substr keeps the rest.
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

}  // namespace

DesktopArgs parseDesktopArgs(int argc, const char* const* argv) {
  DesktopArgs a;
  // Qt always gets a program name in front, with a fixed fallback when argv[0] is absent or null.
  a.qtArgs.push_back(argc > 0 && argv[0] ? argv[0] : "railvane");
  // Returns a copy of the arguments parsed so far, marked Wrong, so each check can end the parse
  // with "return wrong(...)".
  auto wrong = [&](std::string why) {
    a.action = DesktopArgs::Action::Wrong;
    a.error = std::move(why);
    return a;
  };
  for (int i = 1; i < argc; ++i) {
    // A null entry counts as empty, so it ends up reported as an unknown argument.
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--help" || arg == "-h") {
      a.action = DesktopArgs::Action::Help;
      return a;
    }
    if (arg == "--version") {
      a.action = DesktopArgs::Action::Version;
      return a;
    }
    if (arg == "--replay") {
      // The next argument is always taken as the file, even when it begins with a dash.
      if (i + 1 >= argc) return wrong("--replay needs a drive recording");
      std::error_code ec;
      // Made absolute against the current folder at parse time; if that fails, ec is set and
      // replay is left empty.
      a.replay = std::filesystem::absolute(argv[++i], ec).string();
      continue;
    }
    if (arg == "--root") {
      if (i + 1 >= argc) return wrong("--root needs a folder");
      a.root = argv[++i];
      continue;
    }
    if (arg == "--decoder" || arg.starts_with("--decoder=")) {
      // After the nine characters of "--decoder", the rest is empty when the option stands alone,
      // or "=value" for the joined form. "--decoder=software" leaves "=software", and the '=' is
      // dropped below. "--decoder=" leaves an empty value, which is rejected.
      std::string_view value = arg.substr(9);
      if (value.empty()) {
        if (i + 1 >= argc) return wrong("--decoder needs auto or software");
        value = argv[++i] ? argv[i] : "";
      } else {
        value.remove_prefix(1);
      }
      if (value != "auto" && value != "software") {
        return wrong("--decoder takes auto or software, not \"" + std::string(value) + "\"");
      }
      a.decoder = value == "auto" ? DecoderChoice::Auto : DecoderChoice::Software;
      continue;
    }
    // Only reached when the argument is not exactly "--root". The joined form must carry a
    // non-empty folder.
    if (arg.starts_with("--root=")) {
      a.root = std::string(arg.substr(7));
      if (a.root.empty()) return wrong("--root needs a folder");
      continue;
    }
    const QtOption* qt = nullptr;
    // A lone "-" is too short to be an option and is reported as unknown. The table's names are
    // distinct, so at most one entry matches.
    if (arg.size() > 1 && arg[0] == '-') {
      for (const QtOption& o : kQtOptions) {
        if (optionName(arg) == o.name) qt = &o;
      }
    }
    if (qt == nullptr) return wrong("unknown argument: " + std::string(arg));
    a.qtArgs.emplace_back(arg);
    // "-style=fusion" goes to Qt as one argument, while "-style fusion" goes as two.
    if (qt->value && arg.find('=') == std::string_view::npos) {
      if (i + 1 >= argc) return wrong(std::string(arg) + " needs a value");
      a.qtArgs.emplace_back(argv[++i]);
    }
  }
  return a;
}

std::string desktopUsage() {
  return "usage: railvane [--root DIR] [--decoder auto|software] [--replay FILE] [Qt options]\n"
         "       railvane --help | --version\n"
         "\n"
         "Railvane, a video-based railway driving simulator. The title window offers the\n"
         "routes of the program folder; choosing a train starts a run.\n"
         "\n"
         "  --root DIR   the program folder, with railvane.dat, mascon.dat, the route and train\n"
         "               files and their pictures, sounds and videos (default: the current\n"
         "               folder when it holds railvane.dat; otherwise a window lists the\n"
         "               packs: the demo installed with the program, the folders under\n"
         "               $XDG_DATA_HOME/Railvane/packs (~/.local/share by default) and the\n"
         "               packs opened recently)\n"
         "  --replay FILE  replay a drive recording (made by this program or railvane-headless\n"
         "               --record) in the driving window; without --root, in the pack it was\n"
         "               driven in\n"
         "  --decoder auto|software\n"
         "               how the route video is decoded: auto (the default) uses the\n"
         "               graphics card through VA-API when the machine has one and it takes\n"
         "               the video, otherwise the processor; software always the processor.\n"
         "               The value display (F3) says which one a run uses\n"
         "  --help, -h   print this help and exit\n"
         "  --version    print the version and exit\n"
         "\n"
         "Qt's own options (-platform NAME, -style NAME, -display DISPLAY, -reverse, ...) are\n"
         "passed on to Qt.\n"
         "\n"
         "Environment: RAILVANE_TRACE=FILE.csv writes one row of the driving state per tick;\n"
         "RAILVANE_AUDIO=FILE.wav records what the sound output plays during a run;\n"
         "SDL_AUDIODRIVER chooses the sound output (without a device the program runs silent).\n"
         "Options are kept in $XDG_CONFIG_HOME/Railvane/railvane.ini (~/.config by default).\n"
         "\n"
         "Exit status: 0 after Quit (or when no pack was chosen), 1 when the settings file is "
         "missing, 2 after a data error\n"
         "or when DIR cannot be entered, 64 for a wrong argument. Ctrl+C and kill end the\n"
         "program by their signal after it has closed as Quit does.\n";
}

}  // namespace rv
