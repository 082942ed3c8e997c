/*
 * Answers questions about USB identities and firmware versions by searching fixed tables; a
 * product ID without a firmware file gives an empty name, which BuildFirmwarePath turns into an
 * exception.
 */
#include "tarnwick/updater/identities.h"

#include <algorithm>

namespace tarnwick {

bool IsCurrentFirmwareVersion(uint16_t version) {
  return std::find(kCurrentFirmwareVersions.begin(), kCurrentFirmwareVersions.end(), version) !=
         kCurrentFirmwareVersions.end();
}

bool IsAppModeIdentity(uint16_t vendorId, uint16_t productId) {
  return vendorId == kOstrelVendorId &&
         std::find(kAppModeProductIds.begin(), kAppModeProductIds.end(), productId) !=
             kAppModeProductIds.end();
}

std::string_view FirmwareFileFor(uint16_t productId) {
  for (const auto &identity : kBootloaderIdentities) {
    if (identity.productId == productId) return identity.firmwareFile;
  }
  return {};
}

}  // namespace tarnwick
