#pragma once
// Waits as the updater does where the system tells of arriving devices: until
// the simulated bus changes (a device plugged in or restarted) or a device
// that is off the bus for a time comes back, instead of every period. A device
// that is absent for a number of searches comes back only by being searched
// for, so while one is, the wait is one period.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <tarnwick/updater/sleeper.h>

#include "simulated_bus.h"

namespace tarnwick::sim {

class BusSleeper final : public ThreadSleeper {
 public:
  explicit BusSleeper(SimulatedBus &bus);
  ~BusSleeper() override;
  BusSleeper(const BusSleeper &) = delete;
  BusSleeper &operator=(const BusSleeper &) = delete;

  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override;
  void Wake() override;

 private:
  SimulatedBus &bus_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Per kind: the bus's changes when its last wait ended, and a Wake not yet used.
  std::array<uint64_t, 2> seen_{};
  std::array<bool, 2> woken_{};
};

}  // namespace tarnwick::sim
