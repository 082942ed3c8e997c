#pragma once
// The demo firmware of one model: the simulated demo chip's header and flash,
// the model's application product ID, the newest version.

#include <optional>
#include <string_view>

#include "tarnwick/tools/cyacd_writer.h"

namespace tarnwick::tools {

// Empty for a name that is not one of Ostrel's models.
std::optional<CyacdOptions> DemoImageOptions(std::string_view model);

}  // namespace tarnwick::tools
