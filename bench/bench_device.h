#pragma once
// The simulated device every benchmark programs: the demo chip with two
// flash arrays of 65536 rows of 128 bytes, so that images of any size the
// benchmarks write fit, and the same flash is allocated whatever the image.

#include <tarnwick/sim/simulated_device.h>

#include <memory>

namespace tarnwick::bench {

inline constexpr uint32_t kBenchPacketLength = 64;

sim::DeviceConfig BenchDeviceConfig(sim::ChecksumType checksum);

// In bootloader mode from the start, traffic recording off.
std::unique_ptr<sim::SimulatedDevice> MakeBenchDevice(sim::ChecksumType checksum);

}  // namespace tarnwick::bench
