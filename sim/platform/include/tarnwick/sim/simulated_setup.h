#pragma once
// The demo device for --simulate and the window test: one Lorvo-like device
// (tarnwick/sim/demo_identity.h) that runs the old version 0x0302, on its own
// bus, with the application-mode device and the hidapi stand-in over that bus.

#include <cstdint>

#include <tarnwick/sim/demo_identity.h>

#include "simulated_app_mode_device.h"
#include "simulated_bus.h"
#include "simulated_hid_api.h"

namespace tarnwick::sim {

struct SimulatedSetupOptions {
  bool startInBootloader = false;
  uint16_t appVersion = demo::kOldVersion;
  // Searches that pass before a restarted device is back (DeviceConfig's).
  uint32_t absentEnumerations = 2;
};

// The demo device's configuration, for callers that build their own bus.
DeviceConfig DemoDeviceConfig(SimulatedSetupOptions options = {});

class SimulatedSetup {
 public:
  explicit SimulatedSetup(SimulatedSetupOptions options = {});
  SimulatedSetup(const SimulatedSetup &) = delete;
  SimulatedSetup &operator=(const SimulatedSetup &) = delete;

  SimulatedBus bus;
  SimulatedDevice &device;
  SimulatedAppModeDevice appDevice;
  SimulatedHidApi hid;
};

}  // namespace tarnwick::sim
