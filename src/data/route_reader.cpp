/*
 * Reads a route file into RouteData: each line is tested against every known section header, and a
 * matching section reads its own lines into its table or fields. Failed number conversions are
 * thrown as ConversionError and failed lines of the sign and signal image lists as ImageLineError;
 * loadRoute catches both and turns them into a LoadError with the file, line and text. The
 * remaining functions read one part of the file again (the speed profile, the video start), check
 * a loaded route (signal tables, start and end station), or build the message for a picture
 * recorded during reading that later fails to load.
 */
#include "data/route_reader.h"

#include "data/text_reader.h"
#include "platform/random.h"
#include "platform/text_file.h"
#include "state/route_data.h"

namespace rv {
namespace {

// Followed by the current error label and the line, as the first message of most route errors.
constexpr const char* kRouteError = "路線ファイルに誤りがあります。";

// The lines of the sign and signal image lists have messages of their own, for a size that is not
// a number as for a picture that cannot be loaded.
constexpr const char* kSignLineMessages[kSignImageLines] = {
    "停目の生成エラー",         "停止線Sの生成エラー",    "停止線Mの生成エラー",
    "停止線Eの生成エラー",      "勾配標の生成エラー",     "制限標の生成エラー",
    "残り距離表示の生成エラー", "踏切表示灯の生成エラー", "その他標識の生成エラー",
};
// Indexed by the line of the signal image list, both while reading and in routePictureError.
constexpr const char* kSignalLineMessages[kSignalImageLines] = {
    "信号機の生成エラー",
    "サブ信号機0の生成エラー",
    "サブ信号機1の生成エラー",
    "サブ信号機2の生成エラー",
};

// An image line of the sign or signal image lists that failed: its own message ends the reading.
struct ImageLineError {
  // The only message shown to the user.
  std::string message;
  // Goes to LoadError::detail for tools.
  std::string detail;
};

// The n-th character (code point) of a UTF-8 line, or empty text beyond its end.
std::string utf8Char(const std::string& s, int n) {
  // A lead byte below 0x80 is one byte, 110xxxxx two, 1110xxxx three, and any other four. For
  // example, in "aé" n = 1 skips "a" and returns the two bytes of "é".
  size_t i = 0;
  for (int k = 0; i < s.size(); ++k) {
    unsigned char c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    if (k == n) return s.substr(i, len);
    i += len;
  }
  return {};
}

class RouteReader {
 public:
  RouteReader(TextReader& r, RouteLoadTarget& t) : r_(r), t_(t), d_(t.route) {}

  // Each line is read here, then tested against every header in pass; sections read their
  // following lines themselves.
  void run() {
    while (!r_.eof()) {
      r_.readLine();
      // Reset for each line, so an error outside any labelled section is reported as "その他".
      r_.errorLabel = "その他";
      pass();
    }
  }

 private:
  bool is(const char* header) const { return r_.headerMatches(header); }
  // Sets the error label to the header before its test.
  bool labelled(const char* header) {
    // Set whether or not the header matches, so until the next labelled test the label stays at
    // this header, and headers tested only with is leave it unchanged.
    r_.errorLabel = header;
    return r_.headerMatches(header);
  }
  int nextInt() { return r_.nextInt(); }
  // Fields are counted from 1.
  int f(int k) const { return r_.fieldInt(k); }

  template <class T, int N, class Row>
  void readRows(Table<T, N>& table, Row makeRow, bool skipSemicolon = false) {
    // Cleared first, so when a section appears twice, the rows of the later one stand.
    table.clear();
    while (r_.nextListLine()) {
      // Lines the reader marks as skipped are not added to sections read with skipSemicolon.
      if (skipSemicolon && r_.isSkipped()) continue;
      table.add(makeRow());
    }
  }
  template <int N>
  void readInts(Table<int, N>& table) {
    // Each list line as one whole integer.
    readRows(table, [&] { return r_.lineInt(); });
  }
  template <int N>
  void readNames(Table<std::string, N>& table) {
    // Each list line kept as it is, as a name.
    readRows(table, [&] { return r_.currentLine; });
  }

