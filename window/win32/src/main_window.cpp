#include "main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <memory>
#include <string>
#include <thread>

#include "dpi.h"
#include "resource.h"
#include "tarnwick/updater/texts.h"
#include "tarnwick/windows/wide_text.h"
#include "win32_user_interface.h"

namespace tarnwick::windows {
namespace {

constexpr int kTextCapacity = 100;
constexpr UINT kRefreshMessage = WM_APP + 1;
constexpr UINT kWorkersStoppedMessage = WM_APP + 2;
constexpr UINT kQuestionMessage = WM_APP + 3;  // lParam: the Win32UserInterface
// At 96 DPI; the window scales them for its own.
constexpr int kOuterWidth = 520;
constexpr int kOuterHeight = 100;
constexpr int kMargin = 5;
constexpr int kProgressHeight = 16;

// Owned by the window from WM_NCCREATE to WM_NCDESTROY.
struct WindowState {
  Controller &controller;
  StatusLineTrace statusTrace;
  ProgressTrace progressTrace;
  HWND status = nullptr;  // a static control, so screen readers read the line
  HWND progress = nullptr;
  HFONT font = nullptr;
  int lineHeight = 16;
  unsigned dpi = kDesignDpi;
  Trace trace;
  WindowSetup setup;
  // Runs the stop sequence, so that the window thread never waits for a worker.
  std::thread stopper;
  bool closing = false;
  bool asking = false;  // the close question is open
  bool blockingShutdown = false;
  bool changingDpi = false;  // the old font and DPI must not fit the new size
};

WindowState *StateOf(HWND window) {
  return reinterpret_cast<WindowState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int LineHeightOf(HWND control, HFONT font) {
  HDC context = GetDC(control);
  HGDIOBJ old = SelectObject(context, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  SelectObject(context, old);
  ReleaseDC(control, context);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// The status line takes the client area; while the bar shows, it keeps one
// line ("Updating device...") and the bar sits under it.
void LayOut(HWND window, const WindowState &state) {
  RECT client;
  GetClientRect(window, &client);
  const int margin = ScaleForDpi(kMargin, state.dpi);
  const int width = client.right - 2 * margin;
  const bool bar = state.progress != nullptr && IsWindowVisible(state.progress);
  const int statusHeight = bar ? state.lineHeight : client.bottom - 2 * margin;
  if (state.status != nullptr) {
    MoveWindow(state.status, margin, margin, width, statusHeight, TRUE);
  }
  if (state.progress != nullptr) {
    MoveWindow(state.progress, margin, 2 * margin + state.lineHeight, width,
               ScaleForDpi(kProgressHeight, state.dpi), TRUE);
  }
}

// Taller where the frame (Windows 10's caption and menu bar, a large DPI)
// leaves the status line or the bar cut; never narrower, never lower than designed.
void Fit(HWND window, const WindowState &state) {
  // A minimized window's rectangle is its icon's: it is fitted once restored.
  if (state.status == nullptr || IsIconic(window)) return;
  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  const FrameMetrics frame = state.setup.frame(style, exStyle, state.dpi);
  RECT outer;
  GetWindowRect(window, &outer);
  const int outerWidth = outer.right - outer.left;
  const int margin = ScaleForDpi(kMargin, state.dpi);
  const int textWidth = outerWidth - frame.left - frame.right - 2 * margin;
  wchar_t text[512] = {};
  GetWindowTextW(state.status, text, 512);
  const ClientNeeds needs{margin, state.lineHeight,
                          WrappedTextHeight(state.status, state.font, text, textWidth),
                          ScaleForDpi(kProgressHeight, state.dpi)};
  const int height =
      OuterHeightFor(frame, ClientHeightFor(needs), ScaleForDpi(kOuterHeight, state.dpi));
  if (height > outer.bottom - outer.top) {
    SetWindowPos(window, nullptr, 0, 0, outerWidth, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The message font at the window's DPI; null keeps the control's default.
void UseFontFor(HWND window, WindowState &state, unsigned dpi) {
  state.dpi = dpi;
  HFONT old = state.font;
  state.font = CreateMessageFont(dpi);
  if (state.status != nullptr && state.font != nullptr) {
    SendMessageW(state.status, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), TRUE);
  }
  if (old != nullptr) DeleteObject(old);
  if (state.status != nullptr) state.lineHeight = LineHeightOf(state.status, state.font);
  Fit(window, state);
  LayOut(window, state);
}

void CreateControls(HWND window, WindowState &state) {
  state.status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
  state.progress = CreateWindowExW(0, PROGRESS_CLASSW, L"Update progress", WS_CHILD, 0, 0, 0, 0,
                                   window, nullptr, nullptr, nullptr);
  const unsigned dpi = WindowDpi(window);
  if (dpi != kDesignDpi) {
    SetWindowPos(window, nullptr, 0, 0, ScaleForDpi(kOuterWidth, dpi),
                 ScaleForDpi(kOuterHeight, dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UseFontFor(window, state, dpi);
}

// Another monitor's DPI: Windows suggests the rectangle that keeps the size.
void ChangeDpi(HWND window, WindowState &state, unsigned dpi, const RECT &suggested) {
  state.changingDpi = true;
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  state.changingDpi = false;
  UseFontFor(window, state, dpi);
}

// Shown only while the flash runs; the trace follows what the bar shows.
void ShowProgress(HWND window, WindowState &state, const PaintView &view) {
  if (state.progress == nullptr) return;
  const ProgressView &progress = view.progress;
  const bool show = view.ShowsProgress();
  if (show) {
    SendMessageW(state.progress, PBM_SETRANGE32, 0, progress.rowsTotal);
    SendMessageW(state.progress, PBM_SETPOS, static_cast<WPARAM>(progress.rowsDone), 0);
    state.progressTrace.Shown(progress.rowsDone, progress.rowsTotal);
  }
  if (show != (IsWindowVisible(state.progress) != FALSE)) {
    ShowWindow(state.progress, show ? SW_SHOWNA : SW_HIDE);
    LayOut(window, state);
  }
}

// The controller's paint rules and the controls that show their result.
void Refresh(HWND window, WindowState &state) {
  state.controller.StartDueWorkers();
  const PaintView view = state.controller.Paint();
  std::string text = view.line;
  // A window program's details go to its log only: the line says where it is.
  if (view.kind == ViewKind::Failed && !state.setup.logFile.empty()) {
    text += " The details are in " + Narrow(state.setup.logFile.wstring()) + ".";
  }
  state.statusTrace.Painted(text);
  const std::wstring line = Widen(text);
  std::wstring shown;
  if (state.status != nullptr) {
    // A failure's line is longer than a fixed buffer.
    shown.resize(static_cast<size_t>(GetWindowTextLengthW(state.status)) + 1);
    shown.resize(static_cast<size_t>(
        GetWindowTextW(state.status, shown.data(), static_cast<int>(shown.size()))));
  }
  if (state.status != nullptr && line != shown) {
    SetWindowTextW(state.status, line.c_str());
    if (state.setup.statusLine && !text.empty()) state.setup.statusLine(text);
    Fit(window, state);
  }
  ShowProgress(window, state, view);
}

// A device restarted for the update or in its bootloader, not yet back: a
// run that ends now leaves it there.
bool UpdateUnderWay(const Controller &controller) {
  return controller.deviceTouched() && controller.outcome() == Outcome::Running;
}

// Held while the update runs, from the first refused end of the session.
void FollowShutdownBlock(HWND window, WindowState &state) {
  if (state.blockingShutdown && !UpdateUnderWay(state.controller)) {
    ShutdownBlockReasonDestroy(window);
    state.blockingShutdown = false;
  }
}

bool MayEndSession(HWND window, WindowState &state) {
  if (!UpdateUnderWay(state.controller)) return true;
  if (!state.blockingShutdown) {
    ShutdownBlockReasonCreate(window,
                              L"Updating a device's firmware: ending now leaves the "
                              L"device in its bootloader until the updater runs again.");
    state.blockingShutdown = true;
  }
  state.trace.Line("end of session", "refused");
  return false;
}

// Owned by the window, so it opens above it; the window goes on painting
// while it is open.
bool ConfirmClose(HWND window, WindowState &state) {
  const std::wstring text = Widen(texts::kCloseDuringUpdate);
  state.trace.Line("close question", texts::kCloseDuringUpdate);
  const int answer = MessageBoxW(window, text.c_str(), L"Close the updater?",
                                 MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
  state.trace.Line("close answer", answer == IDOK ? "OK" : "Cancel");
  return answer == IDOK;
}

// The workers stop on a thread of their own; the window stays, and paints,
// until they have, then goes.
void Close(HWND window, WindowState &state) {
  if (state.closing || state.asking) return;
  if (UpdateUnderWay(state.controller)) {
    state.asking = true;
    const bool confirmed = ConfirmClose(window, state);
    state.asking = false;
    if (!confirmed) return;
    state.controller.AbortUpdate();
  }
  state.closing = true;
  state.controller.RequestStop();
  state.stopper = std::thread([&controller = state.controller, window] {
    controller.StopWorkers();
    PostMessageW(window, kWorkersStoppedMessage, 0, 0);
  });
}

void CheckAgain(HWND window, WindowState &state) {
  if (state.closing) return;
  if (state.controller.OfferAgain()) state.trace.Line("check again", "asked");
  Refresh(window, state);
}

// Beside Check again, only where the program keeps what a report holds.
void AddSaveReportItem(HWND window, const WindowState &state) {
  HMENU file = GetSubMenu(GetMenu(window), 0);
  if (!state.setup.saveReport || file == nullptr) return;
  InsertMenuW(file, 1, MF_BYPOSITION | MF_STRING, IDM_SAVE_REPORT, L"&Save support report\u2026");
  DrawMenuBar(window);
}

void SaveReport(HWND window, WindowState &state) {
  if (state.closing || !state.setup.saveReport) return;
  const std::optional<std::filesystem::path> path = state.setup.chooseReportPath(
      window, state.setup.reportFolder / L"tarnwick-support-report.jsonl");
  if (!path) return;
  const std::string problem = state.setup.saveReport(*path);
  state.trace.Line("support report", problem.empty() ? "saved" : problem);
  if (problem.empty()) return;
  const std::wstring text = Widen("The support report was not saved: " + problem +
                                  ". Choose another folder and try again.");
  MessageBoxW(window, text.c_str(), L"Save support report", MB_OK | MB_ICONERROR);
}

void RefreshRequested(HWND window, WindowState &state) {
  // Requests already queued are met by this one; one posted while the
  // controller is read brings another.
  MSG queued;
  while (PeekMessageW(&queued, window, kRefreshMessage, kRefreshMessage, PM_REMOVE)) {
  }
  Refresh(window, state);
  FollowShutdownBlock(window, state);
}

void Paint(HWND window, WindowState &state) {
  // BeginPaint first: it validates the window, so an invalidation that comes
  // while the controller is read brings another WM_PAINT, not nothing.
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  Refresh(window, state);
  EndPaint(window, &paint);
}

}  // namespace

std::optional<std::filesystem::path> AskForReportPath(HWND owner,
                                                      const std::filesystem::path &suggested) {
  std::wstring folder = suggested.parent_path().wstring();
  wchar_t file[MAX_PATH] = {};
  suggested.filename().wstring().copy(file, MAX_PATH - 1);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"Support reports (*.jsonl)\0*.jsonl\0All files\0*.*\0";
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = L"Save support report";
  dialog.lpstrDefExt = L"jsonl";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return std::filesystem::path(file);
}

std::wstring MainWindowClass(HINSTANCE instance) {
  wchar_t className[kTextCapacity] = {};
  LoadStringW(instance, IDC_TARNWICK, className, kTextCapacity);
  return className;
}

HWND CreateMainWindow(HINSTANCE instance, Controller &controller, Trace trace, WindowSetup setup) {
  wchar_t title[kTextCapacity] = {};
  LoadStringW(instance, IDS_APP_TITLE, title, kTextCapacity);
  const std::wstring className = MainWindowClass(instance);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TARNWICK));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_TARNWICK);
  windowClass.lpszClassName = className.c_str();
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  RegisterClassExW(&windowClass);
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  // WM_NCCREATE takes the state; if creation fails before that, it is freed here.
  auto state =
      std::make_unique<WindowState>(controller, StatusLineTrace(trace), ProgressTrace(trace));
  state->trace = trace;
  state->setup = std::move(setup);
  return CreateWindowExW(0, className.c_str(), title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                         kOuterWidth, kOuterHeight, nullptr, nullptr, instance, &state);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
    auto *owner = static_cast<std::unique_ptr<WindowState> *>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner->release()));
  }
  WindowState *state = StateOf(window);
  if (state == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  Controller *controller = &state->controller;
  switch (message) {
    case WM_CREATE:
      CreateControls(window, *state);
      AddSaveReportItem(window, *state);
      // The first refresh (it starts the poll thread) comes from the message
      // loop, whether or not the window is ever painted (it may start minimized).
      RequestRefresh(window);
      break;
    case WM_SIZE:
      if (wParam == SIZE_RESTORED && !state->changingDpi) Fit(window, *state);
      LayOut(window, *state);
      break;
    case WM_DPICHANGED:
      ChangeDpi(window, *state, HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // The line sits on the window's own background, as the drawn text did.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case kRefreshMessage:
      RefreshRequested(window, *state);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDM_EXIT) {
        Close(window, *state);
        return 0;
      }
      if (LOWORD(wParam) == IDM_CHECK_AGAIN) {
        CheckAgain(window, *state);
        return 0;
      }
      if (LOWORD(wParam) == IDM_SAVE_REPORT) {
        SaveReport(window, *state);
        return 0;
      }
      break;
    case kQuestionMessage:
      if (!state->closing) reinterpret_cast<Win32UserInterface *>(lParam)->ShowQuestion(window);
      return 0;
    case WM_CLOSE:
      Close(window, *state);
      return 0;
    case kWorkersStoppedMessage:
      if (state->stopper.joinable()) state->stopper.join();  // it has ended
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return MayEndSession(window, *state) ? TRUE : FALSE;
    case WM_ENDSESSION:
      // The session ends whatever we answered: the flash stops at its next row.
      if (wParam != FALSE) controller->AbortUpdate();
      return 0;
    case WM_DESTROY:
      // Destroyed without Close (its owner went): the sequence runs here.
      if (state->stopper.joinable()) state->stopper.join();
      controller->StopWorkers();
      if (state->blockingShutdown) ShutdownBlockReasonDestroy(window);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (state->font != nullptr) DeleteObject(state->font);
      delete state;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RequestRefresh(HWND window) { PostMessageW(window, kRefreshMessage, 0, 0); }

bool PostQuestion(HWND window, Win32UserInterface &ui) {
  return PostMessageW(window, kQuestionMessage, 0, reinterpret_cast<LPARAM>(&ui)) != FALSE;
}

int RunMessageLoop(HINSTANCE instance) {
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_TARNWICK));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The commands go to the main window, whichever of its controls has the keys.
    HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool main = root != nullptr && GetWindowLongPtrW(root, GWLP_WNDPROC) ==
                                             reinterpret_cast<LONG_PTR>(MainWindowProc);
    if (accelerators == nullptr || !main || !TranslateAcceleratorW(root, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace tarnwick::windows
