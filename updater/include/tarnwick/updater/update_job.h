#pragma once
// The update job: flash the model's firmware image, checked whole before.

#include <cstdint>

#include "bootloader_device.h"
#include "worker_context.h"

namespace tarnwick {

// Throws UpdateError: FailureSite::FirmwareFile for a file that cannot be
// read or fails its check (before any packet), FailureSite::Run when the
// library's run fails. Counts the rows written into context.state; an abort
// of context.bootload ends the run before its next row.
void RunUpdateJob(WorkerContext &context, const BootloaderDevice &device, uint16_t productId);

}  // namespace tarnwick
