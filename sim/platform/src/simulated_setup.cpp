#include <tarnwick/sim/simulated_setup.h>

namespace tarnwick::sim {

DeviceConfig DemoDeviceConfig(SimulatedSetupOptions options) {
  DeviceConfig config;
  config.appProductId = TARNWICK_DEMO_APP_PRODUCT_ID;
  config.bootloaderProductId = TARNWICK_DEMO_BOOTLOADER_PRODUCT_ID;
  config.appVersion = options.appVersion;
  config.siliconId = TARNWICK_DEMO_SILICON_ID;
  config.siliconRevision = TARNWICK_DEMO_SILICON_REVISION;
  config.checksumType = TARNWICK_DEMO_CHECKSUM_TYPE == 1 ? ChecksumType::Crc16 : ChecksumType::Sum;
  config.arrays = {FlashArray{TARNWICK_DEMO_ARRAY_ID, TARNWICK_DEMO_FIRST_ROW,
                              TARNWICK_DEMO_LAST_ROW, TARNWICK_DEMO_ROW_SIZE}};
  config.startInBootloader = options.startInBootloader;
  return config;
}

SimulatedSetup::SimulatedSetup(SimulatedSetupOptions options)
    : device(bus.Add(DemoDeviceConfig(options))), appDevice(bus), hid(bus) {}

}  // namespace tarnwick::sim
