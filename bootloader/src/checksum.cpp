#include "checksum.h"

namespace tarnwick::bootloader {

uint16_t SumChecksum(std::span<const uint8_t> bytes) {
  uint16_t sum = 0;
  for (uint8_t byte : bytes) sum = static_cast<uint16_t>(sum + byte);
  return static_cast<uint16_t>(0u - sum);
}

// Eight bit steps folded into one: x is what the byte and crc's low byte
// feed back, and x ^ (x << 4) spreads it over the polynomial's taps at bits
// 0, 5 and 12 (0x8408 reflected). Same value as the bit-by-bit definition,
// about eight times faster, and still no table.
uint16_t Crc16X25(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    uint8_t x = static_cast<uint8_t>(byte ^ crc);
    x = static_cast<uint8_t>(x ^ (x << 4));
    crc = static_cast<uint16_t>((crc >> 8) ^ (x << 8) ^ (x << 3) ^ (x >> 4));
  }
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

uint16_t PacketChecksum(std::span<const uint8_t> bytes, int32_t checksumType) {
  if (checksumType != kCrcChecksumType) return SumChecksum(bytes);
  const uint16_t crc = Crc16X25(bytes);
  return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

}  // namespace tarnwick::bootloader
