#pragma once
// Between the core's UTF-8 texts and the wide strings of Win32.

#include <string>
#include <string_view>

namespace tarnwick::windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace tarnwick::windows
