#pragma once
// What the user is told when the program cannot start, in a message box (the
// window program has no console to write to).

#include <string>
#include <string_view>

namespace tarnwick::windows {

inline constexpr const wchar_t *kFolderNameError =
    L"Tarnwick cannot find its own folder, where its firmware files lie.\n\n"
    L"Install Tarnwick again and start it again. No device was touched.";

// The window could not be created; reason is the system's text for the error.
std::wstring WindowErrorText(std::string_view reason);

// A message box with the program's name as its caption and an error icon.
void ShowStartupError(const wchar_t *text);

}  // namespace tarnwick::windows
