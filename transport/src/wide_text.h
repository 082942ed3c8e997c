#pragma once

#include <string>

namespace tarnwick {

// hidapi's error texts are wide strings; the console streams take UTF-8.
std::string WideToUtf8(const wchar_t *text);

}  // namespace tarnwick
