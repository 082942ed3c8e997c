#pragma once
// How every worker ends an update as a failure: the reason as a detail
// (tarnwick/transport/detail_log.h) and on the status line in place of
// "Updating device...".

#include <exception>
#include <string>

#include "worker_context.h"

namespace tarnwick {

void RecordFailure(WorkerContext &context, const std::string &line, const std::string &detail = {});
// The exception's text is the line; an UpdateFailed adds the runner's result.
void RecordFailure(WorkerContext &context, const std::exception &error);

}  // namespace tarnwick
