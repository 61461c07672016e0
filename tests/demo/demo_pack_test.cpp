// Tests of the demo pack generator: the frame-to-position arithmetic the route files rely on, the
// layout of the Lumen line, the WAV header, the ordering rules of the data files, and the read-me
// document against the program it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "artwork.h"
#include "cp932.h"
#include "data_files.h"
#include "line_layout.h"
#include "routes.h"
#include "sounds.h"
#include "verify.h"
#include "wav.h"

namespace demo {
namespace {

// Row 0 averages 18 km/h (5 m/s) for 10 s, so frame 300 is 5000 cm; at frame 150 it has run 0.5 ×
// 1 m/s² × (5 s)² = 12.5 m, and row 1 adds 10 m/s, reaching 150 m at frame 600 and 250 m at frame
// 900.
TEST(FramePositions, MatchTheSimulatorsConversion) {
  // Row 0 accelerates from 0 to 36 km/h over 10 s (50 m), row 1 runs 20 s at 36 km/h.
  const std::vector<SpeedRow> rows = {{0, 300, 0.0, 36.0}, {300, 900, 36.0, 36.0}};
  const std::vector<long long> cm = framePositionsCm(rows, 30);
  // One entry per frame from 0 through the last row's toFrame inclusive, hence 901 and not 900.
  ASSERT_EQ(cm.size(), 901u);
  struct Case {
    int frame;
    long long cm;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0}, {150, 1250}, {300, 5000}, {600, 15000}, {900, 25000}}) {
    EXPECT_EQ(cm[c.frame], c.cm) << "frame " << c.frame;
  }
}

TEST(FramePositions, RowBoundaryTakesTheLaterRowsStart) {
  // A row length that rounds: (10 + 11) km/h × 7 frames / (30 × 0.072) = 68.05… cm.
  const std::vector<SpeedRow> rows = {{0, 7, 10.0, 11.0}, {7, 14, 11.0, 11.0}};
  const std::vector<long long> cm = framePositionsCm(rows, 30);
  // Frame 7 ends row 0 and starts row 1, so it holds row 0's length rounded, 68.05 to 68, and row
  // 1 counts on from there.
  EXPECT_EQ(cm[7], 68);
  EXPECT_EQ(cm[14], 68 + 71);  // 22 × 7 / 2.16 = 71.3
}

// The line is built once before the suite's first test and deleted after its last; every test
// reads it through a const reference, so none may change it.
class LumenLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { line_ = new Line(buildLumenLine()); }
  static void TearDownTestSuite() { delete line_; }
  static Line* line_;
};
Line* LumenLine::line_ = nullptr;

// Rows must tile the frames from 0 with no gap, and both ends of every row must be above zero, so
// the train never stands; frameM may repeat a value but never go back.
TEST_F(LumenLine, SpeedProfileIsContiguousWithoutStandstill) {
  const Line& l = *line_;
  ASSERT_FALSE(l.rows.empty());
  EXPECT_EQ(l.rows.front().fromFrame, 0);
  for (size_t i = 0; i < l.rows.size(); ++i) {
    EXPECT_GT(l.rows[i].toFrame, l.rows[i].fromFrame);
    EXPECT_GT(l.rows[i].fromSpeed, 0.0);
    EXPECT_GT(l.rows[i].toSpeed, 0.0);
    if (i > 0) {
      EXPECT_EQ(l.rows[i].fromFrame, l.rows[i - 1].toFrame);
    }
  }
  EXPECT_EQ(l.frameCount(), l.rows.back().toFrame + 1);
  EXPECT_TRUE(std::is_sorted(l.frameM.begin(), l.frameM.end()));
  EXPECT_GE(l.frameM.back(), l.endM);
}

