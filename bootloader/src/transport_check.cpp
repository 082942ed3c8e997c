#include "transport_check.h"

#include <atomic>

namespace tarnwick::bootloader {

namespace {

std::atomic<const BootloaderTransport *> currentTransport{nullptr};

}  // namespace

const BootloaderTransport *CurrentTransport() {
  return currentTransport.load(std::memory_order_relaxed);
}

void SetCurrentTransport(const BootloaderTransport *transport) {
  currentTransport.store(transport, std::memory_order_relaxed);
}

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

BootloadResult UsableTransport(const BootloaderTransport **transport) {
  *transport = CurrentTransport();
  return ValidateTransport(*transport);
}

}  // namespace tarnwick::bootloader
