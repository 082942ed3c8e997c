/*
 * Lays out one command frame in the caller's buffer, lengths and checksum low byte first.
 */
#include "packet.h"

#include <cstring>

#include "checksum.h"

namespace tarnwick::bootloader {

uint32_t WritePacket(Command command, std::span<const uint8_t> fields,
                     std::span<const uint8_t> data, int32_t checksumType, uint8_t *out) {
  const uint32_t dataLength = static_cast<uint32_t>(fields.size() + data.size());
  const uint32_t size = dataLength + kFrameOverhead;
  out[0] = kStartByte;
  out[1] = static_cast<uint8_t>(command);
  out[2] = LowByte(dataLength);
  out[3] = HighByte(dataLength);
  uint8_t *cursor = out + 4;
  if (!fields.empty()) std::memcpy(cursor, fields.data(), fields.size());
  cursor += fields.size();
  if (!data.empty()) std::memcpy(cursor, data.data(), data.size());
  // The checksum covers the start byte through the last data byte, so those must be in place
  // first; with 3 data bytes the size is 10 and it covers out[0..6].
  const uint16_t checksum = PacketChecksum({out, size - 3}, checksumType);
  out[size - 3] = LowByte(checksum);
  out[size - 2] = HighByte(checksum);
  out[size - 1] = kEndByte;
  return size;
}

}  // namespace tarnwick::bootloader
