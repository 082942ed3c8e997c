#pragma once

#include <cstdint>
#include <span>

namespace tarnwick::bootloader {

inline constexpr int32_t kCrcChecksumType = 1;

// Two's complement of the byte sum, modulo 65536.
uint16_t SumChecksum(std::span<const uint8_t> bytes);

// CRC-16/X-25 (reflected 0x8408, init and final XOR 0xFFFF), a byte at a
// time without a lookup table.
uint16_t Crc16X25(std::span<const uint8_t> bytes);

// The value a builder stores low byte first under checksumType (1 is the
// CRC, anything else the sum): the sum as is, the CRC with its bytes
// exchanged so that it travels high byte first.
uint16_t PacketChecksum(std::span<const uint8_t> bytes, int32_t checksumType);

}  // namespace tarnwick::bootloader
