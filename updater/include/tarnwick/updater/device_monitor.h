#pragma once
// The application-mode device monitor.

#include <chrono>
#include <optional>

#include "worker_context.h"

namespace tarnwick {

// One monitor pass: search every 100 ms until a device is open, read its
// device descriptor, publish the version and mark the device found. A
// descriptor that cannot be read is a failure, not a device found. Ends
// without reading anything once the stop sequence has begun or, with a
// limit, once the search has waited that long; false then.
bool RunDeviceMonitor(WorkerContext &context,
                      std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The vendor request that restarts the device into its bootloader.
void SendRestartRequest(AppModeDevice &device);
void ReleaseAppModeDevice(AppModeDevice &device);

}  // namespace tarnwick
