// The real main window over the simulated platform: its class, size and menu,
// what its status line and the update question show (read from the trace, as
// the GTK window's test reads it), and Exit. Needs a display (Xvfb under Wine).
#include "main_window.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tarnwick/cybtldr.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/support/run_journal.h>
#include <tarnwick/support/support_report.h>
#include <tarnwick/transport/detail_log.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/updater/status_line.h>
#include <tarnwick/updater/texts.h>
#include <tarnwick/updater/trace.h>

#include "temp_file.h"
#include "test_doubles.h"
#include "dpi.h"
#include "gated_hid_api.h"
#include "log_file.h"
#include "tarnwick/windows/wide_text.h"
#include "win32_user_interface.h"
#include "window_shot.h"
#include "window_test_support.h"

namespace tarnwick::windows {
namespace {

constexpr const wchar_t *kTitle = L"Ostrel Kestrin, Lorvo, Tamble Updater";
constexpr const char *kInstall =
    "Please install the update driver, then plug in Kestrin, Lorvo or Tamble.";
constexpr WPARAM kExit = 105;
constexpr WPARAM kCheckAgain = 106;
constexpr WPARAM kSaveReport = 110;
constexpr const wchar_t *kQuestionCaption = L"Update Available";
constexpr const char *kPostponed =
    "status: The update was postponed. Choose File > Check again to be asked again.";

// A message box with this caption once it is open, owned by the window; null after 30 s.
HWND WaitForOwnedBox(HWND window, const wchar_t *caption) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    HWND box = FindWindowW(L"#32770", caption);
    if (box != nullptr && GetWindow(box, GW_OWNER) == window) return box;
    std::this_thread::yield();
  }
  return nullptr;
}

