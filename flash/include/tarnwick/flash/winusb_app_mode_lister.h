#pragma once
// The application-mode list over SetupAPI and WinUSB: each device's interface
// path stands in for its place on the bus, which Windows does not give here,
// and bcdDevice comes from its descriptor.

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

 private:
  std::unique_ptr<windows::WindowsUsbApi> ownApi_;
  const windows::WindowsUsbApi &api_;
};

}  // namespace tarnwick::flash
