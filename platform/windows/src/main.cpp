// The Windows updater: one window with a status line, the worker threads of
// the controller, the device through SetupAPI + WinUSB and hidapi. --trace
// writes what the window shows to standard output, for the window tests.
#include <windows.h>

#include <cstdio>

#include "command_line.h"
#include "main_window.h"
#include "program_folder.h"
#include "tarnwick/transport/system_hid_api.h"
#include "tarnwick/updater/controller.h"
#include "version_request.h"
#include "win32_user_interface.h"
#include "windows_error.h"
#include "winusb_app_mode_device.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace tarnwick;
  if (windows::AnswerVersionRequest()) return 0;
  windows::WinUsbAppModeDevice appDevice;
  ThreadSleeper sleeper;
  const Trace trace =
      windows::HasOption(GetCommandLineW(), L"--trace") ? Trace::ToStandardOutput() : Trace();
  windows::Win32UserInterface ui(trace);
  const SystemHidApi hid;
  Controller controller({appDevice, hid, sleeper, windows::ProgramFolder()}, ui);

  HWND window = windows::CreateMainWindow(instance, controller, trace);
  if (window == nullptr) {
    std::fprintf(stderr, "Cannot create the main window: %s\n",
                 windows::WindowsErrorText(GetLastError()).c_str());
    return 0;
  }
  ui.SetWindow(window);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  controller.Start();
  return windows::RunMessageLoop(instance);
}