// Waits on another thread for what the window thread records; false after 30 s.
bool WaitFor(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The window over a simulated bus holding one device in application mode
// with the given version, or none.
class MainWindowTest : public ::testing::Test {
 protected:
  void Open(std::optional<uint16_t> version, int show = SW_SHOWNOACTIVATE) {
    if (version) {
      bus_.Add(sim::DemoDeviceConfig({.startInBootloader = false, .appVersion = *version}));
    }
    window_ = CreateMainWindow(GetModuleHandleW(nullptr), controller_, trace_.trace(), setup_);
    ASSERT_NE(window_, nullptr);
    ui_.SetWindow(window_);
    ShowWindow(window_, show);
    UpdateWindow(window_);
  }

  // The firmware file beside the program, which is checked before the question.
  void WriteFirmware(uint16_t fileVersion, uint32_t siliconId = tools::CyacdOptions{}.siliconId) {
    tools::CyacdOptions image;
    image.arrays = {tools::FlashArray{0, 0, kRows}};
    image.appVersion = fileVersion;
    image.siliconId = siliconId;
    tools::WriteCyacd(image, folder_.path() / "Lorvo.cyacd");
  }

  // A Lorvo already in its bootloader, so the update runs without a question,
  // and the firmware file beside the program; silicon ID: that of the file.
  void OpenInBootloader(uint16_t fileVersion, uint32_t siliconId = tools::CyacdOptions{}.siliconId,
                        int show = SW_SHOWNOACTIVATE) {
    WriteFirmware(fileVersion, siliconId);
    bus_.Add(sim::DemoDeviceConfig({.startInBootloader = true}));
    Open(std::nullopt, show);
  }

  HWND ProgressBar() const { return FindWindowExW(window_, nullptr, PROGRESS_CLASSW, nullptr); }

  void TearDown() override {
    gated_.Release();
    if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    controller_.StopWorkers();
    MSG message;  // a quit message left behind would end the next test's loop
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  bool Traced(const std::string &record) {
    return PumpUntil([&] { return trace_.Has(record); });
  }

  static constexpr int kRows = 16;
  testing::TempFolder folder_{"tarnwick-window"};
  RecordedTrace trace_;
  sim::SimulatedBus bus_;
  sim::SimulatedAppModeDevice appDevice_{bus_};
  sim::SimulatedHidApi hid_{bus_};
  GatedHidApi gated_{hid_};  // open unless a test holds it
  support::RunJournal journal_;
  support::RecordingHidApi kept_{gated_, journal_};  // as the program keeps the traffic
  testing_support::YieldingSleeper sleeper_;
  Win32UserInterface ui_{trace_.trace()};
  Controller controller_{{appDevice_, kept_, sleeper_, folder_.withSeparator()}, ui_};
  WindowSetup setup_;  // as the program sets it up, less the log
  HWND window_ = nullptr;
};

TEST_F(MainWindowTest, IsClassTarnwickWithTitleOuterSizeIconsAndFileExitMenu) {
  Open(std::nullopt);
  wchar_t className[100] = {};
  GetClassNameW(window_, className, 100);
  EXPECT_STREQ(className, L"TARNWICK");
  EXPECT_EQ(TextOf(window_), kTitle);
  RECT outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.right - outer.left, 520);
  EXPECT_EQ(outer.bottom - outer.top, 100);
  const auto style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_NE(GetClassLongPtrW(window_, GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(window_, GCLP_HICONSM), 0);

  HMENU file = GetSubMenu(GetMenu(window_), 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemID(file, 0), kCheckAgain);
  EXPECT_EQ(GetMenuItemID(file, 2), kExit);
}

TEST_F(MainWindowTest, CtrlQQuitsWhicheverOfItsWindowsHasTheKey) {
  Open(std::nullopt);
  HWND status = FindWindowExW(window_, nullptr, L"Static", nullptr);
  ASSERT_NE(status, nullptr);
  // The key state the accelerator reads, as if Ctrl were held.
  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  const BYTE control = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(status, WM_KEYDOWN, 'Q', 1);
  const int code = RunMessageLoop(GetModuleHandleW(nullptr));
  keys[VK_CONTROL] = control;
  SetKeyboardState(keys);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(MainWindowTest, ShowsTheInstallLineUntilADeviceIsFoundAndExitEndsTheLoopWithZero) {
  Open(std::nullopt);
  controller_.Start();
  EXPECT_TRUE(Traced(std::string("status: ") + kInstall)) << trace_.LastStatus();
  // The line is a static control's text, where screen readers find it.
  HWND status = FindWindowExW(window_, nullptr, L"Static", nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(TextOf(status), Widen(kInstall));
  // The whole line fits beside the window's edges in the font it is drawn in.
  HDC context = GetDC(status);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(context, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  SIZE extent{};
  const std::wstring line = Widen(kInstall);
  GetTextExtentPoint32W(context, line.c_str(), static_cast<int>(line.size()), &extent);
  SelectObject(context, old);
  ReleaseDC(status, context);
  RECT area;
  GetClientRect(status, &area);
  EXPECT_LE(extent.cx, area.right) << "the install line is cut off";

  SendMessageW(window_, WM_COMMAND, kExit, 0);
  EXPECT_EQ(RunMessageLoop(GetModuleHandleW(nullptr)), 0);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(MainWindowTest, ShowsTheUpToDateLineForACurrentVersion) {
  Open(0x0303);
  controller_.Start();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::UpToDate; }));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(trace_.LastStatus(), "status: " + UpToDateLine(0x0303));
}

TEST_F(MainWindowTest, OutdatedDeviceGetsTheQuestionOverTheWindowWithItsDeviceLine) {
  WriteFirmware(0x0303);
  Open(0x0302);
  // The box is modal on this thread: another one reads it and chooses Exit.
  std::wstring text;
  LONG cancelType = 0, okType = 0;
  int focus = 0;
  std::string statusWhileOpen;
  std::thread user([&] {
    HWND box = WaitForOwnedBox(window_, kQuestionCaption);
    if (box == nullptr) return;
    text = TextOf(GetDlgItem(box, 0xFFFF));
    const auto buttonType = [&](int id) {
      return GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK;
    };
    cancelType = buttonType(IDCANCEL);
    okType = buttonType(IDOK);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread)) {
      focus = GetDlgCtrlID(thread.hwndFocus);
    }
    WaitFor([&] { return trace_.Has("question: Update Available"); });
    statusWhileOpen = trace_.LastStatus();
    SendMessageW(window_, WM_COMMAND, kExit, 0);
  });
  controller_.Start();
  const bool closed = PumpUntil([&] { return !IsWindow(window_); });
  user.join();
  ASSERT_TRUE(closed);
  const std::string device = UpdateOffer{"Lorvo", 0x0302, 0x0303}.Line();
  EXPECT_EQ(text, Widen("Device update available\nClick OK to start updating\n\n" + device));
  EXPECT_TRUE(
      trace_.Has("text: Device update available\\nClick OK to start updating\\n\\n" + device));
  // Cancel is the default button: it has the default style and the focus.
  EXPECT_EQ(okType, BS_PUSHBUTTON);
  EXPECT_EQ(cancelType, BS_DEFPUSHBUTTON);
  EXPECT_EQ(focus, IDCANCEL);
  EXPECT_EQ(statusWhileOpen, "status: ");  // the line is empty while the question is open
  EXPECT_TRUE(trace_.Has("answer: dismissed"));
  EXPECT_EQ(appDevice_.restartRequestsSent(), 0u);  // no restart request
}

TEST_F(MainWindowTest, CancelSaysTheUpdateWasPostponedAndCheckAgainAsksAgain) {
  WriteFirmware(0x0303);
  Open(0x0302);
  bool askedAgain = false;
  std::thread user([&] {
    HWND first = WaitForOwnedBox(window_, kQuestionCaption);
    if (first == nullptr || !WaitFor([&] { return trace_.Has("question: Update Available"); })) {
      return;
    }
    PostMessageW(first, WM_COMMAND, IDCANCEL, 0);
    if (!WaitFor([&] { return trace_.Has(kPostponed); })) return;
    PostMessageW(window_, WM_COMMAND, kCheckAgain, 0);
    askedAgain = WaitFor([&] { return trace_.Count("question: Update Available") == 2; });
    if (HWND second = WaitForOwnedBox(window_, kQuestionCaption)) {
      PostMessageW(second, WM_COMMAND, IDOK, 0);
    }
  });
  controller_.Start();
  const bool answered = PumpUntil([&] { return trace_.Has("answer: OK"); });
  user.join();
  ASSERT_TRUE(answered) << trace_.LastStatus();
  EXPECT_TRUE(askedAgain) << trace_.All();
  EXPECT_EQ(trace_.Count("answer: Cancel"), 1);
  EXPECT_TRUE(trace_.HasAfter("answer: Cancel", kPostponed));
  EXPECT_TRUE(trace_.HasAfter(kPostponed, "check again: asked"));
  EXPECT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Updated; }))
      << trace_.LastStatus();
  EXPECT_EQ(appDevice_.restartRequestsSent(), 1u);
}

