#include <tarnwick/console/console_run.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <istream>
#include <sstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <tarnwick/frontend/exchange_log.h>
#include <tarnwick/frontend/progress_bar.h>
#include <tarnwick/support/recording_hid_api.h>
#include <tarnwick/updater/texts.h>

#include "console_interface.h"
#include "device_wait_limit.h"

namespace tarnwick::console {
namespace {

// y, yes or ok in any case, as the question names OK.
bool IsYes(const std::string &answer) {
  const size_t first = answer.find_first_not_of(" \t\r");
  if (first == std::string::npos) return false;
  std::string word = answer.substr(first, answer.find_last_not_of(" \t\r") + 1 - first);
  for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "y" || word == "yes" || word == "ok";
}

// No input, end of input, a cancelled read or anything but yes is Cancel, the
// question's default.
bool ReadAnswer(AnswerInput &in, std::ostream &out, bool echo) {
  const std::optional<std::string> answer = in.ReadLine();
  if (!answer) {
    out << '\n';
    return false;
  }
  if (echo) out << *answer << '\n';
  return IsYes(*answer);
}

// On a terminal the bar is redrawn in place; into a pipe or a file, a line
// at each tenth of the rows, so a log shows how far the flash got.
class ProgressPrinter {
 public:
  ProgressPrinter(std::ostream &out, bool terminal) : out_(out), terminal_(terminal) {}

  void Show(ProgressView progress) {
    if (terminal_) {
      if (!last_.empty() && progress.rowsDone == shownRows_) return;
    } else {
      if (progress.rowsTotal <= 0 || progress.rowsDone <= 0) return;
      const int64_t tenth = int64_t{progress.rowsDone} * 10 / progress.rowsTotal;
      // Each tenth gets its line, at the row that reached it, even when the
      // paints went past it: a log reads the same however the threads ran.
      for (int64_t k = tenthShown_ + 1; k <= tenth; ++k) {
        const int64_t rows = (k * progress.rowsTotal + 9) / 10;
        Draw({static_cast<int32_t>(rows), progress.rowsTotal});
      }
      tenthShown_ = std::max(tenthShown_, static_cast<int>(tenth));
      return;
    }
    Draw(progress);
  }
  // The state the flash reached is drawn last, even when the paints missed it.
  void Finish(ProgressView reached) {
    if (reached.rowsTotal > 0 && reached.rowsDone > 0 && reached.rowsDone != shown_.rowsDone) {
      // Into a file, the tenths that no paint saw come first, as Show draws them.
      if (!terminal_) Show(reached);
      if (reached.rowsDone != shown_.rowsDone) Draw(reached);
    }
    EndLine();
    tenthShown_ = 0;
  }
  // A line of text follows: the bar keeps its line.
  void EndLine() {
    if (!last_.empty()) out_ << '\n' << std::flush;
    last_.clear();
    shownRows_ = 0;
  }

