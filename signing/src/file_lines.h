#pragma once

#include <string_view>
#include <vector>

namespace tarnwick::signing {

// The lines of a key or signature file, without their "\n" or "\r\n" and
// without the empty lines at its end.
std::vector<std::string_view> FileLines(std::string_view text);

}  // namespace tarnwick::signing
