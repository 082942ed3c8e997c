#pragma once
// --wait SECONDS: the monitor's waits for a device in application mode count
// against the limit, in the sleeper's own time (virtual in tests); once it has
// passed, the console hears of it once.

#include <chrono>
#include <functional>

#include <tarnwick/updater/sleeper.h>

namespace tarnwick::console {

class DeviceWaitLimit final : public Sleeper {
 public:
  DeviceWaitLimit(Sleeper &inner, std::chrono::milliseconds limit, std::function<void()> passed)
      : inner_(inner), left_(limit), passed_(std::move(passed)) {}

  void Sleep(std::chrono::milliseconds duration) override { inner_.Sleep(duration); }
  std::chrono::milliseconds WaitForDevices(DeviceWait kind, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override;
  void Wake() override { inner_.Wake(); }

 private:
  Sleeper &inner_;
  // Only the monitor's thread waits for devices in application mode.
  std::chrono::milliseconds left_;
  std::function<void()> passed_;  // empty once called
};

}  // namespace tarnwick::console
