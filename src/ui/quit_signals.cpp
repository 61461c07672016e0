/*
 * Turns SIGINT and SIGTERM into calls on the Qt event loop through a pipe. The handler writes the
 * signal number as one byte, and a QSocketNotifier on the read end wakes readSignals. readSignals
 * drains the pipe and passes each number to onSignal_. The pipe ends and the previous handlers are
 * file-level state, so only one object may exist at a time.
 */
#include "ui/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace rv {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
// The write end of the pipe is all the handler touches: write() is safe in a signal handler.
int pipeEnds[2] = {-1, -1};
// previous[i] holds the handler that kSignals[i] had before. The destructor puts it back.
struct sigaction previous[2];

void onQuitSignal(int signal) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = write(pipeEnds[1], &number, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  // Non-blocking ends mean a full pipe cannot stall the handler, and readSignals stops once the
  // pipe is empty.
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  // The old handlers are restored before the pipe closes, so a later signal does not run
  // onQuitSignal on closed ends.
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  delete notifier_;
  notifier_ = nullptr;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::readSignals() {
  unsigned char number = 0;
  while (read(pipeEnds[0], &number, 1) == 1) {
    if (onSignal_) onSignal_(number);
  }
}

void QuitSignals::endBy(int signal) {
  // The default action is restored first, so that raise ends the process by this signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // were the signal blocked
}

}  // namespace rv
