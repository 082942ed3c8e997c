/*
 * Gives the body Linux's libusb and HID devices as locals, which live only until it returns; the
 * process needs no preparation here.
 */
#include <unistd.h>

#include <tarnwick/flash/system_platform.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/transport/system_hid_api.h>

#include "libusb_app_mode_lister.h"

namespace tarnwick::flash {

void PrepareProcess() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

int RunOnSystemDevices(const PlatformBody &body) {
  LibusbAppModeDevice device;
  LibusbAppModeLister lister;
  const SystemHidApi hid;
  return body(device, lister, hid);
}

}  // namespace tarnwick::flash
