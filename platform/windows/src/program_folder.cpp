/*
 * Finds the program's own folder and turns it into a narrow string in the process's ANSI code
 * page. ProgramFolder takes the module path, cuts off the file name and hands the rest to
 * NarrowPath, which tries the long name first and the short name second. An empty optional means
 * there was no module path or no form that converts, while an empty string means a path without a
 * separator.
 */
#include "tarnwick/windows/program_folder.h"

#include <windows.h>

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
    // A cut path returns the buffer size itself, so only a smaller length proves that the path and
    // its terminator fitted.
    if (length < buffer.size()) {
      return std::wstring(buffer.data(), length);
    }
    // Sizes double from 1024 to 32768, which is the sixth and last try.
    if (buffer.size() >= 32768) {  // the longest path Windows has
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::wstring_view FolderOf(std::wstring_view programPath) {
  const size_t last = programPath.find_last_of(L"\\/");
  // For C:\Apps\t.exe the last separator is at index 7, so 8 characters are kept: C:\Apps\.
  return last == std::wstring_view::npos ? std::wstring_view{} : programPath.substr(0, last + 1);
}

// Exact or nothing: WC_NO_BEST_FIT_CHARS rules out look-alike characters, which would name another
// folder without setting usedDefault.
std::optional<std::string> ToAnsi(std::wstring_view path, unsigned codePage) {
  // WideCharToMultiByte fails on a length of 0, which would turn an empty folder into an error.
  if (path.empty()) {
    return std::string();
  }
  const int length = static_cast<int>(path.size());
  BOOL usedDefault = FALSE;
  // Sized first, so no folder is ever cut to fit a fixed buffer.
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, path.data(), length, nullptr,
                                       0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) {
    return std::nullopt;
  }
  std::string narrow(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, path.data(), length, narrow.data(), size,
                          nullptr, &usedDefault) != size ||
      usedDefault) {
    return std::nullopt;
  }
  return narrow;
}

std::optional<std::string> NarrowPath(std::wstring_view path, unsigned codePage,
                                      const std::function<std::wstring()> &shortName) {
  if (auto narrow = ToAnsi(path, codePage)) {
    return narrow;
  }
  const std::wstring shortPath = shortName();
  if (shortPath.empty()) {
    return std::nullopt;
  }
  return ToAnsi(shortPath, codePage);
}

std::wstring ShortPathOf(const std::wstring &path) {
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

std::optional<std::string> ProgramFolder() {
  const std::wstring module = ModulePath();
  if (module.empty()) {
    return std::nullopt;
  }
  const std::wstring folder(FolderOf(module));
  return NarrowPath(folder, CP_ACP, [&] { return ShortPathOf(folder); });
}

}  // namespace tarnwick::windows
