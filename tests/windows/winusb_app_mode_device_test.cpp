#include "winusb_app_mode_device.h"

#include <gtest/gtest.h>

namespace tarnwick::windows {
namespace {

// No supported device is attached where these run (Wine has no USB devices);
// Wine's WinUSB aborts the process on any call but WinUsb_Free, so these also
// show that nothing reaches WinUSB without an opened device.

TEST(WinUsbAppModeDevice, FindsNothingWithoutADevice) {
  WinUsbAppModeDevice device;
  EXPECT_EQ(device.SearchAndOpen(), kNoDeviceFound);
}

TEST(WinUsbAppModeDevice, DescriptorReadWithoutADeviceFailsLikeWinUsb) {
  WinUsbAppModeDevice device;
  device.SearchAndOpen();
  const DescriptorRead read = device.ReadDeviceDescriptor();
  EXPECT_FALSE(read.callSucceeded);
  EXPECT_EQ(read.lastError, ERROR_INVALID_HANDLE);
  EXPECT_EQ(read.lengthReceived, 0u);
}

TEST(WinUsbAppModeDevice, RestartAndReleaseWithoutADeviceDoNothing) {
  WinUsbAppModeDevice device;
  device.SendRestartRequest();
  device.Release();
  device.Release();
  EXPECT_EQ(device.ReadDeviceDescriptor().lastError, ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace tarnwick::windows
