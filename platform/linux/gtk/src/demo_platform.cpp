#include "demo_platform.h"

#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::gtk {

DemoPlatform::DemoPlatform(bool pluggedIn) {
  sim::SetCurrentSimulatedBus(&bus_);
  if (pluggedIn) PlugIn();
}

DemoPlatform::~DemoPlatform() { sim::SetCurrentSimulatedBus(nullptr); }

void DemoPlatform::PlugIn() {
  if (pluggedIn_) return;
  pluggedIn_ = true;
  bus_.Add(sim::DemoDeviceConfig());
}

const HidApi &DemoPlatform::hid() const { return sim::SimulatedHidApi(); }

}  // namespace tarnwick::gtk
