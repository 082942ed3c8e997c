/*
 * Picks the history file's path on Windows from LOCALAPPDATA through a lookup passed in, and gives
 * none when that is unset or not absolute.
 */
#include <cstdlib>
#include <string>

#include "tarnwick/history/history.h"

namespace tarnwick::history {

std::optional<std::filesystem::path> DefaultFile(const Environment &environment) {
  if (auto local = environment("LOCALAPPDATA"); local && local->is_absolute()) {
    return *local / "Tarnwick" / "history.sqlite";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DefaultFile() {
  // Widening char by char is enough here because the name asked for is plain ASCII.
  return DefaultFile([](std::string_view name) -> std::optional<std::filesystem::path> {
    // The wide form: a user name outside the ANSI code page survives.
    const wchar_t *value = _wgetenv(std::wstring(name.begin(), name.end()).c_str());
    if (value == nullptr || *value == L'\0') {
      return std::nullopt;
    }
    return std::filesystem::path(value);
  });
}

}  // namespace tarnwick::history
