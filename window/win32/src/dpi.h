#pragma once
// The window's DPI and what scales with it: sizes are designed at 96 DPI.

#include <windows.h>

namespace tarnwick::windows {

inline constexpr unsigned kDesignDpi = 96;

// A length designed at 96 DPI, at the given DPI, rounded half away from zero
// as MulDiv does (font heights are negative).
int ScaleForDpi(int value, unsigned dpi);

// GetDpiForWindow where Windows has it (10, version 1607 on); else the
// screen's DPI, which older Windows uses for every window.
unsigned WindowDpi(HWND window);

// The system's message font, as dialogs use it, at the given DPI; null when
// Windows gives no metrics.
HFONT CreateMessageFont(unsigned dpi);

}  // namespace tarnwick::windows
