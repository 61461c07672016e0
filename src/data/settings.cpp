/*
 * Turns the settings file, the help text, the key map and the stored options and controller codes
 * into the program's settings structures. loadSettings walks the settings file line by line
 * through a TextReader and fills SettingsData section by section. It turns any ConversionError
 * from a number field into a LoadError that names the file and line, then checks the frame rate
 * and the view size after the pass. The options and controller codes come from a KeyValueStore
 * instead, and the option names that loadOptions reads are the ones saveOptions writes.
 */
#include "data/settings.h"

#include "data/text_reader.h"
#include "platform/file_resolve.h"
#include "platform/text_file.h"

namespace rv {

namespace {

// What the user is told about a settings file that gives no run: the file, the line (when one is
// at fault) and what is wrong there.
std::string settingsError(const std::string& path, int line, const std::string& what) {
  std::string m = "設定ファイル " + boundedText(path);
  if (line > 0) m += " の " + std::to_string(line) + " 行目";
  return m + (line > 0 ? "" : " ") + "に誤りがあります: " + what;
}

}  // namespace

std::optional<LoadError> loadSettings(const std::string& path, SettingsData& s) {
  TextReader r;
  if (!r.open(path)) {
    return LoadError{
        {settingsError(path, 0, "ファイルを開けません")}, path, 0, "", "the file cannot be read"};
  }
  // A file with no lines is reported as empty here, before the loop, which would read nothing.
  if (r.eof()) {
    return LoadError{
        {settingsError(path, 0, "ファイルが空です")}, path, 0, "", "the file is empty"};
  }
  // Line numbers and texts of the [Disp] rows are kept for the checks after the loop; a number
  // stays 0 when its section was never read, and settingsError then prints no line.
  int dispLine = 0, widthLine = 0, heightLine = 0;
  std::string dispText, widthText, heightText;
  try {
    // The checks below are separate ifs, not a chain. Each one tests the line current at that
    // moment, so once a section has read its value lines, the remaining checks of the same pass
    // test the last value line read rather than the header.
    while (!r.eof()) {
      r.readLine();
      if (r.headerMatches("[Disp]")) {
        // [Disp] takes five lines after its header: the frame rate and length factor from fields 1
        // and 2 of the first, then field 1 of each of the next four.
        r.readLine();
        dispLine = r.lineNumber();
        dispText = r.currentLine;
        s.videoFps = r.fieldInt(1);
        s.videoLengthFactor = r.fieldInt(2);
        s.staffImageLeft = toInt(csvField(r.nextText(), 1));
        s.videoWidth = toInt(csvField(r.nextText(), 1));
        widthLine = r.lineNumber();
        widthText = r.currentLine;
        s.videoHeight = toInt(csvField(r.nextText(), 1));
        heightLine = r.lineNumber();
        heightText = r.currentLine;
        // The fifth line is still converted, so a non-number there fails the whole load.
        toInt(csvField(r.nextText(), 1));  // read and not used
      }
      if (r.headerMatches("[Path]")) s.videoFolder = r.nextText();
      if (r.headerMatches("[Forward]")) s.textForward = r.nextText();
      if (r.headerMatches("[Neutral]")) s.textNeutral = r.nextText();
      if (r.headerMatches("[Reverse]")) s.textReverse = r.nextText();
      if (r.headerMatches("[Stop]")) s.textStop = r.nextText();
      if (r.headerMatches("[Pass]")) s.textPass = r.nextText();
      if (r.headerMatches("[Stop2]")) s.textStop2 = r.nextText();
      if (r.headerMatches("[Neut]")) s.textBrakeOff = r.nextText();
      if (r.headerMatches("[Neut2]")) s.textPowerOff = r.nextText();
      if (r.headerMatches("[Apply]")) s.textApply = r.nextText();
      if (r.headerMatches("[Maintain]")) s.textMaintain = r.nextText();
      if (r.headerMatches("[Remove]")) s.textRemove = r.nextText();
      if (r.headerMatches("[Hold]")) s.textHold = r.nextText();
      if (r.headerMatches("[Hold2]")) s.textHold2 = r.nextText();
      if (r.headerMatches("[EB]")) s.textEmergency = r.nextText();
      if (r.headerMatches("[Const]")) s.textConstSpeed = r.nextText();
      if (r.headerMatches("[Cars]")) s.textCars = r.nextText();
      if (r.headerMatches("[TC]")) s.textTrafficSignal = r.nextText();
      // With a length of 8, one more than the header, only a line that is exactly "[Stops]"
      // matches; the other headers match any line that starts with them.
      if (r.headerMatches("[Stops]", 8)) {
        s.textStops[0] = r.nextText();
        s.textStops[1] = r.nextText();
      }
      if (r.headerMatches("[Doors]")) {
        s.textDoors[0] = r.nextText();
        s.textDoors[1] = r.nextText();
      }
      if (r.headerMatches("[Gears]")) {
        for (auto& g : s.textGears) g = r.nextText();
      }
      if (r.headerMatches("[InfoLabel]")) {
        // The count restarts at 0 and grows only when set accepts a line, so rejected lines leave
        // no gaps among the stored labels.
        s.infoLabelCount = 0;
        while (r.nextListLine()) {
          if (s.infoLabels.set(s.infoLabelCount, r.currentLine)) ++s.infoLabelCount;
        }
      }
      if (r.headerMatches("[Start]")) s.menuStart = r.nextText();
      if (r.headerMatches("[Move]")) s.menuMove = r.nextText();
      if (r.headerMatches("[Display]")) s.menuDisplay = r.nextText();
      if (r.headerMatches("[Control]")) s.menuControl = r.nextText();
      if (r.headerMatches("[Save]")) s.menuSave = r.nextText();
    }
  } catch (const ConversionError& e) {
    const std::string value =
        "'" + boundedText(e.text) + "' は" + (e.outOfRange ? "範囲外です" : "数値ではありません");
    // The reader has not moved since the failing conversion, so lineNumber and currentLine name
    // the line whose field was at fault.
    return LoadError{{settingsError(path, r.lineNumber(), value)},
                     path,
                     r.lineNumber(),
                     r.currentLine,
                     e.what + ": \"" + e.text + "\""};
  }
  // Every frame and position of a run is counted in video frames per second.
  if (s.videoFps <= 0) {
    // dispLine is 0 only when no [Disp] header was found, so that case gets its own message;
    // otherwise the field the frame rate came from is quoted.
    const std::string what =
        dispLine == 0 ? std::string("[Disp] がありません（映像のフレームレートが必要です）")
                      : "映像のフレームレート '" + boundedText(csvField(dispText, 1)) +
                            "' は 1 以上でなければなりません";
    return LoadError{{settingsError(path, dispLine, what)},
                     path,
                     dispLine,
                     dispText,
                     dispLine == 0 ? "no [Disp] section: the frame rate of the videos is missing"
                                   : "the frame rate of the videos must be above 0"};
  }
  // Only upper limits are checked; a width or height of 0 or below passes.
  if (s.videoWidth > kMaxViewWidth) {
    return LoadError{{settingsError(path, widthLine,
                                    "映像の幅 " + std::to_string(s.videoWidth) + " は " +
                                        std::to_string(kMaxViewWidth) + " ピクセルまでです")},
                     path,
                     widthLine,
                     widthText,
                     "the view width " + std::to_string(s.videoWidth) + " is beyond " +
                         std::to_string(kMaxViewWidth) + " pixels"};
  }
  if (s.videoHeight > kMaxViewHeight) {
    return LoadError{{settingsError(path, heightLine,
                                    "映像の高さ " + std::to_string(s.videoHeight) + " は " +
                                        std::to_string(kMaxViewHeight) + " ピクセルまでです")},
                     path,
                     heightLine,
                     heightText,
                     "the view height " + std::to_string(s.videoHeight) + " is beyond " +
                         std::to_string(kMaxViewHeight) + " pixels"};
  }
  return std::nullopt;
}

HelpText loadHelpText(const std::string& path) {
  HelpText h;
  auto lines = readTextFileLines(resolveDataPath(path));
  if (!lines || lines->empty()) return h;
  h.caption = (*lines)[0];
  h.lines.assign(lines->begin() + 1, lines->end());
  return h;
}

void loadOptions(KeyValueStore& store, Options& o) {
  // Each option is a switch of its own: a value that is absent, not an integer or neither 0 nor
  // 1 takes that option's default and leaves the others as the user set them.
  const struct {
    const char* name;
    int Options::*target;
    int fallback;
  } options[] = {{"Kanko", &Options::optCallouts, 0},
                 {"Information", &Options::optInformation, 0},
                 {"ATS", &Options::optAts, 0},
                 {"Tunnel", &Options::optTunnel, 0},
                 {"Moji", &Options::optMoji, 1}};
  // Example: a stored Moji of 2 gives 1, its fallback; a missing ATS gives 0.
  for (const auto& option : options) {
    auto v = store.readInt(kOptionsKey, option.name);
    o.*option.target = v && (*v == 0 || *v == 1) ? *v : option.fallback;
  }
}

bool saveOptions(KeyValueStore& store, const Options& o) {
  // These names must match those in loadOptions for a saved value to be read back.
  return store.write(kOptionsKey, {{"Kanko", o.optCallouts},
                                   {"Information", o.optInformation},
                                   {"ATS", o.optAts},
                                   {"Tunnel", o.optTunnel},
                                   {"Moji", o.optMoji}});
}

void loadControllerMap(KeyValueStore& store, ControllerMap& m) {
  // Sixteen entries in the fixed order P0 … P5, B0 … B8, EB, each paired with the field it fills.
  std::vector<std::pair<std::string, int32_t*>> order;
  for (int i = 0; i < 6; ++i) order.emplace_back("P" + std::to_string(i), &m.ctrlPowerCodes[i]);
  for (int i = 0; i < 9; ++i) order.emplace_back("B" + std::to_string(i), &m.ctrlBrakeCodes[i]);
  order.emplace_back("EB", &m.ctrlEmergencyCode);
  for (auto& [name, target] : order) {
    auto v = store.readInt(kControllerKey, name);
    // Returns at the first missing value: the codes before it are already written and the rest
    // keep what they held. Example: with B3 absent, P0 … P5 and B0 … B2 are set and B3 … EB are
    // unchanged.
    if (!v) return;
    *target = *v;
  }
}

std::optional<LoadError> loadKeyMap(const std::string& path, KeyMap& k) {
  TextReader r;
  if (!r.open(path)) {
    return LoadError{{boundedText(path) + "が見つかりません"}, path, 0, "", "cannot be read"};
  }
  // The count grows only when set accepts a line; the loop ends at a list-end line or at the
  // file's end, so an empty file gives 0 codes and no error.
  k.count = 0;
  while (!r.eof()) {
    r.readLine();
    if (r.isListEnd()) break;
    if (k.masconCodes.set(k.count, r.currentLine)) ++k.count;
  }
  return std::nullopt;
}

}  // namespace rv
