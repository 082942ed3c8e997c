#include "text_format.h"

#include <cstdio>

#include <tarnwick/device/firmware_version.h>

namespace tarnwick::flash {

std::string Hex(uint32_t value, int digits) {
  char text[16];
  // The digits are a minimum: 0x1a with 4 gives "0x001a", while 0x12345 keeps its five digits.
  std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
  return text;
}

std::string UsbId(uint16_t vendorId, uint16_t productId) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
  return text;
}

std::string VersionText(uint16_t version) { return FirmwareVersionText(version); }

}  // namespace tarnwick::flash
