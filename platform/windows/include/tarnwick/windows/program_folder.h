#pragma once
// The folder of the program file, where the .cyacd images lie, in the narrow
// form the library opens files with (fopen: the ANSI code page).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::windows {

// The part of a program path up to and including its last '\' or '/'; empty
// without one (the images are then looked for in the current directory).
std::wstring_view FolderOf(std::wstring_view programPath);

// A wide path in the given code page; none when a character has no exact form
// there (no best-fit look-alike: "ā" does not become "a", which names another file).
std::optional<std::string> ToAnsi(std::wstring_view path, unsigned codePage);

// The path in the code page, or else its short (8.3) name in it; none when
// neither converts (shortName returns empty when the path has no short name).
std::optional<std::string> NarrowPath(std::wstring_view path, unsigned codePage,
                                      const std::function<std::wstring()> &shortName);

// GetShortPathNameW of an existing path; empty without one.
std::wstring ShortPathOf(const std::wstring &path);

// The folder of this program, with its trailing separator, in the ANSI code
// page; none when its name cannot be given to fopen at all.
std::optional<std::string> ProgramFolder();

}  // namespace tarnwick::windows
