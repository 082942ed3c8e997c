// Runs on machines without an Ostrel device attached (CI, containers).

#include <tarnwick/platform/libusb_app_mode_device.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(LibusbAppModeDevice, FindsNothingWhenNoSupportedDeviceIsAttached) {
  LibusbAppModeDevice device;
  EXPECT_EQ(device.SearchAndOpen(), -1);
  EXPECT_EQ(device.SearchAndOpen(), -1);  // skipped or scanned again: the same answer
}

TEST(LibusbAppModeDevice, UnopenedDeviceFailsTheReadAndIgnoresRestartAndRelease) {
  LibusbAppModeDevice device;
  const DescriptorRead read = device.ReadDeviceDescriptor();
  EXPECT_FALSE(read.callSucceeded);
  EXPECT_LT(read.lastError, 0);
  EXPECT_EQ(read.lengthReceived, 0u);
  device.SendRestartRequest();
  device.Release();
  device.Release();
}

}  // namespace
}  // namespace tarnwick
