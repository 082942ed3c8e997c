#pragma once
// The one bridge from a PacketTransport to the library's C transport record.
//
// The record's callbacks (and RowProgressCallback) are plain function pointers
// without a context, so while a binding lives its transport and sink are the
// process's bound ones. One binding at a time: binding a second while one
// lives throws std::logic_error, since two bootloads would share the callbacks.
// After the binding is gone the callbacks fail with -1 (progress is ignored).

#include <tarnwick/cybtldr.h>

#include "packet_transport.h"

namespace tarnwick {

class TransportBinding {
 public:
  explicit TransportBinding(PacketTransport &transport, RowProgressSink *progress = nullptr);
  ~TransportBinding();
  TransportBinding(const TransportBinding &) = delete;
  TransportBinding &operator=(const TransportBinding &) = delete;

  const BootloaderTransport *record() const { return &record_; }
  // Null when the binding has no sink.
  RowProgressCallback progressCallback() const;

 private:
  BootloaderTransport record_;
  bool hasProgress_;
};

}  // namespace tarnwick
