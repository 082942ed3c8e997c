/*
 * Takes the application number from a firmware path by decoding the one hex digit between the last
 * underscore and a dot.
 */
#include "application_number.h"

#include <optional>

namespace tarnwick::bootloader {

namespace {

std::optional<uint8_t> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

uint8_t ApplicationNumberFromPath(std::string_view path) {
  const std::size_t underscore = path.rfind('_');
  // The npos test comes first, since npos + 2 would wrap to a small index and pass the size test.
  if (underscore == std::string_view::npos || underscore + 2 >= path.size() ||
      path[underscore + 2] != '.') {
    return kNoApplication;
  }
  // For "app_2.x" the digit is 2 and the result 1; "app_g.x" has no hex digit and gives
  // kNoApplication.
  const std::optional<uint8_t> digit = HexDigitValue(path[underscore + 1]);
  // Digit 0 wraps to 255, the same as no number.
  return digit ? static_cast<uint8_t>(*digit - 1) : kNoApplication;
}

}  // namespace tarnwick::bootloader
