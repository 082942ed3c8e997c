#pragma once
// The system's devices as the program's platform: one file per operating system.

#include "simulated_platform.h"

namespace tarnwick::flash {

int RunOnSystemDevices(const PlatformBody &body);

}  // namespace tarnwick::flash
