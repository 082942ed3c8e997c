#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tarnwick {

// bcdDevice read as three decimal digits, so the current versions 771, 201 and
// 274 read 7.7.1, 2.0.1 and 2.7.4 (and 1234 reads 12.3.4).
constexpr std::array<int, 3> FirmwareVersionParts(uint16_t bcdDevice) {
  return {bcdDevice / 100, (bcdDevice / 10) % 10, bcdDevice % 10};
}

// "7.7.0" for 770.
inline std::string FirmwareVersionText(uint16_t bcdDevice) {
  const std::array<int, 3> parts = FirmwareVersionParts(bcdDevice);
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

}  // namespace tarnwick
