/*
 * Binds the console to Windows: the C runtime answers the terminal questions, and RunOnDevice
 * pairs a WinUSB device for application mode with hidapi. A flashing lock is taken before any of
 * these objects is made.
 */
#include <tarnwick/transport/system_hid_api.h>
#include <tarnwick/updater/sleeper.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/windows/arrival_sleeper.h>
#include <tarnwick/windows/dll_search.h>
#include <tarnwick/windows/flashing_lock.h>
#include <tarnwick/windows/program_folder.h>
#include <tarnwick/windows/system_windows_usb_api.h>
#include <tarnwick/windows/winusb_app_mode_device.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "console_system.h"

namespace tarnwick::console {

void PrepareProcess() { windows::LoadDllsFromSystem32Only(); }

bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool OutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

std::optional<std::string> ProgramFolder() { return windows::ProgramFolder(); }

int RunOnDevice(const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                std::ostream &out) {
  // A named local, so the lock object lives until RunConsole has returned; a temporary would be
  // gone before the run began.
  const windows::FlashingLock flashing(L"tarnwick-console.exe");
  if (!flashing.held()) {
    std::cerr << windows::FlashingLockRefusal() << '\n';
    return kExitNoDevice;
  }
  // Shared by the device and the sleeper, so it must be declared before both and outlive them.
  const windows::SystemWindowsUsbApi usbApi;
  windows::WinUsbAppModeDevice device(usbApi);
  const SystemHidApi hid;
  windows::ArrivalSleeper sleeper(usbApi);
  return RunConsole({device, hid, sleeper, programFolder}, options, in, out);
}

}  // namespace tarnwick::console
