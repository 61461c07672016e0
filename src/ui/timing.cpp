#include "ui/timing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace rv {
namespace {

// Seconds from boot to the start of this process; negative when /proc cannot tell.
double processStartSeconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold spaces: the fields are counted after its closing parenthesis.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start = 0;
  // Field 22 of the line is the start time; the state (field 3) is the first after the name.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) start = std::strtoull(field.c_str(), nullptr, 10);
  }
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 && start > 0 ? double(start) / ticks : -1;
}

}  // namespace

void timingMark(const char* what) {
  static const bool on = std::getenv("RAILVANE_TIMING") != nullptr;
  if (!on) return;
  static const double started = processStartSeconds();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ms = (now.tv_sec + now.tv_nsec / 1e9 - started) * 1000;
  std::fprintf(stderr, "timing %s %.0f\n", what, started >= 0 ? ms : -1.0);
  std::fflush(stderr);
}

void PassTiming::step(double atMs, double tookMs) {
  constexpr double kFrameMs = 1000.0 / 60;
  if (last_ >= 0) {
    const double gap = atMs - last_;
    if (gap > 1.5 * kFrameMs) ++late_;
    worstGap_ = std::max(worstGap_, gap);
  }
  last_ = atMs;
  longest_ = std::max(longest_, tookMs);
  ++passes_;
}

void PassTiming::report(long videoWaits, double longestVideoWaitMs) {
  static const bool on = std::getenv("RAILVANE_TIMING") != nullptr;
  if (on && passes_ > 0) {
    std::fprintf(stderr, "timing passes %ld late %ld gap %.1f pass %.1f waits %ld wait %.1f\n",
                 passes_, late_, worstGap_, longest_, videoWaits, longestVideoWaitMs);
    std::fflush(stderr);
  }
  *this = PassTiming{};
}

}  // namespace rv
