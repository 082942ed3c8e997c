// fopen would read the path in the ANSI code page, where a name outside it
// cannot be given at all; the wide form takes every name.
#include "open_file.h"

#include <string>

#include <windows.h>

namespace tarnwick::bootloader {

FILE *OpenForReading(const char *path) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (size <= 0) return nullptr;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), size) != size) {
    return nullptr;
  }
  return _wfopen(wide.c_str(), L"rb");
}

}  // namespace tarnwick::bootloader
