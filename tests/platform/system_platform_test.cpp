// Runs on machines without an Ostrel device attached (CI, containers).

#include <tarnwick/system/system_platform.h>

#include <tarnwick/platform/gated_hid_api.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/node_event_sleeper.h>
#include <tarnwick/platform/node_watch_sleeper.h>
#include <tarnwick/transport/system_hid_api.h>

#include <gtest/gtest.h>

namespace tarnwick::system {
namespace {

// The monitor and the poll each take their own wait; tarnwick-flash's threads
// share one, which a search on another thread must not take a change from.
TEST(SystemPlatformTest, EachKindOfWaiterGetsItsOwnSleeperAndSearch) {
  const std::unique_ptr<PlatformBundle> one = OpenSystemPlatform(DeviceWaits::OneWaiterPerKind);
  EXPECT_NE(dynamic_cast<NodeEventSleeper *>(&one->sleeper()), nullptr);
  EXPECT_NE(dynamic_cast<const GatedHidApi *>(&one->hid()), nullptr);

  const std::unique_ptr<PlatformBundle> many = OpenSystemPlatform(DeviceWaits::ManyThreads);
  EXPECT_NE(dynamic_cast<NodeWatchSleeper *>(&many->sleeper()), nullptr);
  EXPECT_NE(dynamic_cast<const SystemHidApi *>(&many->hid()), nullptr)
      << "no gate: the sleeper's own thread reads the nodes";
}

TEST(SystemPlatformTest, TheDevicesListAndRestartByPortAndNoLockIsTaken) {
  const std::unique_ptr<PlatformBundle> platform = OpenSystemPlatform(DeviceWaits::ManyThreads);
  AppModeDevice &device = platform->appDevice();
  EXPECT_NE(dynamic_cast<LibusbAppModeDevice *>(&device), nullptr);
  EXPECT_TRUE(device.CanRestartAt());
  EXPECT_TRUE(device.List().empty());
  EXPECT_EQ(device.RestartAt("1-1"), RestartOutcome::NoDevice);
  EXPECT_EQ(platform->HoldFlashing("tarnwick-flash.exe"), "");
  const std::optional<std::string> folder = platform->ProgramFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->back(), '/');
  EXPECT_EQ(folder, ProgramFolder());
}

}  // namespace
}  // namespace tarnwick::system
