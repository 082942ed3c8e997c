#pragma once
// For tests and benchmarks of the library's plain C interface: its transport
// record and RowProgressCallback have no context, so while a binding lives its
// transport and progress are the process's bound ones. One binding at a time:
// binding a second while one lives throws std::logic_error. After the binding
// is gone the callbacks fail with -1 (progress is ignored). Programs use the
// context interface (cybtldr.hpp) instead and need no such global.

#include <tarnwick/cybtldr.h>
#include <tarnwick/transport/packet_transport.h>

#include <cstdint>
#include <functional>

namespace tarnwick {

using RowDone = std::function<void(uint8_t arrayId, uint16_t rowNumber)>;

class TransportBinding {
 public:
  explicit TransportBinding(PacketTransport &transport, RowDone progress = {});
  ~TransportBinding();
  TransportBinding(const TransportBinding &) = delete;
  TransportBinding &operator=(const TransportBinding &) = delete;

  const BootloaderTransport *record() const { return &record_; }
  // Null when the binding has no progress.
  RowProgressCallback progressCallback() const;

 private:
  BootloaderTransport record_;
  RowDone progress_;
};

}  // namespace tarnwick
