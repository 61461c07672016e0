// rv_seek_bench VIDEO [--offset K] [--groups G] [--repeat R]: what a seek into the video costs.
// For G groups of pictures spread over the video it asks for the frame K frames after the
// group's key frame (default 299, or the group's last frame) with the decoder placed in another
// group, so that it must seek, four ways:
//   straight   every picture from the key frame, one thread (what a seek cost before)
//   skipping   leaving out what nothing needs, one thread
//   threads    every picture, frame threads (as many as the machine has)
//   fast       both (what the program does)
// and prints, per way, the median over all seeks and repeats of the wall time, of the process's
// CPU time, and of the wall time as a share of the straight seek measured right before it (a
// ratio within one run, as steady as a shared machine allows). Every frame a way delivers is
// compared with the straight decode's, bit for bit. --way NAME seeks that way alone (for a
// profile).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Way {
  const char* name;
  int threads;  // 0: as many as the machine has
  bool skipping;
  std::vector<double> wall, cpu, ratio;
  int mismatches = 0;
  int skipped = 0, read = 0;
};

struct Timed {
  double wall = 0, cpu = 0;
  bool ok = false;
};

// The seek itself, apart from its set-up (callgrind --toggle-collect=*timedSeek* counts it alone).
[[gnu::noinline]] bool timedSeek(rv::FfmpegVideoSource& source, int target, rv::FrameBuffer& out) {
  return source.decodeFrame(target, out);
}

// Opens the video for one way, puts the decoder into another group and times the seek to frame
// `target`, delivering it into `out`.
Timed seekOnce(const std::string& path, const Way& way, int elsewhere, int target,
               rv::FrameBuffer& out, rv::FfmpegVideoSource::SeekStats& stats) {
  rv::FfmpegVideoSource source;
  source.setThreadCount(way.threads);
  source.setFastSeek(way.skipping);
  source.setDecoderChoice(rv::DecoderChoice::Software);
  Timed t;
  if (source.open(path) != rv::VideoOpenResult::Ok) return t;
  rv::FrameBuffer scratch;
  source.decodeFrame(elsewhere, scratch);
  const double c0 = cpuSeconds();
  const auto w0 = Clock::now();
  t.ok = timedSeek(source, target, out);
  t.wall = std::chrono::duration<double>(Clock::now() - w0).count();
  t.cpu = cpuSeconds() - c0;
  stats = source.lastSeek();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  int offset = 299, groups = 5, repeat = 3;
  std::string only;  // one way alone, without the straight seek beside it
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--offset") == 0 && i + 1 < argc) {
      offset = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--groups") == 0 && i + 1 < argc) {
      groups = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--way") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      path = argv[i];
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: rv_seek_bench VIDEO [--offset K] [--groups G] [--repeat R]\n");
    return 2;
  }
  rv::FfmpegVideoSource probe;
  if (probe.open(path) != rv::VideoOpenResult::Ok) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  const int length = probe.length();
  // The key frames, found by asking for the one before every frame.
  std::vector<int> keys;
  for (int n = 0; n < length; ++n) {
    const int k = probe.keyFrameAtOrBefore(n);
    if (keys.empty() || keys.back() != k) keys.push_back(k);
  }
  const rv::DecoderInfo info = probe.decoderInfo();
  probe.close();
  // Whole groups only (the last may be short), spread over the video.
  std::vector<std::pair<int, int>> targets;  // key frame, wanted frame
  const int whole = std::max(1, static_cast<int>(keys.size()) - 1);
  for (int g = 0; g < groups && g < whole; ++g) {
    const size_t i = static_cast<size_t>(g) * whole / std::min(groups, whole);
    const int next = i + 1 < keys.size() ? keys[i + 1] : length;
    targets.push_back({keys[i], std::min(keys[i] + offset, next - 1)});
  }
  std::printf("video %s: %d frames, %zu key frames; %s decoder, %d threads\n", path.c_str(), length,
              keys.size(), info.codec.c_str(), info.threads);

  Way straight{"straight", 1, false, {}, {}, {}};
  Way ways[] = {{"skipping", 1, true, {}, {}, {}},
                {"threads", 0, false, {}, {}, {}},
                {"fast", 0, true, {}, {}, {}}};
  for (int r = 0; r < repeat; ++r) {
    for (const auto& [key, target] : targets) {
      // Another group's key frame: one picture to decode before the seek.
      const auto at = std::find(keys.begin(), keys.end(), key);
      const int elsewhere = at != keys.begin() ? *(at - 1) : at + 1 != keys.end() ? *(at + 1) : 0;
      rv::FrameBuffer reference;
      rv::FfmpegVideoSource::SeekStats stats;
      for (Way& way : ways) {
        if (!only.empty()) {
          Way& alone = only == straight.name ? straight : way;
          if (only != alone.name) continue;
          rv::FrameBuffer got;
          const Timed t = seekOnce(path, alone, elsewhere, target, got, stats);
          std::printf("  %s seek to %d: %.1f ms, %d pictures decoded, %d left out\n", alone.name,
                      target, 1000 * t.wall, stats.packetsRead, stats.packetsSkipped);
          break;
        }
        const Timed base = seekOnce(path, straight, elsewhere, target, reference, stats);
        straight.wall.push_back(base.wall);
        straight.cpu.push_back(base.cpu);
        straight.read = stats.packetsRead;
        rv::FrameBuffer got;
        const Timed t = seekOnce(path, way, elsewhere, target, got, stats);
        way.wall.push_back(t.wall);
        way.cpu.push_back(t.cpu);
        way.ratio.push_back(t.wall / base.wall);
        way.skipped = stats.packetsSkipped;
        way.read = stats.packetsRead;
        if (!t.ok || !base.ok || got.pixels != reference.pixels || got.number != target) {
          ++way.mismatches;
        }
      }
    }
  }
  if (!only.empty()) return 0;
  std::printf("seek to %d frames after a key frame (%zu groups x %d repeats), medians:\n", offset,
              targets.size(), repeat);
  std::printf("  %-9s wall %7.1f ms  cpu %7.1f ms\n", straight.name, 1000 * median(straight.wall),
              1000 * median(straight.cpu));
  int bad = 0;
  for (const Way& way : ways) {
    std::printf(
        "  %-9s wall %7.1f ms  cpu %7.1f ms  wall/straight %.2f  cpu/straight %.2f  "
        "(last seek: %d pictures decoded, %d left out)%s\n",
        way.name, 1000 * median(way.wall), 1000 * median(way.cpu), median(way.ratio),
        median(way.cpu) / median(straight.cpu), way.read, way.skipped,
        way.mismatches ? "  FRAMES DIFFER" : "  frames identical");
    bad += way.mismatches;
  }
  return bad ? 1 : 0;
}
