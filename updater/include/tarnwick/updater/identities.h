#pragma once
// The supported devices as the updater looks for them, from Ostrel's model table.

#include <array>
#include <cstdint>
#include <string_view>

#include <tarnwick/device/ostrel_usb.h>

namespace tarnwick {

// Application mode: the three models are not told apart; of several attached
// devices, the first in the platform's enumeration order is taken.
inline constexpr auto kAppModeProductIds = [] {
  std::array<uint16_t, kOstrelModels.size()> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kOstrelModels[i].appProductId;
  return ids;
}();

// One of the application-mode product IDs above, under Ostrel's vendor ID.
bool IsAppModeIdentity(uint16_t vendorId, uint16_t productId);

struct BootloaderIdentity {
  uint16_t productId;
  std::string_view firmwareFile;
};

// Bootloader mode, in poll order. The product ID alone selects the image file.
inline constexpr auto kBootloaderIdentities = [] {
  std::array<BootloaderIdentity, kOstrelModels.size()> identities{};
  for (size_t i = 0; i < identities.size(); ++i) {
    identities[i] = {kOstrelModels[i].bootloaderProductId, kOstrelModels[i].firmwareFile};
  }
  return identities;
}();

bool IsCurrentFirmwareVersion(uint16_t version);

// The firmware file name for a bootloader product ID; empty for one outside the table.
std::string_view FirmwareFileFor(uint16_t productId);

}  // namespace tarnwick
