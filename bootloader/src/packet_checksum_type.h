#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick::bootloader {

// Selects the packet checksum: 1 is CRC-16, anything else the byte sum. The
// runner sets it from each firmware header; builders read it per packet.
// Relaxed access is enough: one bootload uses it, on one thread at a time.
extern std::atomic<int32_t> PacketChecksumType;

inline void SetPacketChecksumType(int32_t type) {
  PacketChecksumType.store(type, std::memory_order_relaxed);
}

inline int32_t GetPacketChecksumType() {
  return PacketChecksumType.load(std::memory_order_relaxed);
}

}  // namespace tarnwick::bootloader
