#pragma once

#include "worker_context.h"

namespace tarnwick {

// The prompt thread: one update question and, on OK, the restart request.
void RunUpdatePrompt(WorkerContext &context);

}  // namespace tarnwick
