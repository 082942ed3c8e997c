#pragma once
// The application's own checksum, as an Ostrel bootloader checks it before it
// starts the application: the image generator writes it, the simulated device
// recomputes it over its flash.
//
// It sits right after the USB device descriptor in array 0's lowest row,
// 4 bytes little-endian, and covers every byte of every row except itself.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

inline constexpr size_t kAppChecksumOffset = 18;
inline constexpr size_t kAppChecksumSize = 4;
// Descriptor and checksum: what array 0's lowest row must at least hold.
inline constexpr size_t kAppHeaderSize = kAppChecksumOffset + kAppChecksumSize;

// One row's share of the checksum; the rows' shares add up modulo 2^32. An
// erased (zero) byte adds nothing, so rows an image leaves erased need not be
// in it. Every byte is weighted by its place, so a row from another image, or
// at another place, changes the sum. holdsChecksum: the checksum's own bytes
// are skipped.
constexpr uint32_t AppChecksumOfRow(uint8_t arrayId, uint16_t row, std::span<const uint8_t> data,
                                    bool holdsChecksum) {
  uint32_t sum = 0;
  const uint32_t rowPlace = (uint32_t{arrayId} << 16 | row) * 0x10000u;
  for (size_t i = 0; i < data.size(); ++i) {
    if (holdsChecksum && i >= kAppChecksumOffset && i < kAppHeaderSize) continue;
    const uint32_t weight = (rowPlace + static_cast<uint32_t>(i)) * 0x9E3779B1u + 0x7F4A7C15u;
    sum += data[i] * (weight | 1u);
  }
  return sum;
}

constexpr uint32_t StoredAppChecksum(std::span<const uint8_t> row0) {
  uint32_t value = 0;
  for (size_t i = kAppChecksumSize; i-- > 0;) value = value << 8 | row0[kAppChecksumOffset + i];
  return value;
}

constexpr void StoreAppChecksum(std::span<uint8_t> row0, uint32_t checksum) {
  for (size_t i = 0; i < kAppChecksumSize; ++i)
    row0[kAppChecksumOffset + i] = static_cast<uint8_t>(checksum >> (8 * i));
}

}  // namespace tarnwick
