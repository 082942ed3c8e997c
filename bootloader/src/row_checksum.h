#pragma once
// The checksum that ends each row line of a .cyacd file.

#include <cstdint>

namespace tarnwick::bootloader {

// Two's complement of the 8-bit sum of every byte the row line carries
// before it: array ID, row number, data length and data.
inline uint8_t RowLineChecksum(uint8_t arrayId, uint16_t rowNum, const uint8_t *data,
                               uint16_t size) {
  uint32_t sum = arrayId + (rowNum >> 8) + (rowNum & 0xFF) + (size >> 8) + (size & 0xFF);
  for (uint16_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// What the device answers to Verify Row: the row line's checksum with the
// address and length bytes added back, which leaves the two's complement of
// the data's sum.
inline uint8_t DeviceRowChecksum(uint8_t lineChecksum, uint8_t arrayId, uint16_t rowNum,
                                 uint16_t size) {
  return static_cast<uint8_t>(lineChecksum + arrayId + (rowNum & 0xFF) + (rowNum >> 8) +
                              (size & 0xFF) + (size >> 8));
}

}  // namespace tarnwick::bootloader
