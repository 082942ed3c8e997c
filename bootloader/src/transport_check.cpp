/*
 * Lets callers drive either kind of transport record through one set of calls. A plain record is
 * used if there is one, otherwise the other, whose context goes back to it with each callback.
 * Validate has to succeed first: the remaining methods use the record without checking it again.
 */
#include "transport_check.h"

#include <cstddef>

namespace tarnwick::bootloader {

namespace {

// A caller built against this header fills at least up to maxPacketLength.
constexpr size_t kTransportMinSize =
    offsetof(CyBtldr_Transport, maxPacketLength) + sizeof(uint32_t);

// Both limits are accepted.
BootloadResult CheckPacketLength(uint32_t length) {
  // Below 12 a row cannot be split; above 512 a packet overruns its buffer.
  if (length < kMinPacketLength || length > kMaxPacketLength) return PacketLengthOutOfRange;
  return Success;
}

}  // namespace

BootloadResult TransportRef::Validate() const {
  if (plain_ != nullptr) {
    if (plain_->open == nullptr || plain_->close == nullptr || plain_->read == nullptr ||
        plain_->write == nullptr) {
      return NoTransport;
    }
    return CheckPacketLength(plain_->maxPacketLength);
  }
  // The size is tested before the callbacks, so that fields a shorter record does not have are
  // never read.
  if (withContext_ == nullptr || withContext_->structSize < kTransportMinSize ||
      withContext_->read == nullptr || withContext_->write == nullptr) {
    return NoTransport;
  }
  return CheckPacketLength(withContext_->maxPacketLength);
}

int32_t TransportRef::Open() const {
  if (plain_ != nullptr) return plain_->open();
  // Opening and closing are optional in this record, and a missing callback yields 0.
  return withContext_->open != nullptr ? withContext_->open(withContext_->context) : 0;
}

int32_t TransportRef::Close() const {
  if (plain_ != nullptr) return plain_->close();
  return withContext_->close != nullptr ? withContext_->close(withContext_->context) : 0;
}

int32_t TransportRef::Read(uint8_t *buffer, int32_t count) const {
  if (plain_ != nullptr) return plain_->read(buffer, count);
  return withContext_->read(withContext_->context, buffer, count);
}

int32_t TransportRef::Write(const uint8_t *buffer, int32_t count) const {
  if (plain_ != nullptr) return plain_->write(buffer, count);
  return withContext_->write(withContext_->context, buffer, count);
}

uint32_t TransportRef::MaxPacketLength() const {
  return plain_ != nullptr ? plain_->maxPacketLength : withContext_->maxPacketLength;
}

}  // namespace tarnwick::bootloader
