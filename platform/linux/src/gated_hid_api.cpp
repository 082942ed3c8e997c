/*
 * Answers null without enumerating when the last search for the same IDs found nothing and the
 * gate's fingerprint is unchanged.
 */
#include "tarnwick/platform/gated_hid_api.h"

namespace tarnwick {

hid_device_info *GatedHidApi::Enumerate(unsigned short vendorId, unsigned short productId) const {
  // Vendor 0x1234 with product 0x0019 gives 0x12340019.
  const uint32_t key = static_cast<uint32_t>(vendorId) << 16 | productId;
  std::optional<std::string> fingerprint = gate_.Begin(key);
  if (!fingerprint) return nullptr;
  hid_device_info *devices = ForwardingHidApi::Enumerate(vendorId, productId);
  gate_.Searched(key, std::move(*fingerprint), devices == nullptr);
  return devices;
}

}  // namespace tarnwick
