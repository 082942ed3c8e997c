#pragma once
// The standard USB device descriptor as a device answers GET_DESCRIPTOR(device):
// the one place its little-endian fields are read from the bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick {

inline constexpr size_t kDeviceDescriptorSize = 18;

struct DeviceDescriptor {
  uint16_t vendorId = 0;   // idVendor
  uint16_t productId = 0;  // idProduct
  uint16_t bcdDevice = 0;  // the application's version on Ostrel's devices
  bool operator==(const DeviceDescriptor &) const = default;
};

// None when fewer than 18 bytes arrived: a part of a descriptor names no
// device. Bytes past the 18th are not looked at.
constexpr std::optional<DeviceDescriptor> ParseDeviceDescriptor(std::span<const uint8_t> bytes) {
  if (bytes.size() < kDeviceDescriptorSize) return std::nullopt;
  const auto field = [bytes](size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  };
  return DeviceDescriptor{field(8), field(10), field(12)};
}

}  // namespace tarnwick
