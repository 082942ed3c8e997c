#pragma once
// How every worker ends an update as a failure: its account as a detail
// (tarnwick/transport/detail_log.h), and the value in the shared state, from
// which the paint words the status line in place of "Updating device...".

#include "run_failure.h"
#include "worker_context.h"

namespace tarnwick {

void RecordFailure(WorkerContext &context, RunFailure failure);

// What the status line leaves out: the library's account of a failed run, the
// system's reason for a file that cannot be read.
std::string FailureDetail(const RunFailure &failure, const CommandLine &command);

}  // namespace tarnwick
