#pragma once
// The simulated device as a USB device: what it answers on ep0 and on its
// interrupt endpoints in the mode it is present in. Packets go to the one
// device model; this front only frames them as USB transfers.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "tarnwick/sim/simulated_device.h"
#include "tarnwick/usbredir/usb_descriptors.h"

namespace tarnwick::usbredir {

struct SetupPacket {
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};

struct ControlReply {
  bool stall = false;
  Bytes data;  // device-to-host requests only, at most the setup's length
};

class UsbFront {
 public:
  explicit UsbFront(sim::SimulatedDevice &device) : device_(device) {}

  // One look at the bus: true when the device is present, with the
  // descriptors of its present mode.
  bool Attach();
  sim::Mode AttachedMode() const { return mode_; }
  const DescriptorSet &Descriptors() const { return descriptors_; }

  ControlReply Control(const SetupPacket &setup, std::span<const uint8_t> dataOut);

  // An output report from the interrupt OUT endpoint. False when the device
  // refused it (not in bootloader mode, or a write fault).
  bool OutputReport(std::span<const uint8_t> data);
  std::optional<Bytes> TakeInputReport();

  // True once the device has restarted since Attach: the connection it was
  // attached with is gone, and it must be enumerated afresh.
  bool Gone() const;

 private:
  ControlReply StandardRequest(const SetupPacket &setup) const;
  ControlReply ClassRequest(const SetupPacket &setup, std::span<const uint8_t> dataOut);
  std::optional<Bytes> Descriptor(uint8_t type, uint8_t index) const;
  void CollectResponse();

  sim::SimulatedDevice &device_;
  sim::Mode mode_ = sim::Mode::Absent;
  uint32_t generation_ = 0;
  DescriptorSet descriptors_;
  std::deque<Bytes> inputReports_;
};

}  // namespace tarnwick::usbredir