  void pass() {
    // These single-value headers overwrite, so the last occurrence counts.
    if (is("[LineName]")) d_.lineName = r_.nextText();
    if (is("[LineName2]")) d_.lineName2 = r_.nextText();
    if (is("[StartPos]")) d_.startPosition = nextInt();
    if (is("[Staf]")) {
      d_.staffImage = r_.nextText();
      d_.surfaceImage = r_.nextText();
      d_.subDisplayImage = r_.nextText();
    }
    if (is("[Friction]")) d_.railFriction = fixed4(r_.nextReal());
    if (labelled("[StafSwitch]")) {
      d_.staffSwitchFrames.clear();
      d_.staffSwitchFrames.add(nextInt());  // the first line is always read
      while (r_.nextListLine()) d_.staffSwitchFrames.add(r_.lineInt());
    }
    if (labelled("[MovieStop]")) readInts(d_.movieStops);
    if (labelled("[MovieSwitch]")) {
      readRows(d_.movieSwitches, [&] {
        MovieSwitchData m;
        m.swtype = f(1);
        m.Start = f(2);
        m.Stop = f(3);
        m.name = r_.field(4);
        m.endf = f(5);
        m.next = f(6);
        m.time = f(7);
        m.soundf = f(8);
        m.sound = f(9);
        return m;
      });
    }
    if (labelled("[Speed_Signal]")) readInts(d_.speedSignalTable);
    if (is("[DataName]")) d_.videoName = r_.nextText();
    if (is("[Perspective]")) {
      d_.perspectiveDepth = r_.nextReal();
      d_.perspectiveScale = nextInt();
    }
    if (labelled("[Pre_Train]")) {
      // The first line after the header holds the frame range; each following list line is one
      // preceding train.
      r_.readLine();
      d_.preTrainStartFrame = f(1);
      d_.preTrainEndFrame = f(2);
      d_.precedingTrains.clear();
      int64_t delay = 0;  // the sum of up to 999 draws below 2^31 each
      while (r_.nextListLine()) {
        PrecedingTrain p;
        p.ptStation = f(1);
        p.ptSpeed = f(2);
        int departure = f(3);
        p.ptSpread = f(4);
        // The delay adds up from train to train, so each train is delayed by every earlier draw
        // too. For example, spreads 10, 0, 5 drawing 3 and 2 give delays 3, 3, 5, each added to
        // the train's own departure.
        delay += p.ptSpread > 0 ? t_.random.next(p.ptSpread) : 0;
        p.ptDelay = saturateToInt32(delay);
        p.ptDeparture = saturateToInt32(static_cast<int64_t>(departure) + delay);
        d_.precedingTrains.add(p);
      }
    }
    if (is("[OneMan]")) {
      d_.oneMan = nextInt();
      d_.oneMan2 = nextInt();
    }
    if (labelled("[SoundData]")) readNames(d_.routeSoundFiles);
    if (is("[Monitor]")) {
      std::string forVehicle = r_.nextText();
      // For another vehicle, readMonitor is not called and the lines stay for the main loop.
      if (forVehicle == t_.vehicleFileName) readMonitor();
    }
    if (labelled("[Announce]")) {
      // A first line of two fields comes before the announcement rows.
      r_.readLine();
      d_.signalStopSound = f(1);
      d_.signalStopFollowUp = f(2);
      readRows(d_.announcements, [&] {
        AnnounceRow a;
        a.sound = f(1);
        a.side = f(2);
        a.station = f(3);
        a.distance = f(4);
        a.calloutClip = f(5);
        return a;
      });
    }
    if (labelled("[KankoSound1]")) {
      // Exactly 22 lines are read, each stored at its own index.
      for (int i = 0; i < 22; ++i) d_.calloutFiles.set(i, r_.nextText());
    }
    if (labelled("[KankoSound2]")) {
      int k = 0;
      // k counts the rows from 0, so each clip carries its place in the list.
      readRows(d_.calloutClips, [&] { return CalloutClipFile{k++, r_.currentLine}; });
    }
    if (labelled("[Sound]")) {
      readRows(
          d_.environmentSounds,
          [&] {
            EnvironmentSound e;
            e.sound = f(1);
            e.startFrame = f(2);
            e.endFrame = f(3);
            e.refSpeed = f(4);
            e.loop = f(5);
            e.pitchFollowsSpeed = f(6);
            e.volumeFollowsSpeed = f(7);
            e.passTrigger = f(8);
            e.fade = f(9);
            return e;
          },
          true);
    }
    if (labelled("[Sound2]")) {
      readRows(
          d_.sound2Rows,
          [&] {
            return Sound2Row{f(1), f(2), f(3)};
          },
          true);
    }
    if (labelled("[Doppler]")) {
      readRows(d_.dopplerSounds, [&] { return DopplerSound{f(1), f(2), f(3), f(4), f(5), 0}; });
    }
    if (labelled("[Tunnel]")) {
      readRows(d_.tunnels, [&] { return Tunnel{f(1), f(2), f(3), 0, 0}; });
    }
    if (labelled("[Atten]")) {
      readRows(d_.attenuations, [&] { return Attenuation{f(1), f(2), f(3), f(4)}; });
    }
    if (labelled("[TunnelR]")) d_.tunnelResistance = nextInt();
    if (labelled("[Station]")) readStations();
    if (labelled("[StopSound]")) readInts(d_.stopSounds);
    if (labelled("[Signal]")) readSignals();
    if (labelled("[Signal2]")) {
      readRows(d_.signal2, [&] {
        Signal2Row row;
        // The first five characters of the line are read one by one, then the next five; on a line
        // that is too short the missing characters come as empty text.
        for (int i = 0; i < 5; ++i) row.next[i] = toInt(utf8Char(r_.currentLine, i));
        for (int i = 0; i < 5; ++i) row.supp[i] = toInt(utf8Char(r_.currentLine, 5 + i));
        return row;
      });
    }
    if (labelled("[TrafficSignal]")) readTrafficSignals();
    if (labelled("[Slope]")) {
      // The grade in field 1 is read as a fixed-point value and stored last.
      readRows(d_.slopes, [&] { return Slope{f(2), f(3), r_.fieldFixed4(1)}; });
    }
    if (labelled("[Sign]")) {
      readRows(d_.signs, [&] { return Sign{f(2), f(3), f(1), f(4)}; });
    }
    if (labelled("[Anim]")) {
      readRows(d_.animations, [&] { return Animation{f(1), f(2), f(3), f(4)}; });
    }
    if (labelled("[SignalKanko]")) {
      readRows(d_.signalCallouts, [&] { return SignalCallout{f(1), f(2), f(3), f(4)}; });
    }
    if (labelled("[StationKanko]")) {
      readRows(d_.stationCallouts, [&] { return StationCallout{f(1), f(2), f(3)}; });
    }
    if (labelled("[SpeedLimit]")) {
      readRows(d_.speedLimits, [&] { return SpeedLimit{f(1), f(2), f(3), f(4), f(5), f(6), 0}; });
    }
    if (labelled("[MaxSpeedCheck]")) d_.maxSpeedCheck = nextInt();
    if (labelled("[SpeedCheck1]")) {
      readRows(d_.speedChecks1, [&] { return SpeedCheck1{f(1), f(2), f(3), f(4), 0, false}; });
    }
    if (labelled("[SpeedCheck2]")) {
      readRows(d_.speedChecks2, [&] { return SpeedCheckSection{f(1), f(2), f(3), f(4), 0}; });
    }
    if (labelled("[SpeedCheck3]")) {
      readRows(d_.speedChecks3, [&] { return SpeedCheckSection{f(1), f(2), f(3), f(4), 0}; });
    }
    if (labelled("[SignImageList]")) readSignImages();
    if (labelled("[SignalImageList]")) readSignalImages();
    if (labelled("[OtherKanko]")) readNames(d_.otherCalloutFiles);
    if (labelled("[LimitKanko]")) readNames(d_.limitCalloutFiles);
    if (labelled("[AnimImageList]")) {
      readImageNames(d_.animImageFiles, RoutePictureList::Animation);
    }
    if (labelled("[TrafficSignalImageList]")) {
      readImageNames(d_.trafficSignalImageFiles, RoutePictureList::TrafficSignals);
    }
    // Static and shared with reloadSpeedProfile, so both readings accept the same rows.
    if (labelled("[SpeedUnit]")) readSpeedUnits(r_, d_);
    if (labelled("[Cross]")) {
      readRows(d_.crossings, [&] { return Crossing{f(1), f(2), f(3), f(4), f(5)}; });
    }
    if (labelled("[Time]")) {
      readRows(d_.timeEvents, [&] { return TimeEvent{f(1), f(2), f(3), false}; });
    }
    if (labelled("[Switch]")) {
      readRows(d_.switches, [&] { return SwitchRow{f(1), f(2), false}; });
    }
  }

