#include "tarnwick/updater/record_failure.h"

#include <iostream>

#include "tarnwick/updater/update_job.h"

namespace tarnwick {
namespace {

// A status line is one line: the open error ends in a line feed.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

void RecordFailure(WorkerContext &context, const std::string &line, const std::string &detail) {
  const std::string shown = OneLine(line);
  if (detail.empty()) {
    std::cerr << shown << std::endl;
  } else {
    std::cerr << shown << ": " << detail << std::endl;
  }
  context.state.SetFailure(shown);
  context.state.updateStarted = true;
  context.ui.Invalidate();
}

void RecordFailure(WorkerContext &context, const std::exception &error) {
  const auto *failed = dynamic_cast<const UpdateFailed *>(&error);
  RecordFailure(context, error.what(), failed ? failed->detail() : std::string());
}

}  // namespace tarnwick
