#pragma once
// The bootloader's USB HID link: one packet per HID report.

#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>

#include "hid_api.h"
#include "packet_transport.h"

namespace tarnwick {

// A silent device fails the update after this long instead of holding it.
inline constexpr int kHidReadTimeoutMs = 5000;
// A read waits in slices this long, so that a stop is heard while the device is silent.
inline constexpr int kHidReadSliceMs = 50;
inline constexpr int32_t kMaxHidPacket = 64;

// Packets over an open hid_device, which the caller keeps open and closes.
// Read and Write return -1 on failure and write the failure line as a detail;
// Open and Close do nothing, the device is already open. Once stop is
// requested, a read that has waited a slice with no answer gives up (-1, with
// no failure line: the run was stopped, the link did not fail). A write is not
// cut: the system bounds it.
class HidTransport final : public PacketTransport {
 public:
  HidTransport(const HidApi &hid, hid_device *device, int readTimeoutMs = kHidReadTimeoutMs,
               std::stop_token stop = {})
      : hid_(hid), device_(device), readTimeoutMs_(readTimeoutMs), stop_(std::move(stop)) {}

  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Write(std::span<const uint8_t> packet) override;
  uint32_t MaxPacketLength() const override { return kMaxHidPacket; }

  // The last failure line as written as a detail, for the user's status line;
  // empty while nothing failed.
  const std::string &lastFailure() const { return lastFailure_; }

 private:
  void ReportFailure(const char *what, const std::string &text);
  int ReadInSlices(unsigned char *report, size_t length);

  const HidApi &hid_;
  hid_device *device_;
  int readTimeoutMs_;
  std::stop_token stop_;
  std::string lastFailure_;
};

}  // namespace tarnwick
