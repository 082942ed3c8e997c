#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::flash {

// "0x" and at least `digits` lowercase hexadecimal digits.
std::string Hex(uint32_t value, int digits);
// "7c2e:001a"
std::string UsbId(uint16_t vendorId, uint16_t productId);
// The decimal digits of bcdDevice as the updater shows them: 0x0303 (771) is "7.7.1".
std::string VersionText(uint16_t version);

}  // namespace tarnwick::flash
