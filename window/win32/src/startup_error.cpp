/*
 * Wraps the system's reason in a fixed message and shows startup texts in a message box.
 */
#include "startup_error.h"

#include <windows.h>

#include "tarnwick/windows/wide_text.h"

namespace tarnwick::windows {

std::wstring WindowErrorText(std::string_view reason) {
  return L"Tarnwick could not open its window (" + Widen(reason) +
         L").\n\nClose some other programs, or restart Windows, and start Tarnwick again. "
         L"No device was touched.";
}

void ShowStartupError(const wchar_t *text) {
  // The box has no owner window, and the call returns once the user closes it.
  MessageBoxW(nullptr, text, L"Tarnwick", MB_OK | MB_ICONERROR);
}

}  // namespace tarnwick::windows