TEST_F(MainWindowTest, FollowsTheDeviceAndAsksItsQuestionWithoutEverBeingPainted) {
  // Never shown, as a window that starts minimized: it gets no WM_PAINT.
  WriteFirmware(0x0303);
  bus_.Add(sim::DemoDeviceConfig({.startInBootloader = false, .appVersion = 0x0302}));
  window_ = CreateMainWindow(GetModuleHandleW(nullptr), controller_, trace_.trace());
  ASSERT_NE(window_, nullptr);
  ui_.SetWindow(window_);
  std::string statusWhileOpen;
  bool visible = true;
  std::thread user([&] {
    if (!WaitFor([&] { return trace_.Has("question: Update Available"); })) return;
    statusWhileOpen = trace_.LastStatus();
    visible = IsWindowVisible(window_) != FALSE;
    PostMessageW(window_, WM_CLOSE, 0, 0);
  });
  controller_.Start();
  const bool closed = PumpUntil([&] { return !IsWindow(window_); });
  user.join();
  ASSERT_TRUE(closed);
  EXPECT_EQ(statusWhileOpen, "status: ");  // the line is empty while the question is open
  EXPECT_FALSE(visible);
}

TEST_F(MainWindowTest, StartedMinimizedItFindsTheBootloaderAndUpdatesIt) {
  // As a shortcut set to "Run: Minimized" starts it: no WM_PAINT until restored.
  OpenInBootloader(0x0303, tools::CyacdOptions{}.siliconId, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(IsIconic(window_));
  controller_.Start();
  EXPECT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Updated; }))
      << trace_.LastStatus();
  // The line follows by posted messages, which a minimized window still gets.
  EXPECT_TRUE(Traced("status: " + UpToDateLine(0x0303))) << trace_.LastStatus();
  EXPECT_TRUE(IsIconic(window_));
}

