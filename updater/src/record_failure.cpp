#include "tarnwick/updater/record_failure.h"

#include <tarnwick/transport/detail_log.h>

#include "tarnwick/updater/failure_text.h"
#include "tarnwick/updater/update_error.h"

namespace tarnwick {
namespace {

// A status line is one line: the open error ends in a line feed.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// What the line leaves out: the library's account of a failed run, the
// system's reason for a file that cannot be read.
std::string DetailOf(const std::exception &error) {
  const auto *failed = dynamic_cast<const UpdateError *>(&error);
  if (failed == nullptr) return {};
  const bool unreadable = failed->failure().problem == CyBtldr_ImageUnreadable;
  return failed->site() == FailureSite::Run || unreadable ? failed->failure().text : std::string();
}

void Report(const std::string &line, const std::string &detail) {
  WriteDetail(detail.empty() ? line : line + ": " + detail);
}

void Publish(WorkerContext &context, const std::string &statusLine, FailureKind kind) {
  context.state.Failed(statusLine, kind);
  context.ui.Invalidate();
}

}  // namespace

void RecordFailure(WorkerContext &context, FailureKind kind, const std::string &line,
                   const std::string &detail) {
  const std::string shown = OneLine(line);
  Report(shown, detail);
  Publish(context, shown, kind);
}

// The status line carries the reason in words and what to do next; the
// detail, the library's own account.
void RecordFailure(WorkerContext &context, const std::exception &error) {
  Report(OneLine(error.what()), DetailOf(error));
  Publish(context, FailureLineFor(error), FailureKindOf(error));
}

}  // namespace tarnwick
