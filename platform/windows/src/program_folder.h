#pragma once
// The folder of the program file, where the .cyacd images lie.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::windows {

// The part of a program path up to and including its last '\' or '/'; empty
// without one (the images are then looked for in the current directory).
std::wstring_view FolderOf(std::wstring_view programPath);

// A wide folder as a multibyte string of the default locale (wcstombs); none
// when a character has no multibyte form there.
std::optional<std::string> ToMultibyte(std::wstring_view folder);

// The folder of this program, with its trailing separator.
std::string ProgramFolder();

}  // namespace tarnwick::windows
