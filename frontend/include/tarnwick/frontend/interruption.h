#pragma once
// A SIGINT or SIGTERM on its way to a program's run, from whichever thread
// received it; tests raise it directly.

#include <functional>
#include <mutex>

namespace tarnwick::console {

class Interruption {
 public:
  // Records the signal and tells the run. False when one was raised before:
  // the caller ends the program at once.
  bool Raise(int signalNumber);
  int signalNumber() const;  // 0 while none was raised

  // The run to tell; told at once when the signal came first. Empty: none.
  void SetListener(std::function<void()> listener);

 private:
  mutable std::mutex mutex_;
  std::function<void()> listener_;
  int signal_ = 0;
};

// 128 + the signal's number, as a shell reports a process that a signal ended.
int ExitCodeForSignal(int signalNumber);

}  // namespace tarnwick::console
