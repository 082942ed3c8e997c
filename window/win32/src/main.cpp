// The Windows updater: one window with a status line, the worker threads of
// the controller, the device through SetupAPI + WinUSB and hidapi. --trace
// writes what the window shows to standard output, for the window tests.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "command_line.h"
#include "log_file.h"
#include "main_window.h"
#include "tarnwick/windows/program_folder.h"
#include "single_instance.h"
#include "tarnwick/doctor/doctor_output.h"
#include "tarnwick/support/recording_hid_api.h"
#include "tarnwick/support/run_journal.h"
#include "tarnwick/support/support_report.h"
#include "startup_error.h"
#include "tarnwick/transport/detail_log.h"
#include "tarnwick/system/system_platform.h"
#include "tarnwick/updater/controller.h"
#include "tarnwick/version.h"
#include "version_request.h"
#include "tarnwick/windows/wide_text.h"
#include "win32_user_interface.h"
#include "tarnwick/windows/windows_error.h"

namespace {

// The save dialog starts in the user's Documents, else beside the log.
std::filesystem::path ReportFolder(const std::filesystem::path &logPath) {
  PWSTR documents = nullptr;
  std::filesystem::path folder = logPath.parent_path();
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents))) {
    folder = documents;
  }
  CoTaskMemFree(documents);
  return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace tarnwick;
  system::PrepareProcess();
  if (windows::AnswerVersionRequest()) return 0;
  const windows::SingleInstance instanceLock;
  if (!instanceLock.first()) {
    windows::BringToFront(windows::MainWindowClass(instance).c_str());
    return 0;
  }
  const std::unique_ptr<PlatformBundle> platform =
      system::OpenSystemPlatform(DeviceWaits::OneWaiterPerKind);
  // The window flashes any bootloader it finds, so it holds the lock while it runs.
  if (const std::string refusal = platform->HoldFlashing("tarnwick.exe"); !refusal.empty()) {
    windows::ShowStartupError(windows::Widen(refusal).c_str());
    return 1;
  }
  // Before the device is touched: without its folder the program has nothing to install.
  const std::optional<std::string> folder = windows::ProgramFolder();
  if (!folder) {
    windows::ShowStartupError(windows::kFolderNameError);
    return 1;
  }
  // A window program's standard error goes nowhere: the details go to a file the user can send.
  const std::filesystem::path logPath = windows::UserLogPath();
  static windows::LogFile log(logPath);
  // What File > Save support report... saves: this run's lines, details and traffic.
  static support::RunJournal journal;
  const support::JournalDetails details(journal, [](std::string_view line) { log.Write(line); });
  const Trace trace =
      windows::HasOption(GetCommandLineW(), L"--trace") ? Trace::ToStandardOutput() : Trace();
  windows::Win32UserInterface ui(trace);
  const support::RecordingHidApi hid(platform->hid(), journal);
  Controller controller({platform->appDevice(), hid, platform->sleeper(), *folder}, ui);

  windows::WindowSetup setup{.logFile = logPath};
  setup.statusLine = [](const std::string &line) { journal.AddStatusLine(line); };
  setup.saveReport = [folder = *folder](const std::filesystem::path &path) {
    return support::SaveReport(
        path, {"tarnwick", TARNWICK_VERSION, support::SystemDescription(),
               doctor::SystemFindingsJson(), journal.Copy(), support::HomeFolder(), folder});
  };
  setup.reportFolder = ReportFolder(logPath);
  HWND window = windows::CreateMainWindow(instance, controller, trace, std::move(setup));
  if (window == nullptr) {
    const DWORD error = GetLastError();
    WriteDetail("Cannot create the main window: " + windows::WindowsErrorText(error));
    windows::ShowStartupError(windows::WindowErrorText(windows::WindowsErrorText(error)).c_str());
    return 1;
  }
  ui.SetWindow(window);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  controller.Start();
  return windows::RunMessageLoop(instance);
}
