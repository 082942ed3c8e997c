#pragma once
// The application-mode list over libusb-1.0: IDs, bus and port numbers, and
// bcdDevice from each device's descriptor.

#include <tarnwick/flash/device_list.h>

namespace tarnwick::flash {

class LibusbAppModeLister final : public AppModeLister {
 public:
  std::vector<AppModeEntry> List() override;
};

}  // namespace tarnwick::flash
