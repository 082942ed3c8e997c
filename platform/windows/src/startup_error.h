#pragma once
// What the user is told when the program cannot start, in a message box (the
// window program has no console to write to).

#include <string>
#include <string_view>

namespace tarnwick::windows {

inline constexpr const wchar_t *kFolderNameError =
    L"Tarnwick cannot read its firmware files: the name of its folder has characters that "
    L"this Windows language setting cannot pass on, and the folder has no short name.\n\n"
    L"Move the Tarnwick folder to one with a plain name, such as C:\\Tarnwick, and start it "
    L"again. No device was touched.";

// The window could not be created; reason is the system's text for the error.
std::wstring WindowErrorText(std::string_view reason);

// A message box with the program's name as its caption and an error icon.
void ShowStartupError(const wchar_t *text);

}  // namespace tarnwick::windows
