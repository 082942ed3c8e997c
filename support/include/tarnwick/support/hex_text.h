#pragma once
// Bytes as text, two lower-case hexadecimal digits a byte, and back: how the
// simulated device's file and the traffic recordings keep bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::support {

std::string HexText(std::span<const uint8_t> bytes);

// Throws std::invalid_argument for an odd number of digits or a character that
// is not a hexadecimal digit.
std::vector<uint8_t> ParseHexText(std::string_view text);

}  // namespace tarnwick::support
