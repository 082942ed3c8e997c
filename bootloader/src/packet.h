#pragma once

#include <cstdint>
#include <span>

namespace tarnwick::bootloader {

inline constexpr uint8_t kStartByte = 0x01;
inline constexpr uint8_t kEndByte = 0x17;
// Start byte, code or status, two length bytes, two checksum bytes, end byte.
inline constexpr uint32_t kFrameOverhead = 7;
// Every operation builds into and receives into buffers of this size.
inline constexpr uint32_t kPacketBufferSize = 512;
// The length field is 16 bits wide.
inline constexpr uint32_t kMaxDataLength = 0xFFFF;

enum class Command : uint8_t {
  VerifyChecksum = 0x31,
  GetFlashSize = 0x32,
  GetAppStatus = 0x33,
  EraseRow = 0x34,
  SyncBootLoader = 0x35,
  SetActiveApp = 0x36,
  SendData = 0x37,
  EnterBootLoader = 0x38,
  ProgramRow = 0x39,
  VerifyRow = 0x3A,
  ExitBootLoader = 0x3B,
};

// Whole response packet sizes, frame included.
inline constexpr uint32_t kEnterBootLoaderResponseSize = 15;
inline constexpr uint32_t kGetFlashSizeResponseSize = 11;
inline constexpr uint32_t kGetAppStatusResponseSize = 9;
inline constexpr uint32_t kOneByteResponseSize = 8;
inline constexpr uint32_t kEmptyResponseSize = 7;

constexpr uint8_t LowByte(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }
constexpr uint8_t HighByte(uint32_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }

// Writes a whole packet (fields, then data, framed and checksummed under
// checksumType, see PacketChecksum) to out, which holds at least fields +
// data + 7 bytes; returns the packet size.
uint32_t WritePacket(Command command, std::span<const uint8_t> fields,
                     std::span<const uint8_t> data, int32_t checksumType, uint8_t *out);

}  // namespace tarnwick::bootloader
