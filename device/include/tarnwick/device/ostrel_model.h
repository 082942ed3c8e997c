#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick {

struct OstrelModel {
  std::string_view name;
  uint16_t appProductId;          // application mode
  uint16_t bootloaderProductId;   // HID bootloader
  std::string_view firmwareFile;  // the image the updaters take from their own folder
};

}  // namespace tarnwick
