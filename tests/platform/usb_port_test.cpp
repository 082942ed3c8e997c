/*
 * Checks that a USB port chain such as 1-2.3 is told apart from other sysfs names and is found
 * again from a sysfs path or a HID path.
 */
#include <tarnwick/platform/usb_port.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "temp_file.h"

namespace tarnwick {
namespace {

TEST(UsbPortTest, NamesArePortChainsOnly) {
  for (const char *good : {"1-2", "1-2.3", "12-1.4.2", "3-1.4.2"}) {
    EXPECT_TRUE(IsUsbPortName(good)) << good;
  }
  // Near misses: a root hub, an empty link in the chain, an interface (1-2:1.0) and a HID device
  // name.
  for (const char *bad : {"", "usb1", "1-", "-2", "1-2.", "1-.2", "1-2-3", "a-1", "1-2:1.0",
                          "0003:7C2E:001A.0001", "1-a"}) {
    EXPECT_FALSE(IsUsbPortName(bad)) << bad;
  }
}

// The path passes 1-2 before 1-2.3; the interface and HID folders below are no port names, so
// 1-2.3 is the last match.
TEST(UsbPortTest, TheDeepestPortOfASysfsPathIsTheDevice) {
  EXPECT_EQ(UsbPortInSysfsPath("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3/1-2.3:1.0/"
                               "0003:7C2E:001A.0001/hidraw/hidraw0"),
            "1-2.3");
  EXPECT_EQ(UsbPortInSysfsPath("/sys/devices/virtual/misc/uhid/0003:7C2E:001A.0001"), std::nullopt);
}

TEST(UsbPortTest, HidPathsOfEitherHidapiBackendGiveTheirPort) {
  testing::TempFolder sysfs;
  const std::filesystem::path device =
      sysfs.path() / "devices/pci0000:00/usb3/3-1/3-1.2/3-1.2:1.0/0003:7C2E:001A.0004";
  std::filesystem::create_directories(device);
  // The hidraw node's own path holds no port; only the target of its device link does.
  std::filesystem::create_directories(sysfs.path() / "class/hidraw/hidraw5");
  std::filesystem::create_directory_symlink(device, sysfs.path() / "class/hidraw/hidraw5/device");
  const std::string root = sysfs.path().string();
  EXPECT_EQ(UsbPortOfHidPath("/dev/hidraw5", root), "3-1.2");
  EXPECT_EQ(UsbPortOfHidPath("/dev/hidraw6", root), std::nullopt) << "a node that has gone";
  // This port has no folder under the temporary root, so it must come from the path's text before
  // the colon.
  EXPECT_EQ(UsbPortOfHidPath("1-4.1:1.0", root), "1-4.1");
  EXPECT_EQ(UsbPortOfHidPath("sim:0", root), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
