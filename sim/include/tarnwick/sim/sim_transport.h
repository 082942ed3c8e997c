#pragma once
// A PacketTransport that carries packets to a SimulatedDevice directly, for
// library tests and benchmarks.

#include <tarnwick/transport/packet_transport.h>

#include <atomic>
#include <cstdint>

#include "simulated_device.h"

namespace tarnwick::sim {

struct SimTransportOptions {
  uint32_t maxPacketLength = 64;
  int32_t openResult = 0;   // what Open returns
  int32_t closeResult = 0;  // what Close returns
};

struct SimTransportCalls {
  uint32_t opens = 0;
  uint32_t closes = 0;
};

// Write hands the packet to the device; Read fills the whole buffer from the
// pending response, zero-padded like a HID report, and returns -1 when the
// device has no response (silent) or the read fails.
class SimTransport final : public PacketTransport {
 public:
  explicit SimTransport(SimulatedDevice &device, SimTransportOptions options = {})
      : device_(device), options_(options) {}

  int32_t Open() override;
  int32_t Close() override;
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Write(std::span<const uint8_t> packet) override;
  uint32_t MaxPacketLength() const override { return options_.maxPacketLength; }

  SimTransportCalls calls() const { return {opens_.load(), closes_.load()}; }

 private:
  SimulatedDevice &device_;
  SimTransportOptions options_;
  std::atomic<uint32_t> opens_{0};
  std::atomic<uint32_t> closes_{0};
};

}  // namespace tarnwick::sim
