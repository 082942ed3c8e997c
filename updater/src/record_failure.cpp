#include "tarnwick/updater/record_failure.h"

#include <tarnwick/transport/detail_log.h>

#include "tarnwick/updater/failure_text.h"
#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

// A status line is one line: the open error ends in a line feed.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void Report(const std::string &line, const std::string &detail) {
  WriteDetail(detail.empty() ? line : line + ": " + detail);
}

void Publish(WorkerContext &context, const std::string &statusLine) {
  context.state.Failed(statusLine);
  context.ui.Invalidate();
}

}  // namespace

void RecordFailure(WorkerContext &context, const std::string &line, const std::string &detail) {
  const std::string shown = OneLine(line);
  Report(shown, detail);
  Publish(context, shown);
}

// The status line carries the reason in words and what to do next.
void RecordFailure(WorkerContext &context, const std::exception &error) {
  const auto *failed = dynamic_cast<const UpdateFailed *>(&error);
  Report(OneLine(error.what()), failed ? failed->detail() : std::string());
  const StateSnapshot now = context.state.Snapshot();
  Publish(context, FailureLineFor(error, now.rowsDone, now.rowsTotal));
}

}  // namespace tarnwick
