#pragma once
// tarnwick::AppModeDevice over a SimulatedBus: a search attempt opens the
// first device in plug order that is present in application mode with a
// product ID from the identity table, as libusb and SetupAPI enumerate.

#include <cstdint>
#include <mutex>

#include <tarnwick/updater/app_mode_device.h>

#include "simulated_bus.h"

namespace tarnwick::sim {

class SimulatedAppModeDevice final : public AppModeDevice {
 public:
  explicit SimulatedAppModeDevice(SimulatedBus &bus);

  // 0 when a device was opened, -1 when none matches.
  int32_t SearchAndOpen() override;
  // Fails (lastError -4, "no device") when nothing is open or the opened
  // device has restarted since.
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

  // Restart requests sent while a device was open (for tests).
  uint32_t restartRequestsSent() const;

 private:
  SimulatedBus &bus_;
  mutable std::mutex mutex_;
  SimulatedDevice *open_ = nullptr;
  uint32_t openGeneration_ = 0;
  uint32_t restartRequests_ = 0;
};

}  // namespace tarnwick::sim
