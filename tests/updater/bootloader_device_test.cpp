/*
 * Opens a bootloader device through a fake hidapi with no path listed, with two, and with an open
 * that fails. The fake's fields set what is listed and record what was opened, closed and freed.
 */
#include <tarnwick/updater/bootloader_device.h>

#include <gtest/gtest.h>

#include "fake_hid_api.h"

namespace tarnwick {
namespace {

TEST(OpenBootloaderDevice, NoneWhenNothingIsListed) {
  test::FakeHidApi fake;
  RunFailure failure;
  EXPECT_EQ(OpenBootloaderDevice(fake, 0x001A, &failure), nullptr);
  // An empty list gives null without a failure; only a refused open fills it in.
  EXPECT_FALSE(failure.failed());
  EXPECT_TRUE(fake.openedPath.empty());
}

TEST(OpenBootloaderDevice, OpensOnlyTheFirstListedAndReleasesAfterUse) {
  test::FakeHidApi fake;
  fake.paths = {"/dev/hidraw3", "/dev/hidraw4"};
  {
    auto device = OpenBootloaderDevice(fake, 0x001A, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hidDevice, fake.device());
    EXPECT_EQ(fake.openedPath, "/dev/hidraw3");
    EXPECT_EQ(fake.closed, 0);
  }
  // Leaving the inner scope destroyed the device, which closed its handle.
  EXPECT_EQ(fake.closed, 1);
  EXPECT_EQ(fake.listsFreed, 1);
}

TEST(OpenBootloaderDevice, FailsWithThePathAndFreesTheList) {
  test::FakeHidApi fake;
  fake.paths = {"/dev/hidraw7"};
  fake.openFails = true;
  RunFailure failure;
  EXPECT_EQ(OpenBootloaderDevice(fake, 0x001C, &failure), nullptr);
  EXPECT_EQ(failure.kind, FailureKind::NoDevice);
  EXPECT_EQ(failure.step, FailureStep::Open);
  EXPECT_EQ(failure.subject, "/dev/hidraw7");
  EXPECT_EQ(DescribeFailure(failure, {}).text,
            "Firmware update failed: Error opening HID device /dev/hidraw7. Unplug the device, "
            "plug it in again and start the updater again.");
  EXPECT_EQ(fake.listsFreed, 1);
  // The open gave no handle, so there is none to close.
  EXPECT_EQ(fake.closed, 0);
}

}  // namespace
}  // namespace tarnwick
