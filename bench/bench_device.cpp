/*
 * Each call makes a separate device from a newly filled configuration, so no two callers get the
 * same device object.
 */
#include "bench_device.h"

namespace tarnwick::bench {

sim::DeviceConfig BenchDeviceConfig(sim::ChecksumType checksum) {
  sim::DeviceConfig config;
  config.checksumType = checksum;
  // Both row bounds are inclusive: 0 to 0xFFFF at 128 bytes is 8 MiB per array.
  config.arrays = {sim::FlashArray{0, 0, 0xFFFF, 128}, sim::FlashArray{1, 0, 0xFFFF, 128}};
  config.startInBootloader = true;
  config.absentEnumerations = 0;
  return config;
}

std::unique_ptr<sim::SimulatedDevice> MakeBenchDevice(sim::ChecksumType checksum) {
  auto device = std::make_unique<sim::SimulatedDevice>(BenchDeviceConfig(checksum));
  device->SetRecording(false);
  return device;
}

}  // namespace tarnwick::bench
