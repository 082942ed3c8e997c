#pragma once
// --simulate-fault KIND@N: the simulated device fails the Nth packet of the run
// (read, write, garble, status=0xSS, silent); "exit" loses Exit Bootloader.

#include <string>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

// Arms the fault on the device; throws std::invalid_argument for an unknown one.
void ArmSimulatedFault(SimulatedDevice &device, const std::string &fault);

}  // namespace tarnwick::sim
