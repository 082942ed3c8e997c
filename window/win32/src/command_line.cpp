/*
 * Looks for one exact, case-sensitive argument in a command line.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace tarnwick::windows {

bool HasOption(const wchar_t *commandLine, std::wstring_view option) {
  int count = 0;
  wchar_t **arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return false;
  bool found = false;
  for (int i = 1; i < count && !found; ++i) found = option == arguments[i];
  // The array and its strings are one block, freed by one call.
  LocalFree(arguments);
  return found;
}

}  // namespace tarnwick::windows
