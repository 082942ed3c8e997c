// The real main window over the simulated platform: its class, size and menu,
// what its status line shows (compared pixel by pixel with the same text drawn
// by GDI), the update question, and Exit. Needs a display (Xvfb under Wine).
#include "main_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/updater/status_line.h>

#include "test_doubles.h"
#include "wide_text.h"
#include "win32_user_interface.h"

namespace tarnwick::windows {
namespace {

constexpr const wchar_t *kTitle = L"Ostrel Kestrin, Lorvo, Tamble Updater";
constexpr const wchar_t *kInstall =
    L"Please install the update driver, then plug in Kestrin, Lorvo or Tamble.";
constexpr WPARAM kExit = 105;

using Pixels = std::vector<uint32_t>;

// Dispatches this thread's messages until done() holds; false after 30 s (a hang).
bool PumpUntil(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// A 32-bit memory bitmap of the client area's size, selected into its own DC.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  HDC dc() const { return dc_; }
  Pixels pixels() const {
    GdiFlush();
    const auto *first = static_cast<const uint32_t *>(bits_);
    return Pixels(first, first + static_cast<size_t>(width_) * static_cast<size_t>(height_));
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  void *bits_ = nullptr;
};

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

Pixels Capture(HWND window) {
  const SIZE size = ClientSize(window);
  Canvas canvas(size.cx, size.cy);
  HDC windowDc = GetDC(window);
  BitBlt(canvas.dc(), 0, 0, size.cx, size.cy, windowDc, 0, 0, SRCCOPY);
  ReleaseDC(window, windowDc);
  return canvas.pixels();
}

// What the paint must produce: the class background, and the line at (5, 5)
// in a fresh DC's default font and colours.
Pixels Expected(HWND window, const std::wstring &line) {
  const SIZE size = ClientSize(window);
  Canvas canvas(size.cx, size.cy);
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(canvas.dc(), &all, GetSysColorBrush(COLOR_WINDOW));
  TextOutW(canvas.dc(), 5, 5, line.c_str(), static_cast<int>(line.size()));
  return canvas.pixels();
}

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// The window over a simulated bus holding one device in application mode
// with the given version, or none.
class MainWindowTest : public testing::Test {
 protected:
  void Open(std::optional<uint16_t> version) {
    if (version) {
      bus_.Add(sim::DemoDeviceConfig({.startInBootloader = false, .appVersion = *version}));
    }
    window_ = CreateMainWindow(GetModuleHandleW(nullptr), controller_);
    ASSERT_NE(window_, nullptr);
    ui_.SetWindow(window_);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
  }

  void TearDown() override {
    if (window_ != nullptr && IsWindow(window_)) {
      SendMessageW(window_, WM_COMMAND, kExit, 0);
    }
    controller_.StopWorkers();
    MSG message;  // a quit message left behind would end the next test's loop
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  sim::SimulatedBus bus_;
  sim::SimulatedAppModeDevice appDevice_{bus_};
  sim::SimulatedHidApi hid_{bus_};
  testing_support::YieldingSleeper sleeper_;
  Win32UserInterface ui_;
  Controller controller_{{appDevice_, hid_, sleeper_, ""}, ui_};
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
  EXPECT_EQ(GetMenuItemID(file, 0), kExit);
}

TEST_F(MainWindowTest, ShowsTheInstallLineUntilADeviceIsFoundAndExitEndsTheLoopWithZero) {
  Open(std::nullopt);
  controller_.Start();
  EXPECT_EQ(Capture(window_), Expected(window_, kInstall));

  SendMessageW(window_, WM_COMMAND, kExit, 0);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(RunMessageLoop(GetModuleHandleW(nullptr)), 0);
}

TEST_F(MainWindowTest, ShowsTheUpToDateLineForACurrentVersion) {
  Open(0x0303);
  controller_.Start();
  ASSERT_TRUE(PumpUntil([&] { return controller_.outcome() == Outcome::UpToDate; }));
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(Capture(window_), Expected(window_, Widen(UpToDateLine(0x0303))));
}

TEST_F(MainWindowTest, OutdatedDeviceGetsTheQuestionWithCancelAsDefaultAndExitAnswersIt) {
  Open(0x0302);
  controller_.Start();
  HWND box = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (box = FindWindowW(L"#32770", L"Update Available")) != nullptr; }));
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);  // the main window keeps working
  EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), L"Device update available\nClick OK to start updating");
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  EXPECT_NE(GetDlgItem(box, IDCANCEL), nullptr);
  // Cancel is the default button: it has the default style and the focus.
  const auto buttonType = [&](int id) { return GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(buttonType(IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(buttonType(IDOK), BS_PUSHBUTTON);
  GUITHREADINFO prompt{};
  prompt.cbSize = sizeof(prompt);
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &prompt));
  EXPECT_EQ(GetDlgCtrlID(prompt.hwndFocus), IDCANCEL);
  // While the question is open the line is empty.
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(Capture(window_), Expected(window_, L""));

  SendMessageW(window_, WM_COMMAND, kExit, 0);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(appDevice_.restartRequestsSent(), 0u);  // Cancel: no restart request
}

}  // namespace
}  // namespace tarnwick::windows
