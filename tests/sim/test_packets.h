#pragma once
// Packets built the plain way for the device tests: a reference that shares no
// code with the device (the CRC here goes bit by bit).

#include <cstdint>
#include <span>
#include <vector>

#include <tarnwick/sim/simulated_device.h>

namespace tarnwick::sim::test {

inline uint16_t ReferenceCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes)
    for (int bit = 0; bit < 8; ++bit, b >>= 1)
      crc = ((crc ^ b) & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

inline uint16_t ReferenceSum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(-sum);
}

// Appends checksum and end byte to start, code, length and data.
inline std::vector<uint8_t> Frame(std::vector<uint8_t> head, ChecksumType type) {
  if (type == ChecksumType::Crc16) {
    uint16_t crc = ReferenceCrc(head);
    head.push_back(static_cast<uint8_t>(crc >> 8));
    head.push_back(static_cast<uint8_t>(crc & 0xFF));
  } else {
    uint16_t sum = ReferenceSum(head);
    head.push_back(static_cast<uint8_t>(sum & 0xFF));
    head.push_back(static_cast<uint8_t>(sum >> 8));
  }
  head.push_back(0x17);
  return head;
}

inline std::vector<uint8_t> Packet(uint8_t code, const std::vector<uint8_t> &data,
                                   ChecksumType type = ChecksumType::Sum) {
  std::vector<uint8_t> head{0x01, code, static_cast<uint8_t>(data.size() & 0xFF),
                            static_cast<uint8_t>(data.size() >> 8)};
  head.insert(head.end(), data.begin(), data.end());
  return Frame(std::move(head), type);
}

// Array ID and row number as a row command carries them, then the data.
inline std::vector<uint8_t> RowArgs(uint8_t arrayId, uint16_t row,
                                    const std::vector<uint8_t> &data = {}) {
  std::vector<uint8_t> out{arrayId, static_cast<uint8_t>(row & 0xFF),
                           static_cast<uint8_t>(row >> 8)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace tarnwick::sim::test
