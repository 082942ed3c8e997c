#include "main_window.h"

#include <memory>
#include <string>

#include "resource.h"
#include "wide_text.h"

namespace tarnwick::windows {
namespace {

constexpr int kTextCapacity = 100;

// Owned by the window from WM_NCCREATE to WM_NCDESTROY.
struct WindowState {
  Controller &controller;
  StatusLineTrace statusTrace;
  HWND status = nullptr;  // a static control, so screen readers read the line
  HFONT font = nullptr;
};

WindowState *StateOf(HWND window) {
  return reinterpret_cast<WindowState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The system's message font, as dialogs use it; null keeps the control's default.
HFONT CreateMessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

void CreateStatusLine(HWND window, WindowState &state) {
  RECT client;
  GetClientRect(window, &client);
  state.status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                 5, 5, client.right - 10, client.bottom - 10, window, nullptr,
                                 nullptr, nullptr);
  state.font = CreateMessageFont();
  if (state.status != nullptr && state.font != nullptr) {
    SendMessageW(state.status, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
}

void PaintStatusLine(HWND window, WindowState &state) {
  // Before BeginPaint: the first paint starts the poll thread.
  const std::string text = state.controller.Paint();
  state.statusTrace.Painted(text);
  const std::wstring line = Widen(text);
  wchar_t shown[512] = {};
  if (state.status != nullptr) GetWindowTextW(state.status, shown, 512);
  if (state.status != nullptr && line != shown) SetWindowTextW(state.status, line.c_str());
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, Controller &controller, Trace trace) {
  wchar_t title[kTextCapacity] = {};
  wchar_t className[kTextCapacity] = {};
  LoadStringW(instance, IDS_APP_TITLE, title, kTextCapacity);
  LoadStringW(instance, IDC_TARNWICK, className, kTextCapacity);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TARNWICK));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_TARNWICK);
  windowClass.lpszClassName = className;
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  RegisterClassExW(&windowClass);

  // WM_NCCREATE takes the state; if creation fails before that, it is freed here.
  auto state = std::make_unique<WindowState>(controller, StatusLineTrace(std::move(trace)));
  return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 520, 100,
                         nullptr, nullptr, instance, &state);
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
      CreateStatusLine(window, *state);
      break;
    case WM_SIZE:
      if (state->status != nullptr) {
        MoveWindow(state->status, 5, 5, LOWORD(lParam) - 10, HIWORD(lParam) - 10, TRUE);
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The line sits on the window's own background, as the drawn text did.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_PAINT:
      PaintStatusLine(window, *state);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDM_EXIT) {
        controller->StopWorkers();
        DestroyWindow(window);
        return 0;
      }
      break;
    case WM_DESTROY:
      controller->StopWorkers();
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

int RunMessageLoop(HINSTANCE instance) {
  // The table has no entry; Windows may then hand back no table at all, which
  // translates nothing either.
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_TARNWICK));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (accelerators == nullptr || !TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace tarnwick::windows
