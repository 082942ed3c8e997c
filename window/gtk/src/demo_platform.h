#pragma once
// --simulate: the simulated platform with the demo device, which the test can
// plug in late.

#include <optional>
#include <string>

#include <tarnwick/sim/simulated_platform.h>

namespace tarnwick::gtk {

class DemoPlatform final : public sim::SimulatedPlatform {
 public:
  // slow: each packet to the device waits a few milliseconds first; refused:
  // the device is present, but this user may not open it.
  DemoPlatform(bool pluggedIn, bool slow, bool refused, std::optional<std::string> programFolder);

  // Plugs the demo device in; later calls do nothing.
  void PlugIn();

 private:
  bool pluggedIn_ = false;
};

}  // namespace tarnwick::gtk
