#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim {

uint16_t SumChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
}

// Reflected CCITT polynomial (0x8408), a byte at a time with shifts and no
// table. The host library folds bytes the same way, so the tests' known-answer
// values (0x906E over "123456789") are what keep the two honest, not this code.
uint16_t Crc16X25(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) {
    uint8_t x = static_cast<uint8_t>(b ^ (crc & 0xFF));
    x = static_cast<uint8_t>(x ^ (x << 4));
    crc = static_cast<uint16_t>(((static_cast<uint16_t>(x) << 8) | (crc >> 8)) ^ (x >> 4) ^
                                (static_cast<uint16_t>(x) << 3));
  }
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

}  // namespace tarnwick::sim
