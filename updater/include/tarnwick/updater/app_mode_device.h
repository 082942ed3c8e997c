#pragma once
// The application-mode USB device as the monitor sees it: one implementation
// per platform (libusb, SetupAPI + WinUSB) plus the simulated one.

#include <array>
#include <cstdint>

#include "search_refusal.h"

namespace tarnwick {

// SearchAndOpen's status when no supported device is present.
inline constexpr int32_t kNothingFound = -1;

struct DescriptorRead {
  bool callSucceeded = false;   // the platform call itself succeeded
  int32_t lastError = 0;        // platform error code when it did not
  uint32_t lengthReceived = 0;  // bytes that arrived
  std::array<uint8_t, 18> bytes{};
};

class AppModeDevice {
 public:
  virtual ~AppModeDevice() = default;

  // One search attempt: find the first present device that matches the
  // identity table and open it. 0 when opened, else a negative platform
  // status (-1: nothing matches). Must see devices that appeared since the
  // previous attempt.
  virtual int32_t SearchAndOpen() = 0;

  // Why the last search, having found a supported device, could not open it.
  virtual SearchRefusal LastSearchRefusal() const { return SearchRefusal::None; }

  // GET_DESCRIPTOR(device, 18 bytes) on the opened device.
  virtual DescriptorRead ReadDeviceDescriptor() = 0;

  // Vendor request 40 33 00 00 00 00 00 00; nothing is sent when not open.
  virtual void SendRestartRequest() = 0;

  // Close whatever is open; harmless when nothing is.
  virtual void Release() = 0;
};

}  // namespace tarnwick
