#pragma once
// --simulate-fault KIND@N: the simulated device fails the Nth packet of the run
// (read, write, garble, status=0xSS, silent); "exit" loses Exit Bootloader.

#include <string>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::console {

// Arms the fault on the device; throws std::invalid_argument for an unknown one.
void ArmSimulatedFault(sim::SimulatedDevice &device, const std::string &fault);

}  // namespace tarnwick::console
