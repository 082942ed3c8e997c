#pragma once
// The application-mode list over libusb-1.0: IDs, bus and port numbers, and
// bcdDevice from each device's descriptor.

#include <tarnwick/flash/device_list.h>

namespace tarnwick::flash {

class LibusbAppModeLister final : public AppModeLister {
 public:
  std::vector<AppModeEntry> List() override;
  // From sysfs: the USB device above the hidraw node (or hidapi's libusb path).
  std::optional<std::string> LocationOf(const std::string &hidPath) const override;
  bool CanRestartAt() const override { return true; }
  RestartOutcome RestartAt(const std::string &location) override;
};

}  // namespace tarnwick::flash
