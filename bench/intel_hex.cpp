/*
 * Bytes collect in a 32-byte buffer that is written as one record when full. Finish must come
 * last, since it may flush a short record and so leave the address off a multiple of 32.
 */
#include "intel_hex.h"

namespace tarnwick::bench {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr uint8_t kDataRecord = 0x00;
constexpr uint8_t kEndRecord = 0x01;
constexpr uint8_t kExtendedLinearAddress = 0x04;

char *PutByte(char *p, uint8_t byte) {
  *p++ = kDigits[byte >> 4];
  *p++ = kDigits[byte & 0x0F];
  return p;
}

}  // namespace

void IntelHexWriter::Append(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    pending_[pendingSize_++] = byte;
    if (pendingSize_ == sizeof pending_) FlushData();
  }
}

void IntelHexWriter::Finish() {
  FlushData();
  Record(kEndRecord, 0, {});
}

void IntelHexWriter::FlushData() {
  if (pendingSize_ == 0) return;
  // Records of 32 bytes from a multiple of 32 never cross a 64 KiB boundary.
  if (address_ >> 16 != upper_) {
    // The initial upper_ matches no 16-bit value, so the first flush announces the upper half even
    // at address 0.
    upper_ = address_ >> 16;
    const uint8_t upper[2] = {static_cast<uint8_t>(upper_ >> 8), static_cast<uint8_t>(upper_)};
    Record(kExtendedLinearAddress, 0, upper);
  }
  Record(kDataRecord, static_cast<uint16_t>(address_), {pending_, pendingSize_});
  address_ += pendingSize_;
  pendingSize_ = 0;
}

void IntelHexWriter::Record(uint8_t type, uint16_t address, std::span<const uint8_t> data) {
  // Room for the colon, two digits for each of the 4 header bytes, up to 255 data bytes and the
  // checksum, and the newline.
  char line[1 + 2 * (4 + 255 + 1) + 2];
  char *p = line;
  *p++ = ':';
  uint8_t sum = 0;
  const uint8_t head[4] = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address), type};
  for (uint8_t byte : head) {
    p = PutByte(p, byte);
    sum = static_cast<uint8_t>(sum + byte);
  }
  for (uint8_t byte : data) {
    p = PutByte(p, byte);
    sum = static_cast<uint8_t>(sum + byte);
  }
  // The checksum makes all bytes of the record sum to 0 modulo 256: the end record sums to 0x01,
  // so it ends in FF.
  p = PutByte(p, static_cast<uint8_t>(0x100 - sum));
  *p++ = '\n';
  std::fwrite(line, 1, static_cast<size_t>(p - line), out_);
}

}  // namespace tarnwick::bench
