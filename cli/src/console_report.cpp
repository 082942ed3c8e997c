#include <tarnwick/console/console_report.h>

#include <ostream>

#include <tarnwick/doctor/doctor_output.h>
#include <tarnwick/support/support_report.h>
#include <tarnwick/version.h>

namespace tarnwick::console {
namespace {

void Save(const std::string &path, const support::RunJournal &journal, std::ostream &out,
          std::ostream &err) {
  const std::string problem =
      support::SaveReport(path, {"tarnwick-console", TARNWICK_VERSION, support::SystemDescription(),
                                 doctor::SystemFindingsJson(), journal.Copy()});
  if (problem.empty()) {
    out << "Support report saved in " << path << ".\n" << std::flush;
  } else {
    err << "The support report was not saved: " << problem << ".\n" << std::flush;
  }
}

}  // namespace

int RunWithReport(const std::string &path, RunOptions &options, const DetailSink &details,
                  const std::function<int()> &run, std::ostream &out, std::ostream &err) {
  support::RunJournal journal;
  options.journal = &journal;
  int code = 0;
  {
    const support::JournalDetails kept(journal, details);
    try {
      code = run();
    } catch (const std::exception &error) {
      // Why the run could not start is what the report is for.
      journal.AddDetail(error.what());
      Save(path, journal, out, err);
      throw;
    }
  }
  Save(path, journal, out, err);
  return code;
}

}  // namespace tarnwick::console
