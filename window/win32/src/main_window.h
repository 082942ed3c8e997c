#pragma once
// The main window: class "TARNWICK", one status line (a static control in the
// message font), under it a progress bar while the flash runs, a File menu
// with Check again, Save support report and Exit (Ctrl+Q).

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tarnwick/updater/controller.h"
#include "tarnwick/updater/trace.h"
#include "window_size.h"

namespace tarnwick::windows {

class Win32UserInterface;

// The window class's name, from the resources ("TARNWICK").
std::wstring MainWindowClass(HINSTANCE instance);

// The path the user chose for a support report, asked over owner and starting at
// suggested; none when the user cancelled.
using ReportPathFunction = std::function<std::optional<std::filesystem::path>(
    HWND owner, const std::filesystem::path &suggested)>;
std::optional<std::filesystem::path> AskForReportPath(HWND owner,
                                                      const std::filesystem::path &suggested);

// What the window is told besides its controller.
struct WindowSetup {
  std::filesystem::path logFile;  // named in a failure's line; none when empty
  FrameMetricsFunction frame = SystemFrameMetrics;
  // File > Save support report...: each status line goes to statusLine as it is
  // shown; saveReport writes the report and returns why it could not, or empty.
  // No saveReport: no such menu item.
  std::function<void(const std::string &line)> statusLine{};
  std::function<std::string(const std::filesystem::path &path)> saveReport{};
  std::filesystem::path reportFolder{};  // where the save dialog starts
  ReportPathFunction chooseReportPath = AskForReportPath;
};

// Registers the window class and creates the main window (520 by 100 pixels
// at 96 DPI, scaled with its controls and font for the window's DPI, and
// higher where its frame leaves too little for two lines of text or a line
// and the bar), which writes its status line and its progress steps to the
// trace; null when the window cannot be created. The controller must outlive it.
HWND CreateMainWindow(HINSTANCE instance, Controller &controller, Trace trace = {},
                      WindowSetup setup = {});

// Has the window read the controller again and update its controls, from its
// own thread; safe from any thread, and it works while the window is minimized
// (which gets no WM_PAINT).
void RequestRefresh(HWND window);

// Has the window's thread open the user interface's update question, owned by
// the window; false when the message cannot be posted. Safe from any thread.
bool PostQuestion(HWND window, Win32UserInterface &ui);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message loop with the accelerators of the resources; the quit code.
int RunMessageLoop(HINSTANCE instance);

}  // namespace tarnwick::windows
