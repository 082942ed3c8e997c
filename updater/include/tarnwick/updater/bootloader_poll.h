#pragma once

#include "worker_context.h"

namespace tarnwick {

// The poll thread: look for each bootloader product ID every 100 ms until a
// pass has handled a device or pollStop is set; then one monitor pass.
void RunBootloaderPoll(WorkerContext &context);

}  // namespace tarnwick
