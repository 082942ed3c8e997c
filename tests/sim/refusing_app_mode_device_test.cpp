#include <tarnwick/sim/refusing_app_mode_device.h>

#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/simulated_setup.h>

#include <gtest/gtest.h>

namespace tarnwick::sim {
namespace {

TEST(RefusingAppModeDeviceTest, SupportedDeviceIsFoundButRefusedAndNothingReachesIt) {
  SimulatedBus bus;
  SimulatedAppModeDevice found(bus);
  RefusingAppModeDevice refusing(found);

  EXPECT_EQ(refusing.SearchAndOpen(), -1);  // nothing plugged in: not a refusal
  EXPECT_EQ(refusing.LastSearchRefusal(), SearchRefusal::None);

  SimulatedDevice &device = bus.Add(DemoDeviceConfig());
  EXPECT_EQ(refusing.SearchAndOpen(), RefusingAppModeDevice::kAccessDenied);
  EXPECT_EQ(refusing.LastSearchRefusal(), SearchRefusal::NoPermission);
  EXPECT_FALSE(refusing.ReadDeviceDescriptor().callSucceeded);
  refusing.SendRestartRequest();
  EXPECT_EQ(found.restartRequestsSent(), 0u);
  EXPECT_EQ(device.CurrentMode(), Mode::Application);
}

TEST(RefusingAppModeDeviceTest, ListsTheDevicesButRefusesTheRestartAtTheirPort) {
  SimulatedBus bus;
  SimulatedAppModeDevice found(bus);
  RefusingAppModeDevice refusing(found);
  SimulatedDevice &device = bus.Add(DemoDeviceConfig());

  ASSERT_EQ(refusing.List().size(), 1u);
  EXPECT_EQ(refusing.RestartAt(refusing.List()[0].location), RestartOutcome::NoPermission);
  EXPECT_EQ(refusing.RestartAt("sim:9"), RestartOutcome::NoDevice);
  EXPECT_EQ(found.restartRequestsSent(), 0u);
  EXPECT_EQ(device.CurrentMode(), Mode::Application);
}

}  // namespace
}  // namespace tarnwick::sim
