#pragma once

#include <string_view>
#include <vector>

namespace tarnwick::signing {

// The lines of a key or signature file, without their "\n" or "\r\n"; a last
// line break ends the last line, it does not start an empty one.
std::vector<std::string_view> FileLines(std::string_view text);

}  // namespace tarnwick::signing
