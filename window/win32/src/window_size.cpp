/*
 * Turns font, margin and frame measurements into a window height. The wrapped text height goes
 * into ClientHeightFor as a need, and its result plus the frame gives the outer height.
 */
#include "window_size.h"

#include <algorithm>

namespace tarnwick::windows {

FrameMetrics SystemFrameMetrics(DWORD style, DWORD exStyle, unsigned dpi) {
  using ForDpiFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
  // Looked up at run time, as in dpi.cpp: a static import would keep older Windows from starting.
  static const auto forDpi = reinterpret_cast<ForDpiFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  // An empty client area grows outward into the frame alone: {-8, -51, 8, 8} becomes left 8, top
  // 51, right 8, bottom 8.
  RECT rect{0, 0, 0, 0};
  const bool adjusted = forDpi != nullptr
                            ? forDpi(&rect, style, TRUE, exStyle, dpi) != FALSE
                            : AdjustWindowRectEx(&rect, style, TRUE, exStyle) != FALSE;
  // On failure the frame counts as zero, so OuterHeightFor adds nothing to the client height.
  if (!adjusted) return {};
  return {-rect.left, -rect.top, rect.right, rect.bottom};
}

int ClientHeightFor(const ClientNeeds &needs) {
  const int text = 2 * needs.margin + std::max(needs.textHeight, 2 * needs.lineHeight);
  const int bar = 3 * needs.margin + needs.lineHeight + needs.barHeight;
  return std::max(text, bar);
}

int OuterHeightFor(const FrameMetrics &frame, int clientHeight, int minimum) {
  return std::max(minimum, clientHeight + frame.top + frame.bottom);
}

int WrappedTextHeight(HWND control, HFONT font, const std::wstring &text, int width) {
  if (text.empty() || width <= 0) return 0;
  HDC context = GetDC(control);
  HGDIOBJ old = SelectObject(context, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  RECT area{0, 0, width, 0};
  // The static control's own flags for SS_LEFT with SS_NOPREFIX.
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  // The caller's font must not stay selected in a context being released.
  SelectObject(context, old);
  ReleaseDC(control, context);
  // DT_CALCRECT draws nothing; it only moves area's bottom to fit the wrapped lines.
  return area.bottom - area.top;
}

}  // namespace tarnwick::windows