 public:
  static void readSpeedUnits(TextReader& r, RouteData& d) {
    d.speedUnits.clear();
    while (r.nextListLine()) {
      // The last value is the row's end position, filled in later from the whole profile.
      SpeedUnit u{r.fieldInt(1), r.fieldInt(2), r.fieldReal(3), r.fieldReal(4), 0};
      // A filming speed beyond any train's makes no line; it would also run the positions along
      // the line out of their range.
      for (extended v : {u.fromSpeed, u.toSpeed}) {
        // Negated, so that a NaN speed is refused too.
        if (!(v >= -kMaxFilmSpeedKmh && v <= kMaxFilmSpeedKmh)) {
          // Flagged as out of range, so the user sees "範囲外" rather than "not a number".
          throw ConversionError{r.currentLine, "filming speed outside -1000 ... 1000 km/h", true};
        }
      }
      d.speedUnits.add(u);
    }
  }

 private:
  void readStations() {
    readRows(d_.stations, [&] {
      StationData s;
      s.Name = r_.field(1);
      s.trntype = static_cast<StationKind>(f(2));
      s.Start = f(3);
      s.genkai = f(4);
      s.arrsound = f(5);
      s.depsound = f(6);
      s.bcksound = f(7);
      s.deptime = f(8);
      s.maxspeed = f(9);
      s.pattern = f(10);
      s.door = f(11);
      s.prob = f(12);
      s.time = f(13);
      s.person = f(14);
      s.doorprob = f(15);
      s.tail = f(16);
      s.percent = f(17);
      return s;
    });
  }

