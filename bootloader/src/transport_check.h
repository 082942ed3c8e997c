#pragma once

#include <tarnwick/cybtldr.h>

namespace tarnwick::bootloader {

inline constexpr uint32_t kMinPacketLength = 12;
inline constexpr uint32_t kMaxPacketLength = 512;

inline BootloadResult CommunicationError(int32_t callbackResult) {
  return callbackResult | CommunicationErrorFlag;
}

// The record a bootload goes through: the original plain one, or one whose
// callbacks get the caller's context. The caller owns it and may change it
// during a bootload, so each use checks it again (Validate).
class TransportRef {
 public:
  constexpr TransportRef() = default;
  constexpr explicit TransportRef(const BootloaderTransport *plain) : plain_(plain) {}
  constexpr explicit TransportRef(const CyBtldr_Transport *withContext)
      : withContext_(withContext) {}

  // NoTransport for a missing record or read/write callback (open and close
  // too, in the plain record), PacketLengthOutOfRange for a maxPacketLength
  // outside 12..512, else Success.
  BootloadResult Validate() const;

  int32_t Open() const;
  int32_t Close() const;
  int32_t Read(uint8_t *buffer, int32_t count) const;
  int32_t Write(const uint8_t *buffer, int32_t count) const;
  uint32_t MaxPacketLength() const;

  const BootloaderTransport *plain() const { return plain_; }
  const CyBtldr_Transport *withContext() const { return withContext_; }

 private:
  const BootloaderTransport *plain_ = nullptr;
  const CyBtldr_Transport *withContext_ = nullptr;
};

}  // namespace tarnwick::bootloader
