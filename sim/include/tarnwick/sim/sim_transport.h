#pragma once
// A BootloaderTransport that carries packets to a SimulatedDevice directly,
// for library tests and benchmarks.
//
// BootloaderTransport holds plain function pointers with no context, so the
// device they reach is one process-wide pointer: one bound device at a time,
// set by BindSimTransport and cleared by UnbindSimTransport (or by binding
// another). Bind before a bootload starts, not while one runs.

#include <tarnwick/cybtldr.h>

#include <cstdint>

#include "simulated_device.h"

namespace tarnwick::sim {

struct SimTransportOptions {
  uint32_t maxPacketLength = 64;
  int32_t openResult = 0;   // what open returns
  int32_t closeResult = 0;  // what close returns
};

// The callbacks: write hands the packet to the device; read fills exactly
// count bytes from the pending response, zero-padded like a HID report, and
// returns -1 when the device has no response (silent) or the read fails.
BootloaderTransport BindSimTransport(SimulatedDevice &device, SimTransportOptions options = {});
void UnbindSimTransport();

struct SimTransportCalls {
  uint32_t opens = 0;
  uint32_t closes = 0;
};
// Counted since the last bind.
SimTransportCalls SimTransportCallCounts();

}  // namespace tarnwick::sim
