#pragma once
// The device in application mode, found through SetupAPI and spoken to through
// WinUSB (the update driver), by way of a WindowsUsbApi. Each device's port is
// its location path.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/windows/device_path.h"
#include "tarnwick/updater/app_mode_device.h"
#include "tarnwick/windows/windows_usb_api.h"

namespace tarnwick::windows {

// The restart request as WinUSB takes it.
WINUSB_SETUP_PACKET RestartSetupPacket();

class WinUsbAppModeDevice final : public AppModeDevice {
 public:
  // Over the system's calls, WinUSB loaded from System32.
  WinUsbAppModeDevice();
  // Over the given calls, which must outlive this object.
  explicit WinUsbAppModeDevice(const WindowsUsbApi &api);
  WinUsbAppModeDevice(const WinUsbAppModeDevice &) = delete;
  WinUsbAppModeDevice &operator=(const WinUsbAppModeDevice &) = delete;
  ~WinUsbAppModeDevice() override;

  // bcdDevice comes from each device's descriptor.
  std::vector<AppModeEntry> List() override;
  // The location path of the USB device above the HID interface.
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;

  // Tries each matching device in enumeration order until one opens: 0, or
  // what the first one that did not open failed with (kDevicePathTooLong, or
  // the HRESULT of the last error of CreateFileW or WinUsb_Initialize), or
  // kNoDeviceFound.
  int32_t SearchAndOpen() override;
  // InUse when a matching device could not be opened for ERROR_ACCESS_DENIED
  // (another program has it) and none other opened.
  SearchRefusal LastSearchRefusal() const override { return refusal_; }
  DescriptorRead ReadDeviceDescriptor() override;
  void SendRestartRequest() override;
  void Release() override;

 private:
  // Opens one device path: 0, kDevicePathTooLong, or an HRESULT.
  int32_t Open(const std::wstring &path);

  std::unique_ptr<WindowsUsbApi> ownApi_;
  const WindowsUsbApi &api_;
  int32_t opened_ = 0;
  WINUSB_INTERFACE_HANDLE usbInterface_ = nullptr;
  HANDLE deviceFile_ = nullptr;
  DevicePath devicePath_{};
  SearchRefusal refusal_ = SearchRefusal::None;
};

}  // namespace tarnwick::windows
