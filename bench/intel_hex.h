#pragma once
// Writes bytes as an Intel HEX file: 32-byte data records from address 0,
// an extended linear address record in front of each 64 KiB, an end record.

#include <cstdint>
#include <cstdio>
#include <span>

namespace tarnwick::bench {

class IntelHexWriter {
 public:
  explicit IntelHexWriter(std::FILE *out) : out_(out) {}
  // Appends bytes at the next address.
  void Append(std::span<const uint8_t> bytes);
  // Writes the last partial record and the end-of-file record.
  void Finish();

 private:
  void Record(uint8_t type, uint16_t address, std::span<const uint8_t> data);
  void FlushData();

  std::FILE *out_;
  uint32_t address_ = 0;         // address of pending_[0]
  uint32_t upper_ = 0xFFFFFFFF;  // upper 16 bits last announced
  uint8_t pending_[32] = {};
  uint32_t pendingSize_ = 0;
};

}  // namespace tarnwick::bench
