/*
 * Checks how the bootloader's HID device is found and opened: null when none is listed, the first
 * entry when there are several, and an exception when opening fails. The fake counts frees and
 * closes to show that nothing leaks.
 */
#include <tarnwick/updater/bootloader_device.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_hid_api.h"

namespace tarnwick {
namespace {

TEST(OpenBootloaderDevice, NoneWhenNothingIsListed) {
  test::FakeHidApi fake;
  EXPECT_EQ(OpenBootloaderDevice(fake, 0x001A), nullptr);
  EXPECT_TRUE(fake.openedPath.empty());
}

TEST(OpenBootloaderDevice, OpensOnlyTheFirstListedAndReleasesAfterUse) {
  test::FakeHidApi fake;
  fake.paths = {"/dev/hidraw3", "/dev/hidraw4"};
  {
    auto device = OpenBootloaderDevice(fake, 0x001A);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hidDevice, fake.device());
    EXPECT_EQ(fake.openedPath, "/dev/hidraw3");
    EXPECT_EQ(fake.closed, 0);
  }
  // The device is closed when its owner goes out of scope.
  EXPECT_EQ(fake.closed, 1);
  EXPECT_EQ(fake.listsFreed, 1);
}

TEST(OpenBootloaderDevice, ThrowsWithThePathAndFreesTheList) {
  test::FakeHidApi fake;
  fake.paths = {"/dev/hidraw7"};
  fake.openFails = true;
  try {
    OpenBootloaderDevice(fake, 0x001C);
    FAIL() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "Error opening HID device /dev/hidraw7\n");
  }
  // The list must be freed on the way out through the exception too.
  EXPECT_EQ(fake.listsFreed, 1);
  EXPECT_EQ(fake.closed, 0);
}

}  // namespace
}  // namespace tarnwick
