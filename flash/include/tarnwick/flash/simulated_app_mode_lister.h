#pragma once
// The application-mode list over a simulated bus; locations are "sim:<index>",
// as the hidapi stand-in names the same device in bootloader mode.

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

 private:
  sim::SimulatedBus &bus_;
};

}  // namespace tarnwick::flash
