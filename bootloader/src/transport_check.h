#pragma once

#include <tarnwick/cybtldr.h>

namespace tarnwick::bootloader {

inline constexpr uint32_t kMinPacketLength = 12;
inline constexpr uint32_t kMaxPacketLength = 512;

// The transport of the bootload in progress, or none.
const BootloaderTransport *CurrentTransport();
void SetCurrentTransport(const BootloaderTransport *transport);

// NoTransport for a missing record or callback, PacketLengthOutOfRange for a
// maxPacketLength outside 12..512, else Success.
BootloadResult ValidateTransport(const BootloaderTransport *transport);

// The current transport, if there is one and it is still usable: the caller
// owns the record and may have changed it since Start.
BootloadResult UsableTransport(const BootloaderTransport **transport);

inline BootloadResult CommunicationError(int32_t callbackResult) {
  return callbackResult | CommunicationErrorFlag;
}

}  // namespace tarnwick::bootloader
