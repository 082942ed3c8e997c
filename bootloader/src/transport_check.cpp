#include "transport_check.h"

namespace tarnwick::bootloader {

BootloadResult ValidateTransport(const BootloaderTransport *transport) {
  if (transport == nullptr || transport->open == nullptr || transport->close == nullptr ||
      transport->read == nullptr || transport->write == nullptr) {
    return NoTransport;
  }
  // Below 12 a row cannot be split; above 512 a packet overruns its buffer.
  if (transport->maxPacketLength < kMinPacketLength ||
      transport->maxPacketLength > kMaxPacketLength) {
    return PacketLengthOutOfRange;
  }
  return Success;
}

}  // namespace tarnwick::bootloader
