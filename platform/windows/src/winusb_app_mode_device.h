#pragma once
// The device in application mode, found through SetupAPI and spoken to through
// WinUSB (the update driver), by way of a WindowsUsbApi.

#include <memory>

#include "device_path.h"
#include "tarnwick/updater/app_mode_device.h"
#include "windows_usb_api.h"

namespace tarnwick::windows {

class WinUsbAppModeDevice final : public AppModeDevice {
 public:
  // Over the system's calls, WinUSB loaded from System32.
  WinUsbAppModeDevice();
  // Over the given calls, which must outlive this object.
  explicit WinUsbAppModeDevice(const WindowsUsbApi &api);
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
  std::unique_ptr<WindowsUsbApi> ownApi_;
  const WindowsUsbApi &api_;
  int32_t opened_ = 0;
  WINUSB_INTERFACE_HANDLE usbInterface_ = nullptr;
  HANDLE deviceFile_ = nullptr;
  DevicePath devicePath_{};
};

}  // namespace tarnwick::windows
