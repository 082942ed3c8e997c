/*
 * Turns Win32 error codes into an HRESULT or a readable text. FailedCallError comes first where a
 * call is known to have failed: it replaces a last error of 0, which HResultFromWin32 would pass
 * on as success.
 */
#include "tarnwick/windows/windows_error.h"

namespace tarnwick::windows {

int32_t HResultFromWin32(DWORD code) {
  const auto value = static_cast<int32_t>(code);
  // Zero and values with the top bit set, already negative as HRESULTs, pass unchanged; 5 becomes
  // 0x80070005.
  if (value <= 0) {
    return value;
  }
  return static_cast<int32_t>((code & 0xFFFFu) | 0x80070000u);
}

DWORD FailedCallError(DWORD lastError) {
  return lastError != ERROR_SUCCESS ? lastError : ERROR_GEN_FAILURE;
}

std::string WindowsErrorText(DWORD code) {
  wchar_t *text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    result.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
  }
  if (text != nullptr) {
    LocalFree(text);
  }
  // System messages end in a line break, which would split the caller's line.
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  if (result.empty()) {
    result = "Windows error " + std::to_string(code);
  }
  return result;
}

}  // namespace tarnwick::windows
