#pragma once
// The application-mode list over a simulated bus; locations are "sim:<index>",
// as the hidapi stand-in names the same device in bootloader mode.

#include <atomic>
#include <cstdint>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/sim/simulated_bus.h>

namespace tarnwick::flash {

class SimulatedAppModeLister final : public AppModeLister {
 public:
  explicit SimulatedAppModeLister(sim::SimulatedBus &bus) : bus_(bus) {}
  // One search: a device that restarts comes back after a few of them.
  std::vector<AppModeEntry> List() override;
  // The stand-in's HID path, "sim:<index>", is the place itself.
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;

  uint32_t restartRequestsSent() const { return restartRequests_; }

 private:
  sim::SimulatedBus &bus_;
  std::atomic<uint32_t> restartRequests_{0};
};

}  // namespace tarnwick::flash