// The status line's font height, as its LOGFONT holds it.
int FontHeightOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
  return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
}

TEST_F(MainWindowTest, DpiChangeTakesTheSuggestedRectAndScalesTheFontAndMargins) {
  Open(std::nullopt);
  HWND status = FindWindowExW(window_, nullptr, L"Static", nullptr);
  ASSERT_NE(status, nullptr);
  const int designHeight = FontHeightOf(status);
  ASSERT_GT(designHeight, 0);

  RECT suggested{20, 30, 20 + ScaleForDpi(520, 144), 30 + ScaleForDpi(100, 144)};
  SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.right - outer.left, 780);
  EXPECT_EQ(outer.bottom - outer.top, 150);
  EXPECT_NEAR(FontHeightOf(status), ScaleForDpi(designHeight, 144), 1);
  RECT line;
  GetWindowRect(status, &line);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT *>(&line), 2);
  EXPECT_EQ(line.left, ScaleForDpi(5, 144));
  EXPECT_EQ(line.top, ScaleForDpi(5, 144));
}

TEST_F(MainWindowTest, ProgressBarRisesToTheRowCountWhileTheDeviceIsUpdated) {
  // A file version outside the current set: after the flash the line stays
  // "Updating device...", so the bar stays shown at its end.
  OpenInBootloader(0x0304);
  HWND bar = ProgressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(IsWindowVisible(bar));  // nothing to show before the flash
  controller_.Start();
  ASSERT_TRUE(Traced("progress: 16/16")) << trace_.LastStatus();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::StillOutdated; }));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(trace_.LastStatus(), std::string("status: ") + texts::kUpdating);
  const std::vector<int> steps = trace_.ProgressSteps(kRows);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), kRows);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), kRows);
  // The bar lies under the status line, inside the client area.
  RECT status, shown, client;
  GetWindowRect(FindWindowExW(window_, nullptr, L"Static", nullptr), &status);
  GetWindowRect(bar, &shown);
  GetClientRect(window_, &client);
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT *>(&client), 2);
  EXPECT_GE(shown.top, status.bottom);
  EXPECT_LE(shown.bottom, client.bottom);
  EXPECT_TRUE(SaveWindowShot(window_, "window-updating"));
}

TEST_F(MainWindowTest, FailedUpdateShowsItsReasonAndHidesTheBarAndLogsItsDetail) {
  const std::filesystem::path logPath = folder_.path() / "tarnwick.log";
  LogFile log(logPath);
  SetDetailSink([&](std::string_view detail) { log.Write(detail); });
  OpenInBootloader(0x0303, 0x12345678);
  controller_.Start();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Failed; }));
  SetDetailSink({});
  std::ifstream logged(logPath);
  std::string entry;
  std::getline(logged, entry);
  EXPECT_NE(entry.find(CyBtldr_ResultText(DeviceMismatch)), std::string::npos) << entry;
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  const std::string line = Narrow(TextOf(FindWindowExW(window_, nullptr, L"Static", nullptr)));
  EXPECT_EQ(line.rfind("Firmware update failed: ", 0), 0u) << line;
  EXPECT_NE(line.find("the firmware file is not for this device"), std::string::npos) << line;
  EXPECT_EQ(trace_.LastStatus(), "status: " + line);
  EXPECT_FALSE(IsWindowVisible(ProgressBar()));
  EXPECT_TRUE(SaveWindowShot(window_, "window-failed"));
}

