#pragma once
// A SIGINT or SIGTERM on its way to a program's run, from whichever thread
// received it; tests raise it directly.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tarnwick::frontend {

class Interruption {
 public:
  // Records the signal and tells the run. False when one was raised before:
  // the caller ends the program at once.
  bool Raise(int signalNumber);
  int signalNumber() const;  // 0 while none was raised

  // The run to tell; told at once when the signal came first. Empty: none.
  void SetListener(std::function<void()> listener);

  // For runs side by side: each adds its own and removes it before it ends;
  // told at once when the signal came first.
  uint64_t AddListener(std::function<void()> listener);
  void RemoveListener(uint64_t id);

 private:
  mutable std::mutex mutex_;
  std::function<void()> listener_;
  std::map<uint64_t, std::function<void()>> listeners_;
  uint64_t nextId_ = 1;
  int signal_ = 0;
};

// 128 + the signal's number, as a shell reports a process that a signal ended.
int ExitCodeForSignal(int signalNumber);

}  // namespace tarnwick::frontend
