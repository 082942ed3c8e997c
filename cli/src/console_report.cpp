/*
 * Wraps one console run so that a support report is attempted whether the run returns or throws a
 * std::exception. The path is tested first, then a journal is lent to the run through its options,
 * and Save writes out what the journal gathered. The run's exit code or exception reaches the
 * caller unchanged.
 */
#include <tarnwick/console/console_report.h>

#include <optional>
#include <ostream>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/support/output_file.h>
#include <tarnwick/support/support_report.h>
#include <tarnwick/version.h>

namespace tarnwick::console {
namespace {

void Save(const ReportRequest &request, const support::RunJournal &journal, std::ostream &out,
          std::ostream &err) {
  const std::string &path = request.path;
  const std::string problem =
      support::SaveReport(path, {"tarnwick-console", TARNWICK_VERSION, support::SystemDescription(),
                                 doctor::SystemFindingsJson(), journal.Copy(),
                                 support::HomeFolder(), request.programFolder});
  // An empty problem means the report was written. A failed save is only told on err, so it does
  // not replace the run's own exit code.
  if (problem.empty()) {
    out << "Support report saved in " << path << ".\n" << std::flush;
  } else {
    err << "The support report was not saved: " << problem << ".\n" << std::flush;
  }
}

}  // namespace

int RunWithReport(const ReportRequest &request, RunOptions &options,
                  const std::function<int()> &run, std::ostream &out, std::ostream &err) {
  // Found out before the run, not after it: nothing else is written there.
  if (const std::optional<std::string> refusal = support::OutputRefusal(request.path)) {
    err << "The support report cannot be saved: " << *refusal
        << ". Name a new file or a regular one.\n"
        << std::flush;
    return frontend::kExitUsage;
  }
  support::RunJournal journal;
  // The callable must read this same options object, as main's lambda does by reference; a copy
  // taken earlier would carry no journal.
  options.journal = &journal;
  int code = 0;
  {
    // Declared after journal, so it ends first; on a normal return it is gone before the report is
    // saved.
    const support::JournalDetails kept(journal, request.details);
    try {
      code = run();
    } catch (const std::exception &error) {
      // Why the run could not start is what the report is for.
      journal.AddDetail(error.what());
      Save(request, journal, out, err);
      throw;
    }
  }
  Save(request, journal, out, err);
  return code;
}

}  // namespace tarnwick::console
