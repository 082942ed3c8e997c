#pragma once
// The 100 ms waits of the monitor and the poll go through this, so that tests
// run at full speed.

#include <chrono>

namespace tarnwick {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Sleeps for real.
class ThreadSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace tarnwick
