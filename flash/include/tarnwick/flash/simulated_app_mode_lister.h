#pragma once
// The application-mode list over a simulated bus; locations are "sim:<index>",
// as the hidapi stand-in names the same device in bootloader mode.

#include <tarnwick/flash/device_list.h>
#include <tarnwick/sim/simulated_bus.h>

namespace tarnwick::flash {

class SimulatedAppModeLister final : public AppModeLister {
 public:
  explicit SimulatedAppModeLister(sim::SimulatedBus &bus) : bus_(bus) {}
  std::vector<AppModeEntry> List() override;

 private:
  sim::SimulatedBus &bus_;
};

}  // namespace tarnwick::flash
