#pragma once
// The device in application mode, found through SetupAPI and spoken to through
// WinUSB (the update driver).

#include <windows.h>
#include <winusb.h>

#include "device_path.h"
#include "tarnwick/updater/app_mode_device.h"

namespace tarnwick::windows {

class WinUsbAppModeDevice final : public AppModeDevice {
 public:
  WinUsbAppModeDevice() = default;
  WinUsbAppModeDevice(const WinUsbAppModeDevice &) = delete;
  WinUsbAppModeDevice &operator=(const WinUsbAppModeDevice &) = delete;
  ~WinUsbAppModeDevice() override;

  // 0, kNoDeviceFound, kDevicePathTooLong, or the HRESULT of the last error of
  // CreateFileW or WinUsb_Initialize.
  int32_t SearchAndOpen() override;
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

 private:
  int32_t opened_ = 0;
  WINUSB_INTERFACE_HANDLE usbInterface_ = nullptr;
  HANDLE deviceFile_ = nullptr;
  DevicePath devicePath_{};
};

}  // namespace tarnwick::windows
