/*
 * Adds the demo device to the simulated bus, either at construction or at a later PlugIn, and at
 * most once per platform object.
 */
#include "demo_platform.h"

#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::gtk {

DemoPlatform::DemoPlatform(bool pluggedIn, bool slow, bool refused,
                           std::optional<std::string> programFolder)
    : SimulatedPlatform({slow, refused}, std::move(programFolder)) {
  if (pluggedIn) PlugIn();
}

void DemoPlatform::PlugIn() {
  if (pluggedIn_) return;
  pluggedIn_ = true;
  bus().Add(sim::DemoDeviceConfig());
}

}  // namespace tarnwick::gtk
