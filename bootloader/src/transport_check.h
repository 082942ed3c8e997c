#pragma once

#include <tarnwick/cybtldr.h>

namespace tarnwick::bootloader {

inline constexpr uint32_t kMinPacketLength = 12;
inline constexpr uint32_t kMaxPacketLength = 512;

// NoTransport for a missing record or callback, PacketLengthOutOfRange for a
// maxPacketLength outside 12..512, else Success. The caller owns the record
// and may change it during a bootload: each use checks it again.
BootloadResult ValidateTransport(const BootloaderTransport *transport);

inline BootloadResult CommunicationError(int32_t callbackResult) {
  return callbackResult | CommunicationErrorFlag;
}

}  // namespace tarnwick::bootloader
