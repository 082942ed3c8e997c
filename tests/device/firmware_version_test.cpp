/*
 * Checks that the version text is the decimal value split before its last two digits, not hex
 * nibbles: 0x0112 is 274, so 2.7.4, and 65535 gives 655.3.5.
 */
#include <tarnwick/device/firmware_version.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(FirmwareVersionText, ReadsBcdDeviceAsThreeDecimalDigits) {
  const struct {
    uint16_t bcdDevice;
    const char *text;
  } cases[] = {
      {0, "0.0.0"},      {770, "7.7.0"},   {0x0303, "7.7.1"},  {0x00C9, "2.0.1"},
      {0x0112, "2.7.4"}, {1234, "12.3.4"}, {65535, "655.3.5"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FirmwareVersionText(c.bcdDevice), c.text) << c.bcdDevice;
  }
}

}  // namespace
}  // namespace tarnwick
