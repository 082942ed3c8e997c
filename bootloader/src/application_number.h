#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick::bootloader {

inline constexpr uint8_t kNoApplication = 255;

// The application a firmware file is for, from its path: a name ending in
// "_<hex digit>.<ext>" names application digit - 1; anything else none (255).
// The last underscore of the whole path counts, folder names included.
uint8_t ApplicationNumberFromPath(std::string_view path);

}  // namespace tarnwick::bootloader
