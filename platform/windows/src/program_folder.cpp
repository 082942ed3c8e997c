#include "tarnwick/windows/program_folder.h"

#include <windows.h>

#include <vector>

#include "tarnwick/windows/wide_text.h"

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

std::optional<std::string> ProgramFolder() {
  const std::wstring module = ModulePath();
  if (module.empty()) {
    return std::nullopt;
  }
  return Narrow(FolderOf(module));
}

}  // namespace tarnwick::windows
