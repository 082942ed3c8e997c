// The simulated device kept in its file between runs, and the faults armed on it.

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwick/sim/simulated_device_file.h>
#include <tarnwick/sim/simulated_faults.h>
#include <tarnwick/sim/simulated_setup.h>

#include <gtest/gtest.h>

#include "temp_file.h"

namespace tarnwick::sim {
namespace {

TEST(SimulatedDeviceFile, RoundTripKeepsModeVersionAndFlash) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string path = (temp.path() / "device.json").string();
  SimulatedSetup first;
  const std::vector<uint8_t> row(demo::kRowSize, 0xA5);
  first.device.SetRow(demo::kArrayId, 7, row);
  const DeviceSnapshot taken = TakeSnapshot(first.device, DemoDeviceConfig().arrays);
  EXPECT_TRUE(taken.inBootloader);  // row 7 no longer matches the application checksum
  WriteDeviceFile(path, taken);
  const DeviceSnapshot read = ReadDeviceFile(path);
  EXPECT_EQ(read, taken);

  SimulatedSetup second(SetupOptionsFor(read));
  WriteFlash(second.device, read);
  EXPECT_EQ(second.device.CurrentMode(), Mode::Bootloader);
  EXPECT_EQ(second.device.Row(demo::kArrayId, 7), row);
  EXPECT_EQ(TakeSnapshot(second.device, DemoDeviceConfig().arrays), taken);
}

TEST(SimulatedDeviceFile, BadFilesAndFaultsAreRefusedWithTheirReason) {
  tarnwick::testing::TempFolder temp{"tarnwick-devfile"};
  const std::string path = (temp.path() / "device.json").string();
  for (const char *text : {"{", R"({"mode": "sleeping", "version": 1})",
                           R"({"mode": "application", "version": 1,
                               "flash": [{"array": 0, "row": 1, "data": "abc"}]})"}) {
    std::ofstream(path) << text;
    EXPECT_THROW(ReadDeviceFile(path), std::runtime_error) << text;
  }
  SimulatedDevice device;
  for (const char *fault : {"read", "read@0", "read@x", "status=0x100@2", "melt@3", "exit@1"}) {
    EXPECT_THROW(ArmSimulatedFault(device, fault), std::invalid_argument) << fault;
  }
  EXPECT_NO_THROW(ArmSimulatedFault(device, "status=0x0A@2"));
}

}  // namespace
}  // namespace tarnwick::sim
