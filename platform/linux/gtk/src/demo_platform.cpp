#include "demo_platform.h"

#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::gtk {

namespace {

// About 800 packets in the demo image: a flash of some three seconds.
constexpr std::chrono::milliseconds kSlowPacketPause{4};

}  // namespace

DemoPlatform::DemoPlatform(bool pluggedIn, bool slow, bool refused)
    : slowHid_(hid_, kSlowPacketPause), slow_(slow), refused_(refused) {
  if (pluggedIn) PlugIn();
}

void DemoPlatform::PlugIn() {
  if (pluggedIn_) return;
  pluggedIn_ = true;
  bus_.Add(sim::DemoDeviceConfig());
}

}  // namespace tarnwick::gtk
