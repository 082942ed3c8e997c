#pragma once
// The supported devices in application mode: one implementation per platform
// (libusb with sysfs, SetupAPI + WinUSB) plus the simulated one. The updater's
// monitor opens the first one and reads it; tarnwick-flash lists them by port
// and restarts the one at a port.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct AppModeEntry {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string location;             // the port: where the device sits on the bus, e.g. "1-2.3"
  std::optional<uint16_t> version;  // bcdDevice; none when the descriptor could not be read
  // Its serial number string; none where it has none or the platform cannot tell.
  std::optional<std::string> serial = std::nullopt;
};

// NoPermission and InUse: a device was found but the system would not open it.
enum class RestartOutcome { Sent, NoDevice, NoPermission, InUse };

class AppModeDevice {
 public:
  virtual ~AppModeDevice() = default;

  // The list and the restart by port open devices of their own: any thread
  // may call them, several at once, beside the one that holds the open device.

  // Every supported device present, in enumeration order.
  virtual std::vector<AppModeEntry> List() { return {}; }
  // Where the device in bootloader mode at this HID path sits, as List()
  // names ports; none where the path does not tell.
  virtual std::optional<std::string> LocationOf(const std::string & /*hidPath*/) const {
    return std::nullopt;
  }
  // Whether RestartAt can aim at one device; where it cannot, SearchAndOpen
  // picks the device to restart.
  virtual bool CanRestartAt() const { return false; }
  // Sends the restart request to the device in application mode at this port.
  virtual RestartOutcome RestartAt(const std::string & /*location*/) {
    return RestartOutcome::NoDevice;
  }

  // The open device: one thread at a time.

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
