/*
 * Looks for three bootloader product IDs through the machine's real HID stack and expects no
 * device, so it passes only with none attached.
 */
#include <tarnwick/transport/system_hid_api.h>
#include <tarnwick/updater/bootloader_device.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(SystemHidApi, ListsNoBootloaderWhenNoneIsAttached) {
  const SystemHidApi hid;
  for (uint16_t productId : {0x001A, 0x001C, 0x0026}) {
    EXPECT_EQ(OpenBootloaderDevice(hid, productId, nullptr), nullptr);
  }
}

}  // namespace
}  // namespace tarnwick
