#pragma once
// --record and --replay read and write the recordings that support reports hold too.

#include <tarnwick/support/traffic_log.h>

namespace tarnwick::flash {
using support::ParseTrafficLog;
using support::ReadTrafficLog;
using support::TrafficLine;
using support::TrafficRecord;
}  // namespace tarnwick::flash
