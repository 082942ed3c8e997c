#pragma once
// The program's command-line options.

#include <string_view>

namespace tarnwick::windows {

// Whether a whole argument after the program's own name is the option; the
// command line is split as GetCommandLineW's is (quotes, backslashes).
bool HasOption(const wchar_t *commandLine, std::wstring_view option);

}  // namespace tarnwick::windows
