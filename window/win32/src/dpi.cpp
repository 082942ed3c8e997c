#include "dpi.h"

#include <cstdint>

namespace tarnwick::windows {
namespace {

// Looked up at run time: older Windows lacks them, and a static import would
// keep the program from starting there.
template <typename Function>
Function User32Function(const char *name) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
  // Through void (*)(), which GCC lets convert to any function type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

unsigned ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDesignDpi;
}

}  // namespace

int ScaleForDpi(int value, unsigned dpi) {
  const int64_t scaled = static_cast<int64_t>(value) * dpi;
  const int64_t half = scaled >= 0 ? kDesignDpi / 2 : -static_cast<int64_t>(kDesignDpi / 2);
  return static_cast<int>((scaled + half) / kDesignDpi);
}

unsigned WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  const UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
  return dpi != 0 ? dpi : ScreenDpi();
}

HFONT CreateMessageFont(unsigned dpi) {
  using ForDpiFunction = BOOL(WINAPI *)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = User32Function<ForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  // The metrics are for the screen's DPI; the window may be on another monitor.
  const unsigned screen = ScreenDpi();
  if (dpi != screen) {
    metrics.lfMessageFont.lfHeight =
        MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(screen));
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace tarnwick::windows
