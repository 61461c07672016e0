/*
 * Checks QuitSignals, which passes SIGINT and SIGTERM to a callback by way of the Qt event loop.
 * deliver raises a signal in the process and spins the loop for up to 2 seconds until the callback
 * has recorded it. Opening the SDL sound output must leave the handling in place, and endBy must
 * end the process by the signal itself.
 */
#include "ui/quit_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <vector>

#include "platform/sdl/sdl_audio.h"

namespace rv {
namespace {

std::vector<int> deliver(QuitSignals&, std::vector<int>& got, int signal) {
  std::raise(signal);
  QElapsedTimer t;
  t.start();
  while (got.empty() && t.elapsed() < 2000) QCoreApplication::processEvents();
  return got;
}

TEST(QuitSignals, InterruptAndTerminateReachTheEventLoop) {
  for (int signal : {SIGINT, SIGTERM}) {
    std::vector<int> got;
    QuitSignals quit([&](int s) { got.push_back(s); });
    ASSERT_TRUE(quit.installed());
    EXPECT_EQ(deliver(quit, got, signal), std::vector<int>{signal});
  }
}

TEST(QuitSignals, TheSoundOutputDoesNotTakeThemOver) {
  std::vector<int> got;
  QuitSignals quit([&](int s) { got.push_back(s); });
  SdlAudioOutput audio;
  audio.open();  // the audio library's start, with or without a device
  EXPECT_EQ(deliver(quit, got, SIGINT), std::vector<int>{SIGINT});
}

TEST(QuitSignals, TheEndIsBySignal) {
  EXPECT_EXIT(QuitSignals::endBy(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace rv
