#pragma once
// What the program takes from the system it runs on: one file per operating system.

#include <tarnwick/flash/simulated_platform.h>
namespace tarnwick::flash {

// First thing in main, before any thread starts.
void PrepareProcess();

bool StandardOutputIsTerminal();

int RunOnSystemDevices(const PlatformBody &body);

}  // namespace tarnwick::flash
