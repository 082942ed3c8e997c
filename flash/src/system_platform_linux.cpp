#include <unistd.h>

#include <tarnwick/flash/system_platform.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/transport/system_hid_api.h>

#include "libusb_app_mode_lister.h"

namespace tarnwick::flash {

void PrepareProcess() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

// hidraw and libusb let one program at a time claim a device: no lock of our own.
int RunOnSystemDevices(const PlatformBody &body, bool, std::string *) {
  LibusbAppModeDevice device;
  LibusbAppModeLister lister;
  const SystemHidApi hid;
  return body(device, lister, hid);
}

}  // namespace tarnwick::flash
