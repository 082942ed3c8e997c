#pragma once
// What carries the bootloader's packets on the host side: the HID link, the
// simulated device, test fakes. Every call returns 0 on success and a nonzero
// value (the runner passes it on) on failure.

#include <cstdint>
#include <span>

namespace tarnwick {

class PacketTransport {
 public:
  virtual ~PacketTransport() = default;

  virtual int32_t Open() { return 0; }
  virtual int32_t Close() { return 0; }
  // Fills the whole buffer with the next response (zero-padded when shorter).
  virtual int32_t Read(std::span<uint8_t> buffer) = 0;
  virtual int32_t Write(std::span<const uint8_t> packet) = 0;
  // The longest packet the library may build for this transport.
  virtual uint32_t MaxPacketLength() const = 0;
};

// Told each time the runner has handled a row.
class RowProgressSink {
 public:
  virtual ~RowProgressSink() = default;
  virtual void RowDone(uint8_t arrayId, uint16_t rowNumber) = 0;
};

}  // namespace tarnwick
