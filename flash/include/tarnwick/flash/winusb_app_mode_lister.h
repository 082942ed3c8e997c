#pragma once
// The application-mode list over SetupAPI and WinUSB: each device's place is
// its location path, and bcdDevice comes from its descriptor.

#include <memory>

#include <tarnwick/flash/device_list.h>
#include <tarnwick/windows/windows_usb_api.h>

namespace tarnwick::flash {

class WinUsbAppModeLister final : public AppModeLister {
 public:
  // Over the system's calls, WinUSB loaded from System32.
  WinUsbAppModeLister();
  // Over the given calls, which must outlive this object.
  explicit WinUsbAppModeLister(const windows::WindowsUsbApi &api);
  ~WinUsbAppModeLister() override;
  WinUsbAppModeLister(const WinUsbAppModeLister &) = delete;
  WinUsbAppModeLister &operator=(const WinUsbAppModeLister &) = delete;

  std::vector<AppModeEntry> List() override;
  // The location path of the USB device above the HID interface.
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;

 private:
  std::unique_ptr<windows::WindowsUsbApi> ownApi_;
  const windows::WindowsUsbApi &api_;
};

}  // namespace tarnwick::flash
