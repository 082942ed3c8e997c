#pragma once
// Finding and opening a device in bootloader mode.

#include <cstdint>
#include <memory>

#include <tarnwick/transport/hid_api.h>

#include "run_failure.h"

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

// The first device listed with the product ID, opened; none when no such device
// is attached, or when it would not open: then *failure (NoDevice at Open) names
// its path, refused when the open failed with EACCES.
std::unique_ptr<BootloaderDevice> OpenBootloaderDevice(const HidApi &hid, uint16_t productId,
                                                       RunFailure *failure);

}  // namespace tarnwick
