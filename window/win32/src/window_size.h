#pragma once
// The main window's outer size from what its client area must hold: the
// status line's text as DrawText wraps it, or one line and the progress bar.

#include <windows.h>

#include <string>

namespace tarnwick::windows {

// What lies around the client area, in pixels at one DPI: frame, caption and
// menu bar (top holds the frame, caption and menu bar).
struct FrameMetrics {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// What gives a window's frame at a DPI; the tests give Windows 10's.
using FrameMetricsFunction = FrameMetrics (*)(DWORD style, DWORD exStyle, unsigned dpi);

// AdjustWindowRectExForDpi for a window with a menu bar where Windows has it
// (10, version 1607 on); else AdjustWindowRectEx, which is for the screen's DPI.
FrameMetrics SystemFrameMetrics(DWORD style, DWORD exStyle, unsigned dpi);

// What the client area must hold, at the window's DPI.
struct ClientNeeds {
  int margin = 0;
  int lineHeight = 0;  // one line of the font
  int textHeight = 0;  // the status line as wrapped at the client width
  int barHeight = 0;
};

// The client height for the needs: the text (at least two lines, as a
// failure's reason and advice take) or one line with the bar under it.
int ClientHeightFor(const ClientNeeds &needs);

// The outer height that gives the client height with this frame, at least
// minimum (the designed height).
int OuterHeightFor(const FrameMetrics &frame, int clientHeight, int minimum);

// The height of text wrapped at width as the status control draws it
// (DrawText with DT_CALCRECT, in the control's font).
int WrappedTextHeight(HWND control, HFONT font, const std::wstring &text, int width);

}  // namespace tarnwick::windows