  void readSignals() {
    readRows(d_.signals, [&] {
      SignalRow s;
      int* fields[] = {&s.holdType,     &s.subImage,    &s.calloutId,  &s.headKind,   &s.showFrom,
                       &s.showTo,       &s.alarmFrame,  &s.passFrame,  &s.heldAspect, &s.clearTime,
                       &s.forcedAspect, &s.holdStation, &s.headX,      &s.headY,      &s.leftImage,
                       &s.leftX,        &s.leftY,       &s.rightImage, &s.rightX,     &s.rightY,
                       &s.subX,         &s.subY,        &s.extraImage};
      // The 23 fields in file order, fields 1 to 23, through the pointer table.
      for (int k = 0; k < 23; ++k) *fields[k] = f(k + 1);
      s.leftStopImage = f(24);
      s.rightStopImage = f(25);
      return s;
    });
  }

  void readTrafficSignals() {
    readRows(d_.trafficSignals, [&] {
      TrafficSignalRow t;
      t.f[TrafficSignalRow::kStopLineFrame] = f(1);
      t.f[TrafficSignalRow::kShowFrom] = f(2);
      t.f[TrafficSignalRow::kShowTo] = f(3);
      // Six phases of three fields from field 4: phase p uses 4 + 3(p − 1) to 6 + 3(p − 1), so
      // phase 6 ends at 21, before the approach frame in field 22.
      for (int p = 1; p <= 6; ++p) {
        int base = TrafficSignalRow::phaseBase(p);
        for (int k = 0; k < 3; ++k) t.f[base + k] = f(4 + (p - 1) * 3 + k);
      }
      t.f[TrafficSignalRow::kApproachFrame] = f(22);
      t.f[TrafficSignalRow::kEndFrame] = f(23);
      t.f[TrafficSignalRow::kGoImage] = f(24);
      t.f[TrafficSignalRow::kStopImage] = f(25);
      t.f[TrafficSignalRow::kNoApproachText] = f(26);
      return t;
    });
  }

