#pragma once
// Finding and opening a device in bootloader mode.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <tarnwick/transport/hid_api.h>

namespace tarnwick {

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

// The open failed because the system denied this user access to the device.
class DeviceRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first device listed with the product ID, opened; none when no such device
// is attached. Throws std::runtime_error "Error opening HID device <path>\n",
// as DeviceRefused when the open failed with EACCES.
std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId);

}  // namespace tarnwick