// tarnwick-flash.exe, beside this program, run in folder; its exit code, and its
// standard output in output. -1 when it cannot be started or does not end.
int RunFlash(const std::filesystem::path &folder, const std::wstring &arguments,
             std::string &output) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path program =
      std::filesystem::path(self).parent_path() / L"tarnwick-flash.exe";
  const std::filesystem::path outPath = folder / L"flash-output.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, folder.c_str(), &startup, &process);
  CloseHandle(out);
  if (!started) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(outPath, std::ios::binary);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<int>(code);
}

TEST_F(MainWindowTest, SavedSupportReportOfAFailedUpdateReplaysToTheSameFailure) {
  const support::JournalDetails details(journal_, [](std::string_view) {});
  const std::filesystem::path report = folder_.path() / L"support report.jsonl";
  HWND owner = nullptr;
  std::filesystem::path suggested;
  setup_.statusLine = [this](const std::string &line) { journal_.AddStatusLine(line); };
  setup_.saveReport = [this](const std::filesystem::path &path) {
    return support::SaveReport(path, {"tarnwick", "1.0", "Windows", nullptr, journal_.Copy(),
                                      support::HomeFolder(), folder_.path().string()});
  };
  setup_.reportFolder = folder_.path();
  setup_.chooseReportPath = [&](HWND window, const std::filesystem::path &start) {
    owner = window;
    suggested = start;
    return std::optional<std::filesystem::path>(report);
  };
  OpenInBootloader(0x0303, 0x12345678);  // a file for another device
  controller_.Start();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Failed; }));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);

  // Check again, the report, a separator, Exit.
  HMENU file = GetSubMenu(GetMenu(window_), 0);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), kCheckAgain);
  EXPECT_EQ(GetMenuItemID(file, 1), kSaveReport);
  EXPECT_EQ(GetMenuItemID(file, 3), kExit);
  wchar_t text[64] = {};
  GetMenuStringW(file, 1, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&Save support report\u2026");

  SendMessageW(window_, WM_COMMAND, kSaveReport, 0);
  ASSERT_TRUE(Traced("support report: saved")) << trace_.All();
  EXPECT_EQ(owner, window_);
  EXPECT_EQ(suggested, folder_.path() / L"tarnwick-support-report.jsonl");
  std::ifstream saved(report);
  std::string index;
  std::getline(saved, index);
  EXPECT_NE(index.find("\"event\":\"report\""), std::string::npos) << index;
  const std::string all(std::istreambuf_iterator<char>(saved), {});
  EXPECT_NE(all.find("\"line\":\"Firmware update failed: "), std::string::npos);
  EXPECT_NE(all.find("\"dir\":\"write\""), std::string::npos);

  std::string output;
  const int code = RunFlash(
      folder_.path(), L"--json --replay \"support report.jsonl\" program Lorvo.cyacd", output);
  EXPECT_EQ(code, frontend::kExitDeviceError) << output;
  EXPECT_NE(
      output.find(std::string("\"result_text\":\"") + CyBtldr_ResultText(DeviceMismatch) + "\""),
      std::string::npos)
      << output;
}

