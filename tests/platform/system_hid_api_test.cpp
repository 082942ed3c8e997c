#include <tarnwick/updater/hid_api.h>
#include <tarnwick/updater/hid_link.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(SystemHidApi, ListsNoBootloaderWhenNoneIsAttached) {
  for (uint16_t productId : {0x001A, 0x001C, 0x0026}) {
    EXPECT_EQ(OpenBootloaderDevice(SystemHidApi(), productId), nullptr);
  }
}

}  // namespace
}  // namespace tarnwick
