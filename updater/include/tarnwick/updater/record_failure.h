#pragma once
// How every worker ends an update as a failure: the reason as a detail
// (tarnwick/transport/detail_log.h) and on the status line in place of
// "Updating device...".

#include <exception>
#include <string>

#include "failure_kind.h"
#include "worker_context.h"

namespace tarnwick {

void RecordFailure(WorkerContext &context, FailureKind kind, const std::string &line,
                   const std::string &detail = {});
// The line is chosen from the error (failure_text.h); an UpdateError adds the library's account.
void RecordFailure(WorkerContext &context, const std::exception &error);

}  // namespace tarnwick
