/*
 * Writes a failure to the detail log, then passes it to the shared state and has the window drawn
 * again. Steps without a wording of their own here take the text of DescribeFailure.
 */
#include "tarnwick/updater/record_failure.h"

#include <utility>

#include <tarnwick/transport/detail_log.h>

#include "tarnwick/updater/texts.h"

namespace tarnwick {

std::string FailureDetail(const RunFailure &failure, const CommandLine &command) {
  const cybtldr::Failure &run = failure.run;
  switch (failure.step) {
    case FailureStep::File:
      if (run.problem == CyBtldr_ImageUnreadable) {
        return "Could not open file: " + failure.subject +
               (run.text.empty() ? "" : ": " + run.text);
      }
      return run.InFile(failure.subject);
    case FailureStep::Open:
      return "Error opening HID device " + failure.subject;
    case FailureStep::Run:
      return run.text.empty() ? std::string(texts::kUpdateFailed)
                              : std::string(texts::kUpdateFailed) + ": " + run.text;
    default:
      break;
  }
  return DescribeFailure(failure, command).text;
}

void RecordFailure(WorkerContext &context, RunFailure failure) {
  // The log line comes first because the failure is moved away next; the state is set before
  // Invalidate so that the redraw can find it.
  WriteDetail(FailureDetail(failure, context.command));
  context.state.Failed(std::move(failure));
  context.ui.Invalidate();
}

}  // namespace tarnwick
