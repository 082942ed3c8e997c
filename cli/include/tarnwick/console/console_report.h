#pragma once
// --save-report FILE: the run keeps its journal, and the report is saved when
// it ends, however it ends.

#include <functional>
#include <iosfwd>
#include <string>

#include <tarnwick/console/console_run.h>
#include <tarnwick/transport/detail_log.h>

namespace tarnwick::console {

// Runs run with options.journal set, each detail kept and passed on to details, then
// saves the report to path and says so on out (a failure to save on err); returns
// run's exit code, or throws what run threw.
struct ReportRequest {
  std::string path;
  std::string programFolder;
  DetailSink details;
};

int RunWithReport(const ReportRequest &request, RunOptions &options,
                  const std::function<int()> &run, std::ostream &out, std::ostream &err);

}  // namespace tarnwick::console