  // A reading of a picture section begins: its pictures follow in file order.
  RoutePictureSection& beginPictures(RoutePictureList list) {
    RoutePictureSection& section = d_.pictureSections.emplace_back();
    section.list = list;
    // The label is this section's header; routePictureError puts it in the message.
    section.part = r_.errorLabel;
    return section;
  }
  // The picture the current line names, with the line.
  RoutePicture pictureOfLine(const std::string& file) const {
    RoutePicture p;
    p.file = file;
    // The line number and text are kept so that a later failure to load the picture can point at
    // this line.
    p.line = r_.lineNumber();
    p.lineText = r_.currentLine;
    return p;
  }

  // Five lines: the monitor picture's place, pattern size and file (empty: no monitor).
  void readMonitor() {
    RoutePictureSection& section = beginPictures(RoutePictureList::Monitor);
    ImageBlock& b = d_.monitorImage;
    b.x = nextInt();
    b.y = nextInt();
    b.patternWidth = nextInt();
    b.patternHeight = nextInt();
    b.name = r_.nextText();
    b.line = r_.lineNumber();
    b.sprite = -1;
    // With no name, the block is recorded with sprite −1 and no picture is listed.
    if (b.name.empty()) return;
    RoutePicture p = pictureOfLine(b.name);
    p.patternWidth = b.patternWidth;
    p.patternHeight = b.patternHeight;
    p.x = b.x;
    p.y = b.y;
    section.pictures.push_back(p);
  }

  // Nine lines of a file and a size in pixels.
  void readSignImages() {
    RoutePictureSection& section = beginPictures(RoutePictureList::Signs);
    for (int i = 0; i < kSignImageLines; ++i) {
      // A fixed count of lines is read with readLine, not until the list ends.
      r_.readLine();
      RoutePicture p = pictureOfLine(r_.field(1));
      try {
        p.size = f(2);
      } catch (const ConversionError& e) {
        // A size that is not a number gives this line's own message instead of the general route
        // message, and ends the whole reading.
        throw ImageLineError{kSignLineMessages[i], "not a number: \"" + e.text + "\""};
      }
      section.pictures.push_back(p);
    }
  }

  // Four lines of a pattern size and a file; the first begins with the offset of every signal.
  void readSignalImages() {
    RoutePictureSection& section = beginPictures(RoutePictureList::Signals);
    for (int i = 0; i < kSignalImageLines; ++i) {
      r_.readLine();
      RoutePicture p;
      try {
        int k = 1;
        // The first line starts with the two offsets, so its pattern size and file move to fields
        // 3 to 5.
        if (i == 0) {
          d_.signalOffsetX = f(1);
          d_.signalOffsetY = f(2);
          k = 3;
        }
        p.patternWidth = f(k);
        p.patternHeight = f(k + 1);
        p.file = r_.field(k + 2);
      } catch (const ConversionError& e) {
        throw ImageLineError{kSignalLineMessages[i], "not a number: \"" + e.text + "\""};
      }
      p.line = r_.lineNumber();
      p.lineText = r_.currentLine;
      section.pictures.push_back(p);
    }
  }