TEST_F(LumenLine, StationFramesShowTheStopPosition) {
  const Line& l = *line_;
  int prev = -1;
  for (const StationSite& st : l.stations) {
    // Each stop's frame must come strictly after the previous one, so stations are listed in
    // running order and no two share a frame.
    const int f = l.frameAt(st.stopM);
    EXPECT_GT(f, prev) << st.roman;
    // The filming train crawls through the stop mark, so the frame is within a few centimetres.
    EXPECT_NEAR(l.frameM[f], st.stopM, 0.1) << st.roman;
    EXPECT_LT(l.filmSpeedAt(f), 10.0) << st.roman;
    prev = f;
  }
  // The line has four to six stations, and 4900 to 8000 between the first and last stop.
  EXPECT_GE(l.stations.size(), 4u);
  EXPECT_LE(l.stations.size(), 6u);
  const double length = l.stations.back().stopM - l.stations.front().stopM;
  EXPECT_GE(length, 4900.0);
  EXPECT_LE(length, 8000.0);
}

TEST_F(LumenLine, LinesideObjectsStandWhereTheyCanBeSeen) {
  const Line& l = *line_;
  for (const SignalSite& s : l.signalSites) {
    EXPECT_FALSE(l.inTunnel(s.posM)) << s.posM;
    // A signal within 20 of the level crossing, or inside a tunnel, fails here.
    EXPECT_GT(std::abs(s.posM - l.crossingM), 20.0) << s.posM;
  }
  EXPECT_FALSE(l.inTunnel(l.crossingM));
  // Gradients cover the line without gaps.
  for (size_t i = 1; i < l.slopes.size(); ++i) EXPECT_EQ(l.slopes[i].fromM, l.slopes[i - 1].toM);
}

TEST(Wav, EncodedFilesHaveTheCanonicalHeader) {
  const Samples s(2205, 0.25f);
  const std::string bytes = encodeWav(s);
  // A 44-byte header plus two bytes per sample: 2205 samples give 4410 data bytes, 4454 in all.
  ASSERT_EQ(bytes.size(), 44u + 2 * s.size());
  const WavInfo w = inspectWav(bytes);
  EXPECT_TRUE(w.canonical) << w.problem;
  EXPECT_EQ(w.dataBytes, 2 * s.size());
  const Samples back = decodeWav(bytes);
  ASSERT_EQ(back.size(), s.size());
  // The tolerance allows for quantising the sample to two bytes and back.
  EXPECT_NEAR(back[100], 0.25f, 1e-3);
}

TEST(Wav, InspectionRejectsOtherLayouts) {
  const std::string good = encodeWav(Samples(100, 0.0f));
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // Each case overwrites one field of the canonical header at its offset: channels at 22, sample
  // rate at 24, bits per sample at 34, the chunk id at 36 and the data size at 40; any one of them
  // alone must fail the inspection.
  const std::vector<Case> cases = {
      {"stereo", 22, std::string("\x02\x00", 2)},
      {"44.1 kHz", 24, std::string("\x44\xac\x00\x00", 4)},
      {"8-bit", 34, std::string("\x08\x00", 2)},
      {"a list chunk before data", 36, "LIST"},
      {"data size beyond the file", 40, std::string("\xff\x00\x00\x00", 4)},
  };
  for (const Case& c : cases) {
    std::string b = good;
    // The replacement has the length of the bytes it replaces, so the file size stays as encoded.
    b.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_FALSE(inspectWav(b).canonical) << c.what;
  }
}

