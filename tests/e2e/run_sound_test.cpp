// The demo E233 driven from standstill to 80 km/h and back to a stop by the headless runner, its
// sound rendered with --audio and logged with --sound-log: the motor's pitch rises with the
// speed, the sound never falls silent while the train runs, no volume change shows as a step,
// the same run gives the same bytes, and the running bands change at the 10 km/h boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/wave_file.h"
#include "test_util.h"

namespace rv::test {
namespace {

constexpr int kRate = 44100;

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Rows of a CSV file with a header, as column name -> text.
std::vector<std::map<std::string, std::string>> readCsv(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  auto split = [](const std::string& l) {
    std::vector<std::string> out;
    std::stringstream s(l);
    std::string field;
    while (std::getline(s, field, ',')) out.push_back(field);
    if (!l.empty() && l.back() == ',') out.push_back("");
    return out;
  };
  if (std::getline(f, line)) names = split(line);
  while (std::getline(f, line)) {
    auto fields = split(line);
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// The left channel of a 16-bit stereo WAV file.
std::vector<float> leftChannel(const std::string& bytes, WaveLayout& layout) {
  auto w = parseWaveLayout(bytes, bytes.size());
  if (!w) return {};
  layout = *w;
  std::vector<float> left;
  for (uint64_t at = w->dataAt; at + 4 <= w->dataAt + w->dataSize; at += 4) {
    left.push_back(static_cast<int16_t>(readLe16(bytes, at)) / 32768.0f);
  }
  return left;
}

double goertzelPower(const std::vector<float>& x, size_t from, size_t n, double hz) {
  const double c = 2 * std::cos(2 * M_PI * hz / kRate);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < from + n && i < x.size(); ++i) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between `low` and `high` in 4096 samples from `from`, to 2 Hz.
double dominantHz(const std::vector<float>& x, size_t from, double low, double high) {
  double best = low, bestPower = -1;
  for (double hz = low; hz <= high; hz += 2) {
    const double p = goertzelPower(x, from, 4096, hz);
    if (p > bestPower) {
      bestPower = p;
      best = hz;
    }
  }
  return best;
}

// The demo E233's powering motor layer: a 420 Hz whine whose rate follows the break points
// 0, 20, 60, 120 km/h -> 0.45, 1.2, 1.5, 2.3.
double motorHz(double v) {
  const double speed[] = {0, 20, 60, 120}, rate[] = {0.45, 1.2, 1.5, 2.3};
  for (int b = 1; b < 4; ++b) {
    if (v <= speed[b]) {
      return 420 * (rate[b] + (rate[b] - rate[b - 1]) / (speed[b] - speed[b - 1]) * (v - speed[b]));
    }
  }
  return 420 * 2.3;
}

int roundHalfAway(double v) {
  return static_cast<int>(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

class DemoRunSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* headless = std::getenv("RV_HEADLESS");
    const char* pack = std::getenv("RV_DEMO_PACK");
    ASSERT_TRUE(headless && pack) << "RV_HEADLESS and RV_DEMO_PACK name the runner and the pack";
    dir_ = new TempDir;
    // Full power from 12 s (the doors close at the departure time), coasting at 55 s, brake
    // step 4 from 60 s to the stop.
    writeBytes(dir_->file("drive.txt"), "12000 notch 4 0\n55000 notch 0 0\n60000 notch 0 4\n");
    for (const char* name : {"a", "b"}) {
      const std::string out = dir_->file(name);
      const std::string cmd = std::string("\"") + headless + "\" --root \"" + pack +
                              "\" --train train_E233.dat --route line_Lumen_up1.dat --script \"" +
                              dir_->file("drive.txt") + "\" --seconds 110 --trace \"" + out +
                              ".csv\" --audio \"" + out + ".wav\" --sound-log \"" + out +
                              "_log.csv\" 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};
TempDir* DemoRunSound::dir_ = nullptr;

TEST_F(DemoRunSound, TheRecordingIsCdStereoOfTheWholeRunAndTheSameEveryTime) {
  const std::string a = readAll(dir_->file("a.wav")), b = readAll(dir_->file("b.wav"));
  auto w = parseWaveLayout(a, a.size());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->rate, 44100u);
  EXPECT_EQ(w->channels, 2);
  EXPECT_EQ(w->bits, 16);
  EXPECT_EQ(w->dataSize, 110ull * kRate * 4);
  EXPECT_TRUE(a == b) << "two runs of the same script sound different";
}

TEST_F(DemoRunSound, TheMotorsPitchRisesWithTheSpeed) {
  const std::string bytes = readAll(dir_->file("a.wav"));
  WaveLayout layout;
  const std::vector<float> left = leftChannel(bytes, layout);
  auto trace = readCsv(dir_->file("a.csv"));
  double lastHz = 0;
  int measured = 0;
  for (double target : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 78.0}) {
    for (const auto& row : trace) {
      const double v = std::stod(row.at("speedKmh"));
      if (row.at("powerNotch") == "0" || v < target) continue;
      const size_t at = static_cast<size_t>(std::stod(row.at("time_ms")) * kRate / 1000);
      const double hz = dominantHz(left, at, 300, 1200);
      EXPECT_NEAR(hz, motorHz(v), motorHz(v) * 0.02) << v << " km/h";
      EXPECT_GT(hz, lastHz) << v << " km/h";
      lastHz = hz;
      ++measured;
      break;
    }
  }
  EXPECT_EQ(measured, 8);
}

TEST_F(DemoRunSound, NeverSilentWhileRunningAndNoStepsFromLevelChanges) {
  const std::string bytes = readAll(dir_->file("a.wav"));
  WaveLayout layout;
  const std::vector<float> left = leftChannel(bytes, layout);
  auto trace = readCsv(dir_->file("a.csv"));
  int running = 0;
  float largestStep = 0;
  for (const auto& row : trace) {
    if (std::fabs(std::stod(row.at("speedKmh"))) <= 1) continue;
    ++running;
    const size_t from = static_cast<size_t>(std::stod(row.at("time_ms")) * kRate / 1000);
    const size_t to = std::min(left.size(), from + kRate / 10);
    double energy = 0;
    for (size_t i = from; i < to; ++i) {
      energy += left[i] * left[i];
      if (i > 0) largestStep = std::max(largestStep, std::fabs(left[i] - left[i - 1]));
    }
    EXPECT_GT(std::sqrt(energy / (to - from)), 0.02) << "silent at " << row.at("time_ms") << " ms";
  }
  EXPECT_GT(running, 600);  // about 75 s of running
  // Levels and rates are set again every tick, bands and layers start and stop: none of it
  // shows as a jump beyond what the sounds themselves do between two samples. (That a single
  // volume change glides is pinned by the mixer's own tests; here the whole run is held to it.)
  EXPECT_LT(largestStep, 0.25f);
}

TEST_F(DemoRunSound, TheRunningBandsChangeAtTheTenKilometreBoundaries) {
  auto trace = readCsv(dir_->file("a.csv"));
  auto log = readCsv(dir_->file("a_log.csv"));
  // (time, channel) -> status of the rows of the sound log.
  std::map<std::pair<long, int>, int> rows;
  for (const auto& r : log) {
    rows[{std::stol(r.at("time_ms")), std::stoi(r.at("channel"))}] = std::stoi(r.at("status"));
  }
  int lastBand = 0, upward = 0, downward = 0;
  for (const auto& row : trace) {
    const long t = std::stol(row.at("time_ms"));
    const int r = roundHalfAway(std::fabs(std::stod(row.at("speedKmh"))));
    const int b = std::min(r / 10, 11);
    if (b > lastBand && b >= 1) {
      // On the way up band b + 1 starts looping (5) at the tick the speed reaches b x 10.
      auto it = rows.find({t, b + 1});
      ASSERT_NE(it, rows.end()) << "no row for band " << b + 1 << " at " << t << " ms";
      EXPECT_EQ(it->second, 5);
      ++upward;
    } else if (b < lastBand && b + 2 <= 12 && r < 110) {
      // On the way down band b + 2 stops (0).
      auto it = rows.find({t, b + 2});
      ASSERT_NE(it, rows.end()) << "no row for band " << b + 2 << " at " << t << " ms";
      EXPECT_EQ(it->second, 0);
      ++downward;
    }
    lastBand = b;
  }
  EXPECT_EQ(upward, 8);  // 10 ... 80 km/h
  EXPECT_EQ(downward, 8);
  // A band starts only at the first tick and where the band changes.
  std::set<long> changes;
  lastBand = -1;
  for (const auto& row : trace) {
    const int r = roundHalfAway(std::fabs(std::stod(row.at("speedKmh"))));
    const int b = std::min(r / 10, 11);
    if (b != lastBand) changes.insert(std::stol(row.at("time_ms")));
    lastBand = b;
  }
  std::map<int, int> status;  // each band's status as the log has it so far
  for (const auto& r : log) {
    const int channel = std::stoi(r.at("channel"));
    const int now = std::stoi(r.at("status"));
    if (channel <= 12 && now == 5 && status[channel] != 5) {
      EXPECT_TRUE(changes.count(std::stol(r.at("time_ms"))))
          << "band " << channel << " starts at " << r.at("time_ms") << " ms";
    }
    status[channel] = now;
  }
}

// The demo E233 driven by the automatic driver from the first station past 星川, the driver
// pressing Return at the signals and at the level crossing: the sound log shows each signal's
// call-out and its aspect in the order of the presses, the time call-outs at the arrivals and
// departures, the crossing's call-out and its bell, higher before the crossing than after it.
class DemoCalloutRun : public ::testing::Test {
 protected:
  using Row = std::map<std::string, std::string>;
  // A press of Return and what it should call out.
  struct Press {
    long timeMs;
    int signalRow;  // -1: the level crossing
    int image;      // the signal's image then
  };

  static void SetUpTestSuite() {
    const char* headless = std::getenv("RV_HEADLESS");
    const char* pack = std::getenv("RV_DEMO_PACK");
    ASSERT_TRUE(headless && pack) << "RV_HEADLESS and RV_DEMO_PACK name the runner and the pack";
    dir_ = new TempDir;
    presses_ = new std::vector<Press>;
    auto run = [&](const std::string& name, const std::string& extra) {
      const std::string cmd = std::string("\"") + headless + "\" --root \"" + pack +
                              "\" --train train_E233.dat --route line_Lumen_up1.dat --drive obey" +
                              " --seconds 300 --trace \"" + dir_->file(name + ".csv") + "\"" +
                              extra + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    run("plan", "");
    // Each signal is called 3 s before it leaves the view, or earlier while nothing else (a sign,
    // the crossing) would take the key; the crossing once it is shown.
    auto plan = readCsv(dir_->file("plan.csv"));
    std::map<int, long> lastInView;
    for (const Row& r : plan) {
      const int row = std::stoi(r.at("signalInView"));
      if (row != 999) lastInView[row] = std::stol(r.at("time_ms"));
    }
    std::map<int, Press> chosen;
    bool crossingCalled = false;
    for (const Row& r : plan) {
      const long t = std::stol(r.at("time_ms"));
      const int row = std::stoi(r.at("signalInView"));
      const bool free = r.at("signImageShown") == "999" && r.at("crossingShown") == "-1";
      if (!crossingCalled && r.at("crossingShown") != "-1" && r.at("signImageShown") == "999") {
        presses_->push_back({t, -1, 0});
        crossingCalled = true;
      }
      if (row == 999 || !free) continue;
      // The last free tick 3 s or more before the signal leaves the view, else the first after.
      if (!chosen.count(row) || t <= lastInView[row] - 3000) {
        chosen[row] = {t, row, std::stoi(r.at("signalImageNow"))};
      }
    }
    for (const auto& [row, press] : chosen) presses_->push_back(press);
    std::sort(presses_->begin(), presses_->end(),
              [](const Press& a, const Press& b) { return a.timeMs < b.timeMs; });
    std::string script;
    // A key pressed 50 ms after a tick sees the state that tick left.
    for (Press& p : *presses_) p.timeMs += 50;
    for (const Press& p : *presses_) script += std::to_string(p.timeMs) + " key Return\n";
    writeBytes(dir_->file("presses.txt"), script);
    run("run", " --script \"" + dir_->file("presses.txt") + "\" --sound-log \"" +
                   dir_->file("log.csv") + "\"");
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete presses_;
    dir_ = nullptr;
    presses_ = nullptr;
  }
  // The call-out clips started, in order, with their times.
  static std::vector<std::pair<long, std::string>> callouts() {
    std::vector<std::pair<long, std::string>> out;
    for (const Row& r : readCsv(dir_->file("log.csv"))) {
      if (!r.at("clip").empty() && r.at("status") == "1") {
        out.push_back({std::stol(r.at("time_ms")), r.at("clip")});
      }
    }
    return out;
  }
  static bool timeClip(const std::string& clip) {
    const int c = std::stoi(clip);
    return c >= 6 && c <= 18;
  }
  static TempDir* dir_;
  static std::vector<Press>* presses_;
};
TempDir* DemoCalloutRun::dir_ = nullptr;
std::vector<DemoCalloutRun::Press>* DemoCalloutRun::presses_ = nullptr;

TEST_F(DemoCalloutRun, EachSignalIsCalledOutWithItsAspectInTheOrderOfThePresses) {
  // The signals up to 星川's starting signal; the block signal after the crossing is always
  // taken by the crossing or the time sign.
  std::vector<int> rows;
  for (const Press& p : *presses_) {
    if (p.signalRow >= 0) rows.push_back(p.signalRow);
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 5, 6}));
  // The demo's signal clips: 22 starting, 23 block, 24 home; aspect clips by the image:
  // 0 stop (13), 4 proceed (16), 2 caution (14).
  const int clipOfRow[] = {22, 23, 24, 22, 23, 24, 22};
  auto aspectClip = [](int image) {
    return image == 13 ? 0 : image == 16 ? 4 : image == 14 ? 2 : -1;
  };
  const auto played = callouts();
  size_t at = 0;
  for (const Press& p : *presses_) {
    if (p.signalRow < 0) continue;
    const std::string signal = std::to_string(clipOfRow[p.signalRow]);
    while (at < played.size() && !(played[at].first >= p.timeMs && played[at].second == signal)) {
      ++at;
    }
    ASSERT_LT(at + 1, played.size()) << "signal " << p.signalRow << " was not called out";
    EXPECT_LT(played[at].first, p.timeMs + 500) << "signal " << p.signalRow;
    EXPECT_EQ(played[at + 1].second, std::to_string(aspectClip(p.image)))
        << "signal " << p.signalRow;
    // A starting signal of a stop showing proceed is followed by the time against the
    // departure time.
    if (p.signalRow % 3 == 0 && p.image == 16) {
      ASSERT_LT(at + 2, played.size());
      EXPECT_TRUE(timeClip(played[at + 2].second)) << played[at + 2].second;
    }
  }
}

TEST_F(DemoCalloutRun, TheStationsCallTheTimeAtArrivalAndTheDepartureAtTheFirstNotch) {
  const auto played = callouts();
  auto trace = readCsv(dir_->file("run.csv"));
  int arrivals = 0, departures = 0;
  for (size_t i = 1; i < trace.size(); ++i) {
    const long t = std::stol(trace[i].at("time_ms"));
    const bool opened =
        trace[i - 1].at("doorsNotClosed") == "0" && trace[i].at("doorsNotClosed") == "1";
    const bool closed =
        trace[i - 1].at("doorsNotClosed") == "1" && trace[i].at("doorsNotClosed") == "0";
    if (opened && trace[i].at("currentStation") != "0") {
      // The arrival: the time against the timetable as the doors open.
      bool called = false;
      for (const auto& [when, clip] : played)
        called |= when >= t && when < t + 2000 && timeClip(clip);
      EXPECT_TRUE(called) << "no time call-out at the arrival at " << t << " ms";
      ++arrivals;
    }
    if (closed) {
      // Doors closed (19), then at the first notch "出発進行" (20) and the time.
      size_t k = 0;
      while (k < played.size() && played[k].first < t) ++k;
      ASSERT_LT(k + 2, played.size());
      EXPECT_EQ(played[k].second, "19") << t;
      EXPECT_EQ(played[k + 1].second, "20") << t;
      EXPECT_TRUE(timeClip(played[k + 2].second)) << t;
      EXPECT_LT(played[k + 2].first, t + 10000);
      ++departures;
    }
  }
  EXPECT_EQ(arrivals, 2);    // 北光台, 星川
  EXPECT_EQ(departures, 3);  // ルーメン中央, 北光台, 星川
}

TEST_F(DemoCalloutRun, TheCrossingIsCalledOutAndItsBellRisesAndFallsAsTheTrainPassesIt) {
  long pressed = -1;
  for (const Press& p : *presses_) {
    if (p.signalRow < 0) pressed = p.timeMs;
  }
  ASSERT_GE(pressed, 0) << "the crossing was never shown";
  bool called = false;
  for (const auto& [when, clip] : callouts()) called |= when >= pressed && clip == "25";
  EXPECT_TRUE(called);

  // The bell: the route sound that starts looping 350 m before the crossing at 1900 m.
  std::map<long, double> position;
  for (const Row& r : readCsv(dir_->file("run.csv"))) {
    position[std::stol(r.at("time_ms"))] = std::stod(r.at("positionCm"));
  }
  const double crossingCm = 190000, radiusCm = 35000;
  const auto log = readCsv(dir_->file("log.csv"));
  int bell = -1;
  std::set<int> heardBefore;
  for (const Row& r : log) {
    const int channel = std::stoi(r.at("channel"));
    const double x = position[std::stol(r.at("time_ms"))];
    if (r.at("status") == "5" && !heardBefore.count(channel) &&
        std::fabs(x - (crossingCm - radiusCm)) < 300) {
      bell = channel;
      break;
    }
    heardBefore.insert(channel);
  }
  int before = 0, after = 0;
  long stopped = -1;
  for (const Row& r : log) {
    const long t = std::stol(r.at("time_ms"));
    const int channel = std::stoi(r.at("channel"));
    const double x = position[t];
    if (channel != bell) continue;
    const double rate = std::stod(r.at("rate"));
    if (r.at("status") == "0") {
      stopped = t;
      break;
    }
    if (x < crossingCm - 1000) {
      EXPECT_GT(rate, 1.0) << x;
      ++before;
    } else if (x > crossingCm + 1000) {
      EXPECT_LT(rate, 1.0) << x;
      ++after;
    }
  }
  ASSERT_GE(bell, 0) << "no sound starts 350 m before the crossing";
  EXPECT_GT(before, 50);
  EXPECT_GT(after, 50);
  ASSERT_GE(stopped, 0);
  EXPECT_NEAR(position[stopped], crossingCm + radiusCm, 300);
}

TEST_F(DemoCalloutRun, CallingOutChangesNothingOfTheRun) {
  auto plan = readCsv(dir_->file("plan.csv"));
  auto run = readCsv(dir_->file("run.csv"));
  ASSERT_EQ(plan.size(), run.size());
  for (size_t i = 0; i < plan.size(); ++i) {
    ASSERT_EQ(plan[i].at("positionCm"), run[i].at("positionCm")) << plan[i].at("time_ms");
    ASSERT_EQ(plan[i].at("ebDeviceTicks"), run[i].at("ebDeviceTicks")) << plan[i].at("time_ms");
  }
}

}  // namespace
}  // namespace rv::test
