#pragma once
// The application-mode device monitor.

#include "worker_context.h"

namespace tarnwick {

// One monitor pass: search every 100 ms until a device is open, read its
// device descriptor, publish the version and mark the device found. Ends
// without reading anything once the stop sequence has begun.
void RunDeviceMonitor(WorkerContext &context);

// The vendor request that restarts the device into its bootloader.
void SendRestartRequest(AppModeDevice &device);
void ReleaseAppModeDevice(AppModeDevice &device);

}  // namespace tarnwick
