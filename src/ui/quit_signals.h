// Ctrl+C and kill: SIGINT and SIGTERM end the desktop program through its event loop, so that
// it closes as a normal close does (a running driving window writes the options first).
//
// The handlers must be installed before the sound output is opened: the audio library installs
// handlers of its own for these signals when it finds none, and those only post an event that
// nobody reads, so that the program would ignore Ctrl+C and kill.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace rv {

class QuitSignals : public QObject {
 public:
  // Installs the handlers; `onSignal` runs on the event loop with the signal's number. One
  // object at a time; the destructor puts the previous handlers back.
  explicit QuitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether the handlers are in place (a pipe could be made).
  bool installed() const { return notifier_ != nullptr; }

  // After the program has closed: ends the process by `signal` with the default action, so that
  // whoever started it sees it ended by that signal.
  [[noreturn]] static void endBy(int signal);

 private:
  void readSignals();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace rv
