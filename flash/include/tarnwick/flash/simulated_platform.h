#pragma once
// --simulate and its options: the console's demo device, kept in a file
// between runs and broken on request, as the program's platform.

#include <functional>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/flash/flash_run.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/transport/hid_api.h>
#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

// The sleeper hears of the platform's devices coming and going; the operator,
// where there is one, takes a station's devices away (null on a real system).
using PlatformBody = std::function<int(AppModeDevice &, AppModeLister &, const HidApi &, Sleeper &,
                                       StationOperator *)>;

// Throws std::runtime_error or std::invalid_argument for a bad device file or
// fault before body runs; the device file is saved however body ends. The
// simulated bus is heard of by no system: its waits are sleeper's.
int RunOnSimulatedDevice(const console::SimulationOptions &simulation, Sleeper &sleeper,
                         const PlatformBody &body);

}  // namespace tarnwick::flash