 private:
  void Draw(ProgressView progress) {
    shown_ = progress;
    if (!terminal_) {
      out_ << frontend::RowCount(progress.rowsDone, progress.rowsTotal) << '\n' << std::flush;
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (last_.empty() && shownRows_ == 0) started_ = now;
    shownRows_ = progress.rowsDone;
    const std::string line =
        frontend::ProgressLine(progress.rowsDone, progress.rowsTotal,
                               std::chrono::duration<double>(now - started_).count());
    // Padded, so a shorter line leaves nothing of the one before it.
    out_ << '\r' << line
         << std::string(line.size() < last_.size() ? last_.size() - line.size() : 0, ' ')
         << std::flush;
    last_ = line;
  }

  std::ostream &out_;
  bool terminal_;
  std::string last_;  // the bar on the terminal's current line
  int32_t shownRows_ = 0;
  std::chrono::steady_clock::time_point started_;  // of the flash, for its rate
  ProgressView shown_;
  int tenthShown_ = 0;  // into a file: the tenths of the rows that have their line
};

}  // namespace

int ExitCodeFor(Outcome outcome, const RunFailure &failure) {
  switch (outcome) {
    case Outcome::UpToDate:
    case Outcome::Updated:
      return frontend::kExitSuccess;
    case Outcome::Declined:
      return frontend::kExitDeclined;
    case Outcome::StillOutdated:
      return frontend::kExitNotCurrent;
    case Outcome::Failed:
    case Outcome::Running:
      break;
  }
  return frontend::ExitCodeFor(failure);
}

namespace {

// The listener has already aborted the flash; the stop sequence waits for its end.
int EndInterrupted(Controller &controller, ProgressPrinter &progress, const RunOptions &options,
                   std::ostream &out, std::ostream &err) {
  progress.Finish(controller.progress());
  out.flush();
  controller.StopWorkers();
  const Outcome outcome = controller.outcome();
  const bool finished = outcome == Outcome::Updated || outcome == Outcome::UpToDate;
  const ProgressView reached = controller.progress();
  RunFailure failure = FailureAt(FailureKind::Interrupted, FailureStep::Run);
  failure.signal = options.interruption->signalNumber();
  failure.rows = static_cast<uint32_t>(reached.rowsTotal);
  failure.run.rowsDone = static_cast<uint32_t>(reached.rowsDone);
  // The flash ends before its next row, so the rows counted are those written.
  failure.written = reached.rowsDone > 0;
  if (failure.written) {
    failure.device = DeviceAfter::Bootloader;
  } else if (!controller.deviceTouched() || finished) {
    failure.device = DeviceAfter::Untouched;
  }
  err << (finished ? kInterrupted : DescribeFailure(failure, controller.command()).text) << '\n'
      << std::flush;
  return frontend::ExitCodeFor(failure);
}

// For as long as the run lasts, an interruption aborts the flash on the spot (not
// when the main thread gets to it, by which time rows may have gone out), ends
// a wait for the answer to the question, and wakes the main thread.
class InterruptionListener {
 public:
  InterruptionListener(frontend::Interruption *interruption, Controller &controller,
                       ConsoleInterface &ui, AnswerInput &answers)
      : interruption_(interruption) {
    if (!interruption_) return;
    interruption_->SetListener([&controller, &ui, &answers] {
      controller.AbortUpdate();
      ui.Interrupt();
      answers.Cancel();
    });
  }
  ~InterruptionListener() {
    if (interruption_) interruption_->SetListener({});
  }
  InterruptionListener(const InterruptionListener &) = delete;
  InterruptionListener &operator=(const InterruptionListener &) = delete;

