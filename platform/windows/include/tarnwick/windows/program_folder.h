#pragma once
// The folder of the program file, where the .cyacd images lie, in UTF-8: the
// library's path encoding on Windows, which takes every name.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::windows {

// The part of a program path up to and including its last '\' or '/'; empty
// without one (the images are then looked for in the current directory).
std::wstring_view FolderOf(std::wstring_view programPath);

// The folder of this program, with its trailing separator, in UTF-8; none
// when Windows does not give the program's own path.
std::optional<std::string> ProgramFolder();

}  // namespace tarnwick::windows
