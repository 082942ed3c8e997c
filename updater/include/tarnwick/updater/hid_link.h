#pragma once
// The bootloader's USB HID link: one packet per HID report.

#include <cstdint>
#include <memory>

#include "hid_api.h"

namespace tarnwick {

// A silent device fails the update after this long instead of holding it.
inline constexpr int kHidReadTimeoutMs = 5000;
inline constexpr int32_t kMaxHidPacket = 64;

// The transport callbacks are plain C function pointers without a context, so
// they reach the device through this process-wide pair; one bootload at a
// time, set by the update job around its runner call.
void SetCurrentHidDevice(const HidApi *hid, hid_device *device);

// Transport callbacks: 0 on success, -1 on failure (the failure line goes to stderr).
int32_t HidReadPacket(uint8_t *buffer, int32_t count);
int32_t HidWritePacket(const uint8_t *buffer, int32_t count);
int32_t TransportNoOp();

// A device in bootloader mode, opened; closed and its list freed on destruction.
struct BootloaderDevice {
  const HidApi *hid = nullptr;
  hid_device_info *deviceList = nullptr;
  hid_device *hidDevice = nullptr;

  BootloaderDevice() = default;
  BootloaderDevice(const BootloaderDevice &) = delete;
  BootloaderDevice &operator=(const BootloaderDevice &) = delete;
  ~BootloaderDevice();
};

// The first device listed with the product ID, opened; none when no such device
// is attached. Throws std::runtime_error "Error opening HID device <path>\n".
std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId);

}  // namespace tarnwick