 private:
  frontend::Interruption *interruption_;
};

// A failure goes to err, once; every other line to out. A declined update has its own note.
void PrintLine(const PaintView &view, bool quiet, std::ostream &out, std::ostream &err) {
  if (view.kind == ViewKind::Postponed) return;
  if (quiet && view.kind != ViewKind::Failed) return;
  std::ostream &stream = view.kind == ViewKind::Failed ? err : out;
  out.flush();
  stream << view.line;
  // The console's own words after the status line, which stays as the window shows it.
  if (view.line == texts::kNoDevice) stream << ' ' << kStopHint;
  stream << '\n' << std::flush;
}

}  // namespace

int RunConsole(Platform platform, const RunOptions &options, std::istream &in, std::ostream &out) {
  StreamAnswerInput answers(in);
  return RunConsole(std::move(platform), options, answers, out);
}

namespace {

bool Interrupted(const RunOptions &options) {
  return options.interruption != nullptr && options.interruption->signalNumber() != 0;
}

void Journal(const RunOptions &options, const std::string &line) {
  if (options.journal != nullptr) options.journal->AddStatusLine(line);
}

int RunUpdate(Platform platform, const RunOptions &options, AnswerInput &in, std::ostream &out) {
  platform.command.program = Program::Console;
  ConsoleInterface ui;
  std::optional<DeviceWaitLimit> limited;
  if (options.deviceWaitLimit) {
    limited.emplace(platform.sleeper, *options.deviceWaitLimit, [&ui] { ui.WaitLimitPassed(); });
  }
  Controller controller({platform.appDevice, platform.hid, limited ? *limited : platform.sleeper,
                         std::move(platform.programFolder), std::move(platform.openFirmware),
                         std::move(platform.command)},
                        ui);
  const InterruptionListener listener(options.interruption, controller, ui, in);
  std::ostream &err = options.err != nullptr ? *options.err : out;
  std::ostringstream nowhere;  // where -q sends the progress, and a question --yes answers
  ProgressPrinter progress(options.quiet ? nowhere : out, options.progressBar);
  std::string shown;
  controller.Start();
  Outcome outcome = Outcome::Running;
  while (outcome == Outcome::Running) {
    const Event event = ui.WaitForEvent();
    if (event == Event::Interrupt) return EndInterrupted(controller, progress, options, out, err);
    if (event == Event::WaitLimit) {
      // Only while no device has been found; a run under way goes on.
      const PaintView view = controller.Paint();
      if (view.kind != ViewKind::Searching) continue;
      progress.EndLine();
      if (view.line != shown && !view.line.empty()) {
        PrintLine(view, options.quiet, out, err);
        Journal(options, view.line);
      }
      controller.StopWorkers();
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(*options.deviceWaitLimit).count();
      err << "No device came within " << seconds << " s. Plug one in and run tarnwick-console "
          << "again." << '\n'
          << std::flush;
      return frontend::kExitNoDevice;
    }
    if (event == Event::Question) {
      progress.Finish(controller.progress());
      // Answered by --yes, the question is one of the lines -q leaves out.
      std::ostream &asked = options.quiet && options.assumeYes ? nowhere : out;
      asked << ui.offer().Line() << '\n' << texts::kUpdateQuestion << " [y/N] " << std::flush;
      const bool ok = options.assumeYes || ReadAnswer(in, out, options.echoAnswer);
      if (options.assumeYes) asked << "y\n";
      if (!ok) out << kDeclinedNote << '\n' << std::flush;
      ui.Answer(ok);
      continue;
    }
    controller.StartDueWorkers();
    const PaintView view = controller.Paint();
    // The signal is set before its abort takes hold, so a failure the abort caused
    // can be painted here before the interruption's own event is seen.
    if (Interrupted(options)) return EndInterrupted(controller, progress, options, out, err);
    // The rows reached are drawn once the run has left the flash, before the line that says how.
    const bool flashing = view.kind == ViewKind::Updating;
    if (!flashing) progress.Finish(controller.progress());
    if (view.line != shown && !view.line.empty() && view.kind != ViewKind::Postponed) {
      progress.EndLine();
      PrintLine(view, options.quiet, out, err);
      Journal(options, view.line);
    }
    shown = view.line;
    if (view.ShowsProgress()) progress.Show(view.progress);
    outcome = controller.outcome();
  }
  if (Interrupted(options)) return EndInterrupted(controller, progress, options, out, err);
  progress.Finish(controller.progress());
  controller.StopWorkers();
  // The last line the run reached, in case the outcome came before its paint.
  const PaintView last = controller.Paint();
  if (last.line != shown && !last.line.empty() && last.kind != ViewKind::Postponed) {
    PrintLine(last, options.quiet, out, err);
    Journal(options, last.line);
  }
  // The window leaves "Updating device..." standing; a terminal run that ends here says why.
  if (outcome == Outcome::StillOutdated) err << kStillOutdatedNote << '\n' << std::flush;
  return ExitCodeFor(outcome, controller.failure());
}

}  // namespace

int RunConsole(Platform platform, const RunOptions &options, AnswerInput &in, std::ostream &out) {
  if (options.verbose) {
    const frontend::ExchangeLogHidApi logged(platform.hid,
                                             options.err != nullptr ? *options.err : out);
    RunOptions rest = options;
    rest.verbose = false;
    return RunConsole({platform.appDevice, logged, platform.sleeper, platform.programFolder,
                       platform.openFirmware, platform.command},
                      rest, in, out);
  }
  if (options.journal == nullptr) return RunUpdate(std::move(platform), options, in, out);
  const support::RecordingHidApi kept(platform.hid, *options.journal);
  const int code = RunUpdate({platform.appDevice, kept, platform.sleeper, platform.programFolder,
                              platform.openFirmware, platform.command},
                             options, in, out);
  // So that the report's replay ends as this run did: the device never came back.
  if (code == frontend::kExitStaysInBootloader) kept.MarkWait(std::nullopt, false);
  return code;
}

}  // namespace tarnwick::console
