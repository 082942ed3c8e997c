#pragma once
// Ostrel's USB identity, shared by the updater, the platform layers, the
// simulated device and the image generator, so that all of them agree on it.
// The bootloader's packet protocol is not here: the simulated device keeps its
// own copy of that on purpose, to catch a host mistake.

#include <array>
#include <cstdint>

// The models, their IDs and the current versions: written from
// device/models.json.
#include <tarnwick/device/models.h>

namespace tarnwick {

struct UsbSetupPacket {
  uint8_t requestType;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;

  // The 8 bytes on the wire, 16-bit fields little-endian.
  constexpr std::array<uint8_t, 8> Bytes() const {
    return {requestType, request,     Low(value),  High(value),
            Low(index),  High(index), Low(length), High(length)};
  }

 private:
  static constexpr uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
  static constexpr uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
};

// Host to device, vendor, device recipient; no data. The application answers
// it by restarting into its bootloader.
inline constexpr UsbSetupPacket kRestartRequest{0x40, 0x33, 0, 0, 0};
inline constexpr std::array<uint8_t, 8> kRestartRequestBytes = kRestartRequest.Bytes();

// The application's 18-byte USB device descriptor: USB 2.0, class in the
// interface, 64-byte endpoint 0, one configuration; bcdDevice is the
// application's version (bytes 12-13).
constexpr std::array<uint8_t, 18> AppDeviceDescriptor(uint16_t productId, uint16_t version) {
  auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
  auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  return {0x12,
          0x01,
          0x00,
          0x02,
          0x00,
          0x00,
          0x00,
          0x40,
          lo(kOstrelVendorId),
          hi(kOstrelVendorId),
          lo(productId),
          hi(productId),
          lo(version),
          hi(version),
          0x01,
          0x02,
          0x00,
          0x01};
}

}  // namespace tarnwick
