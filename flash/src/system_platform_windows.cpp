#include <io.h>

#include <cstdio>

#include <tarnwick/transport/system_hid_api.h>

#include "dll_search.h"
#include "system_platform.h"
#include "winusb_app_mode_device.h"
#include "winusb_app_mode_lister.h"

namespace tarnwick::flash {

void PrepareProcess() { windows::LoadDllsFromSystem32Only(); }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

int RunOnSystemDevices(const PlatformBody &body) {
  windows::WinUsbAppModeDevice device;
  WinUsbAppModeLister lister;
  const SystemHidApi hid;
  return body(device, lister, hid);
}

}  // namespace tarnwick::flash
