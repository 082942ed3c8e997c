#include "demo_platform.h"

#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::gtk {

DemoPlatform::DemoPlatform(bool pluggedIn, bool slow, bool refused)
    : slowHid_(hid_, sim::kWatchablePacketPause), slow_(slow), refused_(refused) {
  if (pluggedIn) PlugIn();
}

void DemoPlatform::PlugIn() {
  if (pluggedIn_) return;
  pluggedIn_ = true;
  bus_.Add(sim::DemoDeviceConfig());
}

}  // namespace tarnwick::gtk
