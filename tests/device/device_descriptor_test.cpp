/*
 * Checks with one table that ParseDeviceDescriptor reads the vendor ID, product ID and version
 * from a whole USB device descriptor, passes over bytes behind it and returns no value for a
 * shorter input.
 */
#include <tarnwick/device/device_descriptor.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

std::vector<uint8_t> Bytes(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ParseDeviceDescriptor, ReadsTheIdsAndVersionOfAWholeDescriptorAndRefusesAPart) {
  const std::vector<uint8_t> tamble = Bytes(AppDeviceDescriptor(kTamble.appProductId, 0x0201));
  // Every field's two bytes differ, so a swapped or shifted byte shows.
  const std::vector<uint8_t> distinct{0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x34,
                                      0x12, 0x78, 0x56, 0xBC, 0x9A, 0x01, 0x02, 0x00, 0x01};
  // Array 0's lowest row: the descriptor, then the application checksum.
  std::vector<uint8_t> row0 = tamble;
  row0.insert(row0.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    // No value stands for a refusal. The IDs sit in bytes 8 to 11 and the version in bytes 12 and
    // 13, low byte first, so 0x34, 0x12 reads as 0x1234. Twelve bytes therefore hold both IDs but
    // no version; seventeen hold all three fields and are still refused.
    std::optional<DeviceDescriptor> parsed;
  } cases[] = {
      {"Tamble", tamble, DeviceDescriptor{kOstrelVendorId, kTamble.appProductId, 0x0201}},
      {"LittleEndianFields", distinct, DeviceDescriptor{0x1234, 0x5678, 0x9ABC}},
      {"BytesAfterTheDescriptorIgnored", row0,
       DeviceDescriptor{kOstrelVendorId, kTamble.appProductId, 0x0201}},
      {"Empty", {}, std::nullopt},
      {"IdsButNoVersion", {tamble.begin(), tamble.begin() + 12}, std::nullopt},
      {"OneByteShort", {tamble.begin(), tamble.end() - 1}, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDeviceDescriptor(c.bytes), c.parsed);
  }
}

}  // namespace
}  // namespace tarnwick
