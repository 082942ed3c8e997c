/*
 * Forwards context-free C callbacks to a C++ transport and progress function through two
 * process-wide atomic pointers. Constructing a binding claims the transport pointer, then sets the
 * progress one; the destructor clears both. Each callback loads its pointer once, so the null
 * check and the call see the same object.
 */
#include "plain_binding.h"

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace tarnwick {
namespace {

// The C callbacks have no context, so these are the only way back to the
// objects; atomic because the bootload runs on a worker thread while the
// binding may be made or dropped on another.
std::atomic<PacketTransport *> boundTransport{nullptr};
std::atomic<const RowDone *> boundProgress{nullptr};

int32_t OpenBound() {
  PacketTransport *transport = boundTransport.load();
  return transport != nullptr ? transport->Open() : -1;
}

int32_t CloseBound() {
  PacketTransport *transport = boundTransport.load();
  return transport != nullptr ? transport->Close() : -1;
}

// Rejects a negative count before the cast to size_t, where -1 would become a huge span length.
// Null with count 0 passes as an empty span.
bool Usable(const void *buffer, int32_t count) {
  return count >= 0 && (buffer != nullptr || count == 0);
}

int32_t ReadBound(uint8_t *buffer, int32_t count) {
  PacketTransport *transport = boundTransport.load();
  if (transport == nullptr || !Usable(buffer, count)) return -1;
  return transport->Read(std::span<uint8_t>(buffer, static_cast<size_t>(count)));
}

int32_t WriteBound(const uint8_t *buffer, int32_t count) {
  PacketTransport *transport = boundTransport.load();
  if (transport == nullptr || !Usable(buffer, count)) return -1;
  return transport->Write(std::span<const uint8_t>(buffer, static_cast<size_t>(count)));
}

void RowDoneBound(uint8_t arrayId, uint16_t rowNumber) {
  const RowDone *progress = boundProgress.load();
  if (progress != nullptr) (*progress)(arrayId, rowNumber);
}

}  // namespace

TransportBinding::TransportBinding(PacketTransport &transport, RowDone progress)
    : record_{OpenBound, CloseBound, ReadBound, WriteBound, transport.MaxPacketLength()},
      progress_(std::move(progress)) {
  PacketTransport *none = nullptr;
  // Claims the slot only if it is empty. On a throw the destructor does not run, so the living
  // binding keeps both its pointers.
  if (!boundTransport.compare_exchange_strong(none, &transport)) {
    throw std::logic_error("a packet transport is already bound");
  }
  // Points at the member, since the parameter has been moved from.
  boundProgress = progress_ ? &progress_ : nullptr;
}

TransportBinding::~TransportBinding() {
  // Progress goes first: once the transport slot is empty, another binding may claim it and set
  // its own progress, which a later clear would wipe.
  boundProgress = nullptr;
  boundTransport = nullptr;
}

RowProgressCallback TransportBinding::progressCallback() const {
  return progress_ ? RowDoneBound : nullptr;
}

}  // namespace tarnwick