  // A list of pictures of 100 x 75 pixels; lines beyond the list's capacity are read and dropped.
  void readImageNames(Table<std::string, 100>& files, RoutePictureList list) {
    RoutePictureSection& section = beginPictures(list);
    files.clear();
    while (r_.nextListLine()) {
      // Once the table is full, add fails and the line is dropped, but reading goes on to the end
      // of the list.
      if (!files.add(r_.currentLine)) continue;
      section.pictures.push_back(pictureOfLine(r_.currentLine));
    }
  }

  TextReader& r_;
  RouteLoadTarget& t_;
  RouteData& d_;
};

}  // namespace

namespace {

// The route file's message for a number that failed to convert, with the line it is on.
LoadError conversionError(const TextReader& r, const ConversionError& e, const std::string& path) {
  std::string line = boundedText(r.currentLine);
  std::string own = "'" + boundedText(e.text) + "' は数値ではありません";
  // A value outside its range replaces the "not a number" text.
  if (e.outOfRange) own = "'" + boundedText(e.text) + "' は範囲外です";
  // Two messages: the route error with the label and the cut line, then what was wrong with the
  // value.
  return LoadError{{std::string(kRouteError) + r.errorLabel + ":" + line, own},
                   path,
                   r.lineNumber(),
                   r.currentLine,
                   e.what + ": \"" + e.text + "\""};
}

LoadError cannotOpen(const TextReader& r, const std::string& path) {
  return LoadError{{std::string(kRouteError) + r.errorLabel + ":", "ファイルを開けません"},
                   path,
                   0,
                   "",
                   "the file cannot be read"};
}

}  // namespace

std::optional<LoadError> loadRoute(const std::string& path, RouteLoadTarget target) {
  TextReader r;
  r.errorLabel = "その他";
  // The label is still "その他" when the file cannot be opened.
  if (!r.open(path)) return cannotOpen(r, path);
  try {
    RouteReader(r, target).run();
  } catch (const ConversionError& e) {
    return conversionError(r, e, path);
  } catch (const ImageLineError& e) {
    // A failed image line shows only its own message, in one box.
    return LoadError{{e.message}, path, r.lineNumber(), r.currentLine, e.detail};
  }
  return std::nullopt;
}

LoadError routePictureError(const RoutePictureSection& section, int index,
                            const std::string& path) {
  // An index outside the section gives a default picture, so a message is still formed.
  const RoutePicture* p = index >= 0 && index < static_cast<int>(section.pictures.size())
                              ? &section.pictures[index]
                              : nullptr;
  const RoutePicture none;
  const RoutePicture& picture = p ? *p : none;
  const char* own = nullptr;
  // Sign and signal list lines get the same own messages they get while reading.
  if (section.list == RoutePictureList::Signs && index >= 0 && index < kSignImageLines) {
    own = kSignLineMessages[index];
  }
  if (section.list == RoutePictureList::Signals && index >= 0 && index < kSignalImageLines) {
    own = kSignalLineMessages[index];
  }
  if (own) {
    return LoadError{
        {own}, path, picture.line, picture.lineText, "cannot load \"" + picture.file + "\""};
  }
  // Any other picture is reported as not found, under the section's header and its line.
  return LoadError{{std::string(kRouteError) + section.part + ":" + boundedText(picture.lineText),
                    boundedText(picture.file) + "が見つかりません"},
                   path,
                   picture.line,
                   picture.lineText,
                   "the picture cannot be loaded: \"" + picture.file + "\""};
}

std::optional<LoadError> reloadSpeedProfile(const std::string& path, RouteData& route) {
  TextReader r;
  r.errorLabel = "[SpeedUnit]";
  if (!r.open(path)) return cannotOpen(r, path);
  // Read into a fresh RouteData, so the route keeps its profile on any error or when there is no
  // section; only the speed rows are copied over.
  RouteData fresh;
  bool found = false;
  try {
    // As the whole file's reading does: every "[SpeedUnit]" section read, the last one stands.
    while (!r.eof()) {
      r.readLine();
      if (!r.headerMatches("[SpeedUnit]")) continue;
      RouteReader::readSpeedUnits(r, fresh);
      found = true;
    }
  } catch (const ConversionError& e) {
    return conversionError(r, e, path);
  }
  if (!found) {
    return LoadError{{std::string(kRouteError) + "[SpeedUnit]:", "[SpeedUnit] がありません"},
                     path,
                     0,
                     "",
                     "the route file has no [SpeedUnit] section"};
  }
  route.speedUnits = fresh.speedUnits;
  return std::nullopt;
}

std::optional<RouteVideoStart> readRouteVideoStart(const std::string& path) {
  TextReader r;
  if (!r.open(path)) return std::nullopt;
  RouteVideoStart start;
  bool named = false;
  try {
    // The last of each header counts, as when the whole file is read.
    while (!r.eof()) {
      r.readLine();
      // A failed conversion anywhere gives nullopt for the whole result, like an unreadable file.
      if (r.headerMatches("[StartPos]")) start.startFrame = r.nextInt();
      if (r.headerMatches("[DataName]")) {
        start.videoName = r.nextText();
        named = true;
      }
    }
  } catch (const ConversionError&) {
    return std::nullopt;
  }
  // Without a "[DataName]", or with an empty name, there is no start.
  if (!named || start.videoName.empty()) return std::nullopt;
  return start;
}

std::optional<LoadError> checkRoute(const RouteData& route, const std::string& path) {
  // Each signal needs a row in both tables, so their counts must agree.
  if (route.signalCount() != route.signal2Count()) {
    std::string m = "信号機数不一致:" + std::to_string(route.signalCount()) + ":" +
                    std::to_string(route.signal2Count());
    return LoadError{{m}, path, 0, "", "[Signal] and [Signal2] have different row counts"};
  }
  return std::nullopt;
}

std::optional<LoadError> checkStartStation(const RouteData& route, int start,
                                           const std::string& path) {
  const int count = route.stationCount();
  // Start 0 is accepted even on a route without stations; otherwise, with 3 stations, only 1 and 2
  // pass.
  if (start == 0 || (start > 0 && start < count)) return std::nullopt;
  const std::string range =
      count > 0 ? "0 ... " + std::to_string(count - 1) : std::string("only 0: it has no stations");
  return LoadError{
      {"開始駅 " + std::to_string(start) + " はこの路線にありません"},
      path,
      0,
      "",
      "start station " + std::to_string(start) + " is not a station of the route (" + range + ")"};
}

std::optional<LoadError> checkEndStation(const RouteData& route, int start, int end,
                                         const std::string& path) {
  // kNoEndStation turns off every check of the end station.
  if (end == kNoEndStation) return std::nullopt;
  const int count = route.stationCount();
  const std::string k = std::to_string(end);
  auto refuse = [&](const std::string& message, const std::string& detail) {
    return LoadError{{message}, path, 0, "", "end station " + k + " " + detail};
  };
  // The tests run in order: in range, after the start, then stopped at. For example, start 2 with
  // end 2 is refused by the second test.
  if (end < 0 || end >= count) {
    const std::string range =
        count > 0 ? "0 ... " + std::to_string(count - 1) : std::string("none: it has no stations");
    return refuse("終了駅 " + k + " はこの路線にありません",
                  "is not a station of the route (" + range + ")");
  }
  if (end <= start) {
    return refuse("終了駅 " + k + " は開始駅 " + std::to_string(start) + " より先にありません",
                  "does not lie after the start station " + std::to_string(start));
  }
  if (route.stations[end].trntype == StationKind::Pass) {
    return refuse("終了駅 " + k + " には停車しません",
                  "is passed, not stopped at: the run would never end there");
  }
  return std::nullopt;
}

}  // namespace rv