// Index of the first line equal to header, or -1.
int indexOf(const std::vector<std::string>& lines, const std::string& header) {
  const auto it = std::find(lines.begin(), lines.end(), header);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// Counts the lines after header up to a "#" line or the end; when header is absent, indexOf's -1
// makes the count start at the first line.
int listLength(const std::vector<std::string>& lines, const std::string& header) {
  int n = 0;
  for (int i = indexOf(lines, header) + 1; i < static_cast<int>(lines.size()) && lines[i] != "#";
       ++i)
    ++n;
  return n;
}

TEST(VehicleFiles, SectionsComeBeforeTheSectionsThatDependOnThem) {
  for (const VehicleFile& v : vehicleFiles()) {
    const std::vector<std::string> lines = vehicleLines(v);
    SCOPED_TRACE(v.file);
    const int engineType = indexOf(lines, "[Engine_Type]");
    ASSERT_GE(engineType, 0);
    // An engine type of "0" is taken as diesel, which must have [Engine] and no [Notch]; any other
    // value must have the reverse.
    const bool diesel = lines[engineType + 1] == "0";
    EXPECT_EQ(indexOf(lines, "[Notch]") >= 0, !diesel);
    EXPECT_EQ(indexOf(lines, "[Engine]") >= 0, diesel);
    // The absent section's index is -1, so max picks the one present, which must follow
    // [Engine_Type].
    EXPECT_LT(engineType, std::max(indexOf(lines, "[Notch]"), indexOf(lines, "[Engine]")));
    // A missing dependent section gives -1 and fails this check as well.
    for (const char* dependent : {"[BrakeRate]", "[Sound_BK]", "[Sound_BR]", "[Sound_BA]"}) {
      EXPECT_LT(indexOf(lines, "[Brake]"), indexOf(lines, dependent)) << dependent;
    }
    for (const char* dependent : {"[Sound_PA]", "[Sound_PR]", "[Sound_PK]"}) {
      EXPECT_LT(indexOf(lines, "[Power]"), indexOf(lines, dependent)) << dependent;
    }
    const int brakes = std::stoi(lines[indexOf(lines, "[Brake]") + 1]);
    // [Sound_BA] has one line more than there are brake positions; the next line is a header.
    EXPECT_EQ(lines[indexOf(lines, "[Sound_BA]") + brakes + 2][0], '[');
    // [BrakeRate] takes one line more than [Sound_BA]: with 8 brake positions at header index i,
    // lines i+1 to i+10 are its body and i+11 must be a header.
    EXPECT_EQ(lines[indexOf(lines, "[BrakeRate]") + brakes + 3][0], '[');
    if (!diesel) {
      // An electric vehicle's notch list has six lines per power notch.
      EXPECT_EQ(listLength(lines, "[Notch]"), 6 * std::stoi(lines[indexOf(lines, "[Power]") + 1]));
    }
    EXPECT_EQ(listLength(lines, "[DriveSound]"), static_cast<int>(kDriveSoundCount));
    // Each line must be encodable in CP932, as the files are written in it.
    for (const std::string& l : lines) EXPECT_NO_THROW(toCp932(l)) << l;
  }
}

TEST(RouteFiles, SignalsChainsAndFixedListsAgree) {
  const Line line = buildLumenLine();
  const std::vector<RouteInfo> routes = buildRoutes(line);
  ASSERT_EQ(routes.size(), 5u);
  for (const RouteInfo& r : routes) {
    SCOPED_TRACE(r.file);
    // Routes with a station movie are given 240, all others 0.
    const std::vector<std::string> lines = routeLines(line, r, r.stationMovie ? 240 : 0);
    // [Signal] and [Signal2] must list the same number of entries.
    EXPECT_EQ(listLength(lines, "[Signal]"), listLength(lines, "[Signal2]"));
    EXPECT_EQ(listLength(lines, "[Station]"), static_cast<int>(r.stops.size()));
    const int kanko = indexOf(lines, "[KankoSound1]");
    ASSERT_GE(kanko, 0);
    EXPECT_EQ(lines[kanko + 23][0], '[');  // exactly 22 clip lines
    // The sign image list has nine lines and the signal image list four.
    EXPECT_EQ(lines[indexOf(lines, "[SignImageList]") + 10][0], '[');
    EXPECT_EQ(lines[indexOf(lines, "[SignalImageList]") + 5][0], '[');
    // Departures follow each other.
    for (size_t k = 1; k < r.stops.size(); ++k)
      EXPECT_GT(r.stops[k].depTicks, r.stops[k - 1].depTicks);
    for (const std::string& l : lines) EXPECT_NO_THROW(toCp932(l)) << l;
  }
}

// A field with an image or sound extension, upper case included, is a file name with backslashes
// turned into slashes; numbers, headers and bare names yield nothing.
TEST(NamedFiles, FieldsWithMediaExtensionsAreFileNames) {
  struct Case {
    std::string line;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"image\\route\\teimoku.png,64", {"image/route/teimoku.png"}},
      {"16,16,40,90,image\\route\\signal.PNG", {"image/route/signal.PNG"}},
      {"sound\\E233\\run00.wav", {"sound/E233/run00.wav"}},
      {"[Panel]", {}},
      {"2,100,110,lumen_hoshikawa,239,2,0,150,7", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(namedFiles(c.line), c.files) << c.line;
}

// "表示(&V)" -> "表示"
std::string withoutAccelerator(std::string caption) {
  // Only a single character between "(&" and ")" at the very end is removed.
  static const std::regex accelerator(R"(\(&.\)$)");
  return std::regex_replace(caption, accelerator, "");
}

// Every caption the driving window can show: the texts in the program's sources, and the menu
// captions of the pack's settings file. The settings file's "[Start]" caption is not among them:
// the run starts while the window is made, and the program then writes its pause caption over
// it.
std::set<std::string> captionsTheProgramShows() {
  std::set<std::string> out;
  // A string literal: "…", with backslash escapes inside.
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::string(RV_SOURCE_DIR) + "/src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream f(e.path());
    std::stringstream text;
    text << f.rdbuf();
    const std::string code = text.str();
    for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
      // Group 1 is the literal's text between the quotes, with its escapes left as written.
      out.insert(withoutAccelerator((*m)[1]));
    }
  }
  const std::vector<std::string> settings = settingsLines();
  for (const char* header : {"[Move]", "[Display]", "[Control]", "[Save]"}) {
    const int at = indexOf(settings, header);
    // A menu's caption is the line right after its header; a header the file lacks is skipped.
    if (at >= 0) out.insert(withoutAccelerator(settings[at + 1]));
  }
  return out;
}