// The real save dialog, driven from another thread as a user would: it opens over
// the window with the suggested name, and Save writes the report there.
TEST_F(MainWindowTest, SaveDialogOpensOverTheWindowWithTheSuggestedNameAndSavesThere) {
  const std::filesystem::path report = folder_.path() / L"chosen.jsonl";
  setup_.saveReport = [this](const std::filesystem::path &path) {
    return support::SaveReport(path, {"tarnwick", "1.0", "Windows", nullptr, journal_.Copy(),
                                      support::HomeFolder(), folder_.path().string()});
  };
  setup_.reportFolder = folder_.path();
  Open(std::nullopt);
  std::wstring suggested;
  bool owned = false;
  std::thread user([&] {
    HWND box = WaitForOwnedBox(window_, L"Save support report");
    owned = box != nullptr;
    if (box == nullptr) {  // not over the window: close it, so that the test ends
      PostMessageW(FindWindowW(L"#32770", L"Save support report"), WM_CLOSE, 0, 0);
      return;
    }
    // Shown once its controls are filled in.
    if (!WaitFor([&] { return IsWindowVisible(box) != FALSE; })) return;
    HWND name = GetDlgItem(box, 0x47c);  // cmb13, the file name; edt1 in older dialogs
    if (name == nullptr) name = GetDlgItem(box, 0x480);
    wchar_t text[MAX_PATH] = {};
    if (name != nullptr) GetWindowTextW(name, text, MAX_PATH);
    suggested = text;
    if (name != nullptr) SetWindowTextW(name, report.c_str());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(window_, WM_COMMAND, kSaveReport, 0);  // returns once the dialog closed
  user.join();
  EXPECT_TRUE(owned);
  EXPECT_EQ(suggested, L"tarnwick-support-report.jsonl");
  EXPECT_TRUE(trace_.Has("support report: saved")) << trace_.All();
  EXPECT_TRUE(std::filesystem::exists(report));
}

// Windows 10's frame around a window with a menu bar, which Wine's is not:
// 8 pixels of frame, a caption of 31 with the frame's top, a 20-pixel menu bar
// (at 96 DPI; scaled).
FrameMetrics Windows10Frame(DWORD, DWORD, unsigned dpi) {
  const int frame = ScaleForDpi(8, dpi);
  return {frame, ScaleForDpi(31, dpi) + ScaleForDpi(20, dpi), frame, frame};
}

TEST_F(MainWindowTest, WithWindows10sFrameTheFailureLineNamingTheLogAndTheBarAreWholeAtEachDpi) {
  const std::filesystem::path logPath =
      folder_.path() / "a folder with a long name" / "tarnwick.log";
  setup_ = {.logFile = logPath, .frame = Windows10Frame};
  OpenInBootloader(0x0303, 0x12345678);  // a file for another device: the longest line
  controller_.Start();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Failed; }));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  HWND status = FindWindowExW(window_, nullptr, L"Static", nullptr);
  const std::wstring line = TextOf(status);
  const std::wstring log = L" The details are in " + logPath.wstring() + L".";
  ASSERT_TRUE(line.ends_with(log)) << Narrow(line);
  EXPECT_EQ(trace_.LastStatus(), "status: " + Narrow(line));

  // Up and back down: the window is as high as the DPI needs, not as it was.
  std::vector<long> heights;
  for (const unsigned dpi : {96u, 120u, 144u, 168u, 192u, 96u}) {
    SCOPED_TRACE(dpi);
    // Windows suggests the designed size at the new DPI.
    RECT suggested{0, 0, ScaleForDpi(520, dpi), ScaleForDpi(100, dpi)};
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT outer;
    GetWindowRect(window_, &outer);
    const FrameMetrics frame = Windows10Frame(0, 0, dpi);
    const int clientWidth = outer.right - outer.left - frame.left - frame.right;
    const int clientHeight = outer.bottom - outer.top - frame.top - frame.bottom;
    heights.push_back(outer.bottom - outer.top);
    if (dpi == 96) {
      EXPECT_EQ(outer.right - outer.left, 520);  // wider ones meet the Xvfb screen's edge
    }
    // What the line takes as the static control wraps it, in its font.
    const int margin = ScaleForDpi(5, dpi);
    HDC context = GetDC(status);
    HGDIOBJ old =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
    RECT text{0, 0, clientWidth - 2 * margin, 0};
    DrawTextW(context, line.c_str(), static_cast<int>(line.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, old);
    ReleaseDC(status, context);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    EXPECT_GE(text.bottom, 2 * lineHeight) << "the line takes two lines or more";
    EXPECT_LE(2 * margin + text.bottom, clientHeight) << "the failure line is cut";
    // While the flash runs: one line, the bar under it, a margin under that.
    EXPECT_LE(3 * margin + lineHeight + ScaleForDpi(16, dpi), clientHeight) << "the bar is cut";
  }
  EXPECT_EQ(heights.back(), heights.front());
  EXPECT_EQ(TextOf(status), line);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_TRUE(SaveWindowShot(window_, "window-failed-windows-10-frame"));
}

