#pragma once
// Screenshots that the window tests leave for people to look at.

#include <windows.h>

#include <string>

namespace tarnwick::windows {

// The window as it is on screen, frame included, as <name>.bmp in the folder
// TARNWICK_SCREENSHOTS names; nothing when it names none. False when a file
// was asked for and could not be written.
bool SaveWindowShot(HWND window, const std::string &name);

}  // namespace tarnwick::windows
