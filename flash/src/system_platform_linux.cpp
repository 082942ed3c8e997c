#include <sys/ioctl.h>
#include <unistd.h>

#include <tarnwick/flash/system_platform.h>
#include <tarnwick/platform/device_nodes.h>
#include <tarnwick/platform/libusb_app_mode_device.h>
#include <tarnwick/platform/node_watch_sleeper.h>
#include <tarnwick/transport/system_hid_api.h>

#include "libusb_app_mode_lister.h"

namespace tarnwick::flash {

void PrepareProcess() {}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool SyncToDisk(std::FILE *file) { return fsync(fileno(file)) == 0; }

// hidraw and libusb let one program at a time claim a device: no lock of our own.
int RunOnSystemDevices(const PlatformBody &body, bool, std::string *) {
  LibusbAppModeDevice device;
  LibusbAppModeLister lister;
  const SystemHidApi hid;
  // The sleeper's own sources: the searches of --all and watch run on several threads.
  std::vector<std::unique_ptr<ChangeSource>> nodes;
  nodes.push_back(UsbDeviceNodes());
  nodes.push_back(HidrawNodes());
  NodeWatchSleeper sleeper(std::move(nodes));
  return body(device, lister, hid, sleeper, nullptr);
}

}  // namespace tarnwick::flash
