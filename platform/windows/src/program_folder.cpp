#include "program_folder.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace tarnwick::windows {
namespace {

// Grows the buffer until the whole path fits: GetModuleFileNameW cuts long
// paths silently.
std::wstring ModulePath() {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      return std::wstring(buffer.data(), length);
    }
    if (buffer.size() >= 32768) {  // the longest path Windows has
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ShortPath(const std::wstring &path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring shortPath(size, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
  if (length == 0 || length >= size) {
    return {};
  }
  shortPath.resize(length);
  return shortPath;
}

}  // namespace

std::wstring_view FolderOf(std::wstring_view programPath) {
  const size_t last = programPath.find_last_of(L"\\/");
  return last == std::wstring_view::npos ? std::wstring_view{} : programPath.substr(0, last + 1);
}

std::optional<std::string> ToMultibyte(std::wstring_view folder) {
  const std::wstring terminated(folder);
  // Sized first, so no folder is ever cut to fit a fixed buffer.
  const size_t size = std::wcstombs(nullptr, terminated.c_str(), 0);
  if (size == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  std::string result(size, '\0');
  // Some C libraries only find an unconvertible character while converting.
  if (std::wcstombs(result.data(), terminated.c_str(), size) != size) {
    return std::nullopt;
  }
  return result;
}

std::string ProgramFolder() {
  const std::wstring folder(FolderOf(ModulePath()));
  if (auto converted = ToMultibyte(folder)) {
    return *converted;
  }
  // A folder with characters outside the locale still has an 8.3 name that
  // fopen can open; without one, the images are looked for in the current directory.
  return ToMultibyte(ShortPath(folder)).value_or(std::string{});
}

}  // namespace tarnwick::windows