// The close question, once it is open over the window; null after 30 s.
HWND WaitForCloseQuestion(HWND window) { return WaitForOwnedBox(window, L"Close the updater?"); }

constexpr int kHeldAfterWrites = 20;  // Enter Bootloader and the first rows

TEST_F(MainWindowTest, CloseDuringTheFlashAsksAndTheWindowPaintsTheFlashWhileItAsks) {
  gated_.HoldAfter(kHeldAfterWrites);
  OpenInBootloader(0x0303);
  controller_.Start();
  ASSERT_TRUE(gated_.WaitUntilHeld());
  const std::string question = std::string("close question: ") + texts::kCloseDuringUpdate;
  const std::string upToDate = "status: " + UpToDateLine(0x0303);
  // The question is modal on this thread; another one lets the flash go on a
  // few rows, sees the window paint them and, once the update has ended and
  // the window shows it, answers Cancel.
  std::wstring text;
  bool painted = false;
  std::thread user([&] {
    HWND box = WaitForCloseQuestion(window_);
    if (box == nullptr) return;
    text = TextOf(GetDlgItem(box, 0xFFFF));
    gated_.HoldAfter(2 * kHeldAfterWrites);
    painted =
        gated_.WaitUntilHeld() && WaitFor([&] { return trace_.HasAfter(question, "progress: "); });
    gated_.Release();
    WaitFor([&] { return trace_.Has(upToDate); });
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  PostMessageW(window_, WM_CLOSE, 0, 0);
  const bool answered = PumpUntil([&] { return trace_.Has("close answer: Cancel"); });
  gated_.Release();
  user.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(text, Widen(texts::kCloseDuringUpdate));
  EXPECT_TRUE(painted) << "no paint of the flash after the close request";
  EXPECT_TRUE(trace_.HasAfter(question, upToDate));
  EXPECT_TRUE(IsWindowVisible(window_));

  // The update has ended: closing asks nothing and ends the window.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window_); }));
}

TEST_F(MainWindowTest, ConfirmedCloseAbortsTheFlashAndTheWindowStaysUntilTheWorkersEnd) {
  gated_.HoldAfter(kHeldAfterWrites);
  OpenInBootloader(0x0303);
  controller_.Start();
  ASSERT_TRUE(gated_.WaitUntilHeld());
  std::thread user([&] {
    if (HWND box = WaitForCloseQuestion(window_)) PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(window_, WM_COMMAND, kExit, 0);  // File > Exit: the same question
  user.join();
  ASSERT_TRUE(Traced("close answer: OK"));
  // The flash is held in a write, and the workers with it: the window stays.
  EXPECT_TRUE(IsWindowVisible(window_));
  gated_.Release();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window_); }));
  EXPECT_LT(controller_.progress().rowsDone, kRows);  // aborted before the end
}

TEST_F(MainWindowTest, EndOfSessionIsRefusedWhileTheFlashRunsAndAllowedOnceItEnds) {
  gated_.HoldAfter(kHeldAfterWrites);
  OpenInBootloader(0x0303);
  controller_.Start();
  ASSERT_TRUE(gated_.WaitUntilHeld());
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  EXPECT_TRUE(Traced("end of session: refused"));
  gated_.Release();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::Updated; }));
  EXPECT_EQ(SendMessageW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
}

}  // namespace
}  // namespace tarnwick::windows
