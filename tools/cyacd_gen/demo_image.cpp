/*
 * Looks a model name up in kOstrelModels and builds image options from the demo constants all
 * models share, plus that model's product ID and a seed from its table position.
 */
#include "demo_image.h"

#include <tarnwick/sim/demo_identity.h>

namespace tarnwick::tools {

std::optional<CyacdOptions> DemoImageOptions(std::string_view model) {
  for (size_t i = 0; i < kOstrelModels.size(); ++i) {
    if (kOstrelModels[i].name != model) continue;
    CyacdOptions options;
    options.siliconId = sim::demo::kSiliconId;
    options.siliconRev = sim::demo::kSiliconRevision;
    options.checksum = sim::demo::kChecksumType == 1 ? HeaderChecksum::Crc16 : HeaderChecksum::Sum;
    // Both row bounds are inclusive, hence the + 1: rows 10 to 19 would count as 10.
    options.arrays = {FlashArray{sim::demo::kArrayId, sim::demo::kFirstRow,
                                 uint32_t{sim::demo::kLastRow} - sim::demo::kFirstRow + 1}};
    options.rowSize = sim::demo::kRowSize;
    // A seed per model, so the three images differ.
    options.seed = i + 1;
    options.appVersion = sim::demo::kNewVersion;
    options.appProductId = kOstrelModels[i].appProductId;
    return options;
  }
  return std::nullopt;
}

}  // namespace tarnwick::tools
