#pragma once
// --simulate-fault KIND@N: the simulated device fails the Nth packet of the run
// (read, write, garble, status=0xSS, silent); "exit" loses Exit Bootloader.

#include <cstdint>
#include <string>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

// N counts the packets of a run: no run comes near this many.
inline constexpr uint32_t kMaxFaultPacket = 1'000'000;

// Arms the fault on the device; throws std::invalid_argument, naming the fault
// and the form it must have, for anything else. N is decimal and SS two
// hexadecimal digits.
void ArmSimulatedFault(SimulatedDevice &device, const std::string &fault);

}  // namespace tarnwick::sim
