#pragma once
// The update job: flash the model's firmware image, checked whole before.

#include <cstdint>

#include "bootloader_device.h"
#include "run_failure.h"
#include "worker_context.h"

namespace tarnwick {

// The failure (kind None on success): FirmwareFile for a file that cannot be
// read or fails its check (before any packet), else the library's run's.
// Counts the rows written into context.state; an abort of context.bootload
// ends the run before its next row.
RunFailure RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId);

}  // namespace tarnwick
