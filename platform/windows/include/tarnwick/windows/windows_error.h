#pragma once
// Windows error codes as this program reports them.

#include <windows.h>

#include <cstdint>
#include <string>

namespace tarnwick::windows {

// HRESULT_FROM_WIN32: a positive code becomes 0x80070000 | its low 16 bits;
// 0 and below pass unchanged.
int32_t HResultFromWin32(DWORD code);

// The last error of a call that failed. A failure that left it at 0 would
// read as success, so it becomes ERROR_GEN_FAILURE.
DWORD FailedCallError(DWORD lastError);

// The system's one-line text for an error code, without the trailing line end;
// "Windows error <code>" when the system has none.
std::string WindowsErrorText(DWORD code);

}  // namespace tarnwick::windows
