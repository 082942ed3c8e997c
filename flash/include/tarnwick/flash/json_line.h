#pragma once
// tarnwick-flash writes its JSON the way every program writes a support report's.

#include <tarnwick/support/json_line.h>

namespace tarnwick::flash {
using support::ErrorLine;
using support::EscapeInvalidUtf8;
using support::JsonLine;
using support::kJsonSchemaVersion;
}  // namespace tarnwick::flash
