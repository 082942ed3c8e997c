/*
 * Describes the demo device and assembles a bus that holds it, with both fronts over that one bus.
 */
#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::sim {

DeviceConfig DemoDeviceConfig(SimulatedSetupOptions options) {
  DeviceConfig config;
  config.appProductId = demo::kModel.appProductId;
  config.bootloaderProductId = demo::kModel.bootloaderProductId;
  config.appVersion = options.appVersion;
  config.siliconId = demo::kSiliconId;
  config.siliconRevision = demo::kSiliconRevision;
  config.checksumType = demo::kChecksumType == 1 ? ChecksumType::Crc16 : ChecksumType::Sum;
  config.arrays = {FlashArray{demo::kArrayId, demo::kFirstRow, demo::kLastRow, demo::kRowSize}};
  config.startInBootloader = options.startInBootloader;
  config.absentEnumerations = options.absentEnumerations;
  return config;
}

// Members are built in the order of their declaration, so the bus must stay declared first: the
// device is added to it, and it is destroyed after the fronts that refer to it.
SimulatedSetup::SimulatedSetup(SimulatedSetupOptions options)
    : device(bus.Add(DemoDeviceConfig(options))), appDevice(bus), hid(bus) {}

}  // namespace tarnwick::sim
