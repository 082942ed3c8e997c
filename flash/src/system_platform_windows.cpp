#include <io.h>

#include <cstdio>
#include <optional>

#include <tarnwick/flash/exit_codes.h>

#include <tarnwick/flash/system_platform.h>
#include <tarnwick/flash/winusb_app_mode_lister.h>
#include <tarnwick/transport/system_hid_api.h>
#include <tarnwick/windows/arrival_sleeper.h>
#include <tarnwick/windows/console_width.h>
#include <tarnwick/windows/dll_search.h>
#include <tarnwick/windows/flashing_lock.h>
#include <tarnwick/windows/system_windows_usb_api.h>
#include <tarnwick/windows/winusb_app_mode_device.h>

namespace tarnwick::flash {

void PrepareProcess() { windows::LoadDllsFromSystem32Only(); }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

int TerminalColumns() {
  const int columns = windows::ConsoleColumns();
  return columns > 0 ? columns : 80;
}

bool SyncToDisk(std::FILE *file) { return _commit(_fileno(file)) == 0; }

int RunOnSystemDevices(const PlatformBody &body, bool flashes, std::string *refusal) {
  std::optional<windows::FlashingLock> flashing;
  if (flashes) {
    flashing.emplace(L"tarnwick-flash.exe");
    if (!flashing->held()) {
      *refusal = windows::FlashingLockRefusal();
      return kExitNoDevice;
    }
  }
  const windows::SystemWindowsUsbApi usbApi;
  windows::WinUsbAppModeDevice device(usbApi);
  WinUsbAppModeLister lister(usbApi);
  const SystemHidApi hid;
  // Falls back to one period per wait where the configuration manager will not register.
  windows::ArrivalSleeper sleeper(usbApi);
  return body(device, lister, hid, sleeper, nullptr);
}

}  // namespace tarnwick::flash
