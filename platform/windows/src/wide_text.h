#pragma once
// The core's UTF-8 texts as the wide strings that Win32 draws.

#include <string>
#include <string_view>

namespace tarnwick::windows {

std::wstring Widen(std::string_view utf8);

}  // namespace tarnwick::windows