// The texts the read-me puts in 「」.
std::vector<std::string> quoted(const std::string& html) {
  std::vector<std::string> out;
  const std::string open = "「", close = "」";
  for (size_t a = html.find(open); a != std::string::npos; a = html.find(open, a + 1)) {
    const size_t b = html.find(close, a);
    // An opening mark with no closing one ends the scan.
    if (b == std::string::npos) break;
    // The sizes are byte counts, so the cut is correct however many bytes the marks take.
    out.push_back(html.substr(a + open.size(), b - a - open.size()));
  }
  return out;
}

TEST(Readme, NamesOnlyMenuItemsAndButtonsTheProgramShows) {
  const Line line = buildLumenLine();
  const std::string html = readmeHtml(line, buildRoutes(line));
  const std::set<std::string> shown = captionsTheProgramShows();
  // The pause and resume captions are found where the program sets them.
  ASSERT_TRUE(shown.count(kPauseCaption)) << "no " << kPauseCaption << " in src";
  ASSERT_TRUE(shown.count(kResumeCaption)) << "no " << kResumeCaption << " in src";
  const std::vector<std::string> names = quoted(html);
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    EXPECT_TRUE(shown.count(name))
        << "the read-me names 「" << name << "」, which the driving window never shows";
  }
  // How to pause and resume is explained.
  for (const char* caption : {kPauseCaption, kResumeCaption}) {
    EXPECT_TRUE(std::find(names.begin(), names.end(), caption) != names.end())
        << "the read-me does not name 「" << caption << "」";
  }
}

TEST(Readme, NamesRouteFilesThatThePackHolds) {
  const Line line = buildLumenLine();
  const std::vector<RouteInfo> routes = buildRoutes(line);
  const std::string html = readmeHtml(line, routes);
  std::set<std::string> files;
  for (const RouteInfo& r : routes) files.insert(r.file);
  // A name starts with "line" and an underscore or digit and must end in a letter, digit or
  // underscore, so a sentence's closing full stop is not taken into it.
  static const std::regex routeName(R"(\bline[_0-9][A-Za-z0-9_.]*[A-Za-z0-9])");
  int named = 0;
  for (std::sregex_iterator m(html.begin(), html.end(), routeName), end; m != end; ++m, ++named) {
    EXPECT_TRUE(files.count(m->str())) << m->str() << " is not a route file of the pack";
  }
  // Counts every match, repeats included, not distinct files.
  EXPECT_GE(named, static_cast<int>(routes.size()));
}

}  // namespace
}  // namespace demo
