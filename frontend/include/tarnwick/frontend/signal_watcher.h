#pragma once
// Takes SIGINT and SIGTERM from the whole process onto one thread (sigwait), so
// no signal handler runs: the first raises the run's Interruption, a second
// ends the program at once. Construct before any other thread starts, so that
// every thread inherits the blocked signals. On Windows (signal_watcher_windows.cpp)
// a console control handler does the same: Ctrl+C counts as SIGINT, Ctrl+Break
// and closing the console as SIGTERM.

#include <atomic>
#include <thread>

#include <tarnwick/frontend/interruption.h>

namespace tarnwick::frontend {

class SignalWatcher {
 public:
  explicit SignalWatcher(Interruption &interruption);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher &) = delete;
  SignalWatcher &operator=(const SignalWatcher &) = delete;

 private:
  void Watch();

  Interruption &interruption_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace tarnwick::frontend
