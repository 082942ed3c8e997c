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
};

WindowState *StateOf(HWND window) {
  return reinterpret_cast<WindowState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void PaintStatusLine(HWND window, WindowState &state) {
  // Before BeginPaint: the first paint starts the poll thread.
  const std::string text = state.controller.Paint();
  state.statusTrace.Painted(text);
  const std::wstring line = Widen(text);
  PAINTSTRUCT paint;
  HDC context = BeginPaint(window, &paint);
  if (!line.empty()) {
    TextOutW(context, 5, 5, line.c_str(), static_cast<int>(line.size()));
  }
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
