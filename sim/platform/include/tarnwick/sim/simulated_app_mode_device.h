#pragma once
// tarnwick::AppModeDevice over a SimulatedBus: a search attempt opens the
// first device in plug order that is present in application mode with a
// product ID from the identity table, as libusb and SetupAPI enumerate. Ports
// are "sim:<index>" in plug order, as the hidapi stand-in names the same
// device in bootloader mode.

#include <cstdint>
#include <mutex>

#include <tarnwick/updater/app_mode_device.h>

#include "simulated_bus.h"

namespace tarnwick::sim {

class SimulatedAppModeDevice final : public AppModeDevice {
 public:
  explicit SimulatedAppModeDevice(SimulatedBus &bus);

  // One search: a device that restarts comes back after a few of them.
  std::vector<AppModeEntry> List() override;
  // The stand-in's HID path, "sim:<index>", is the port itself.
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;

  // 0 when a device was opened, -1 when none matches.
  int32_t SearchAndOpen() override;
  // Fails (lastError -4, "no device") when nothing is open or the opened
  // device has restarted since.
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

  // Restart requests sent, to the open device or by port (for tests).
  uint32_t restartRequestsSent() const;

 private:
  SimulatedBus &bus_;
  mutable std::mutex mutex_;
  SimulatedDevice *open_ = nullptr;
  uint32_t openGeneration_ = 0;
  uint32_t restartRequests_ = 0;
};

}  // namespace tarnwick::sim
