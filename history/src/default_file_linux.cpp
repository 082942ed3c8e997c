/*
 * Picks the history file's path on Linux from environment variables: XDG_STATE_HOME first, then
 * HOME, else none. The lookup is passed in, so the choice can be run without the real environment.
 */
#include <cstdlib>

#include "tarnwick/history/history.h"

namespace tarnwick::history {

// XDG: a relative XDG_STATE_HOME is ignored, as an unset one is.
std::optional<std::filesystem::path> DefaultFile(const Environment &environment) {
  if (auto state = environment("XDG_STATE_HOME"); state && state->is_absolute()) {
    return *state / "tarnwick" / "history.sqlite";
  }
  if (auto home = environment("HOME"); home && home->is_absolute()) {
    return *home / ".local" / "state" / "tarnwick" / "history.sqlite";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DefaultFile() {
  return DefaultFile([](std::string_view name) -> std::optional<std::filesystem::path> {
    const char *value = std::getenv(std::string(name).c_str());
    // A variable set to nothing counts as unset.
    if (value == nullptr || *value == '\0') {
      return std::nullopt;
    }
    return std::filesystem::path(value);
  });
}

}  // namespace tarnwick::history
