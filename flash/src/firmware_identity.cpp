#include "firmware_identity.h"

#include <tarnwick/updater/firmware_store.h>

#include "text_format.h"

namespace tarnwick::flash {

std::string ApplicationModelName(uint16_t appProductId) {
  if (const OstrelModel *model = ModelOfApplication(appProductId)) return std::string(model->name);
  return "product ID " + Hex(appProductId, 4) + " (not a model this program knows)";
}

std::string FirmwareIdentityText(const std::optional<DeviceDescriptor> &descriptor) {
  if (!descriptor) return "unknown: the file holds no device descriptor";
  return ApplicationModelName(descriptor->productId) + ", firmware " +
         VersionText(descriptor->bcdDevice);
}

}  // namespace tarnwick::flash
