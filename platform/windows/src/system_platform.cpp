#include <tarnwick/system/system_platform.h>

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <optional>

#include <tarnwick/transport/system_hid_api.h>

#include "tarnwick/windows/arrival_sleeper.h"
#include "tarnwick/windows/dll_search.h"
#include "tarnwick/windows/flashing_lock.h"
#include "tarnwick/windows/program_folder.h"
#include "tarnwick/windows/system_windows_usb_api.h"
#include "tarnwick/windows/wide_text.h"
#include "tarnwick/windows/winusb_app_mode_device.h"

namespace tarnwick::system {
namespace {

// One sleeper serves both kinds of program: the configuration manager's
// notifications end every wait under way, on any thread.
class WindowsPlatform final : public PlatformBundle {
 public:
  AppModeDevice &appDevice() override { return device_; }
  const HidApi &hid() const override { return hid_; }
  Sleeper &sleeper() override { return sleeper_; }
  std::optional<std::string> ProgramFolder() const override { return system::ProgramFolder(); }

  std::string HoldFlashing(const std::string &program) override {
    if (!flashing_) flashing_.emplace(windows::Widen(program));
    return flashing_->held() ? std::string() : windows::FlashingLockRefusal();
  }

 private:
  // First, so that it is let go of once every device is closed.
  std::optional<windows::FlashingLock> flashing_;
  const windows::SystemWindowsUsbApi usbApi_;
  windows::WinUsbAppModeDevice device_{usbApi_};
  const SystemHidApi hid_;
  // Falls back to one period per wait where the configuration manager will not register.
  windows::ArrivalSleeper sleeper_{usbApi_};
};

}  // namespace

void PrepareProcess() { windows::LoadDllsFromSystem32Only(); }

bool InputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool OutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

int OutputColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

std::optional<std::string> ProgramFolder() { return windows::ProgramFolder(); }

std::unique_ptr<PlatformBundle> OpenSystemPlatform(DeviceWaits) {
  return std::make_unique<WindowsPlatform>();
}

}  // namespace tarnwick::system
