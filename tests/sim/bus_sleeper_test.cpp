#include <tarnwick/sim/bus_sleeper.h>

#include <thread>

#include <tarnwick/device/ostrel_usb.h>

#include <gtest/gtest.h>

namespace tarnwick::sim {
namespace {

using std::chrono::milliseconds;

// Each of these waits has no limit: one that a change fails to end hangs the test.
TEST(BusSleeper, PlugInAndRestartEndTheWaitsOfBothKinds) {
  SimulatedBus bus;
  BusSleeper sleeper(bus);
  DeviceConfig config;
  config.absentEnumerations = 0;
  SimulatedDevice &device = bus.Add(config);
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(100), kForever);
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever);

  std::thread waiter(
      [&] { sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever); });
  ASSERT_TRUE(device.ControlRequest(kRestartRequestBytes));
  waiter.join();
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(100), kForever);
}

TEST(BusSleeper, WakeEndsTheWaitUnderWayAndTheNextOfTheOtherKind) {
  SimulatedBus bus;
  BusSleeper sleeper(bus);
  std::thread waiter(
      [&] { sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(100), kForever); });
  sleeper.Wake();
  waiter.join();
  sleeper.WaitForDevices(DeviceWait::ApplicationMode, milliseconds(100), kForever);
}

// A device absent for a number of searches comes back only if searched for:
// with no limit, the wait must still end after its period.
TEST(BusSleeper, DeviceAwayForSearchesMakesTheWaitOnePeriod) {
  SimulatedBus bus;
  SimulatedDevice &device = bus.Add(DeviceConfig{.absentEnumerations = 2});
  ASSERT_TRUE(device.ControlRequest(kRestartRequestBytes));
  BusSleeper sleeper(bus);
  sleeper.WaitForDevices(DeviceWait::Bootloader, milliseconds(0), kForever);
}

}  // namespace
}  // namespace tarnwick::sim
