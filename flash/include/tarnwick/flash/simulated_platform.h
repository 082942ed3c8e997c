#pragma once
// --simulate and its options: the console's demo device, kept in a file
// between runs and broken on request, as the program's platform.

#include <functional>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/transport/hid_api.h>
#include <tarnwick/updater/app_mode_device.h>

namespace tarnwick::flash {

using PlatformBody = std::function<int(AppModeDevice &, AppModeLister &, const HidApi &)>;

// Throws std::runtime_error or std::invalid_argument for a bad device file or
// fault before body runs; the device file is saved however body ends.
int RunOnSimulatedDevice(const console::SimulationOptions &simulation, const PlatformBody &body);

}  // namespace tarnwick::flash
