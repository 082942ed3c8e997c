#include <tarnwick/console/console_run.h>

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <tarnwick/frontend/progress_bar.h>
#include <tarnwick/updater/texts.h>

#include "console_interface.h"

namespace tarnwick::console {
namespace {

// No input, end of input, a cancelled read or anything but yes is Cancel, the
// question's default.
bool ReadAnswer(AnswerInput &in, std::ostream &out, bool echo) {
  const std::optional<std::string> answer = in.ReadLine();
  if (!answer) {
    out << '\n';
    return false;
  }
  if (echo) out << *answer << '\n';
  return *answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes";
}

class ProgressPrinter {
 public:
  explicit ProgressPrinter(std::ostream &out) : out_(out) {}

  // Redraws only when the bar changes, so a pipe gets few lines.
  void Show(ProgressView progress) {
    std::string bar = ProgressBar(progress.rowsDone, progress.rowsTotal);
    if (bar == last_) return;
    out_ << '\r' << bar << std::flush;
    last_ = std::move(bar);
  }
  void Finish() {
    if (!last_.empty()) out_ << '\n';
    last_.clear();
  }

 private:
  std::ostream &out_;
  std::string last_;
};

}  // namespace

int ExitCodeFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::UpToDate:
    case Outcome::Updated:
      return kExitUpToDate;
    case Outcome::Declined:
      return kExitDeclined;
    case Outcome::StillOutdated:
      return kExitStillOutdated;
    case Outcome::Failed:
    case Outcome::Running:
      break;
  }
  return kExitFailed;
}

namespace {

// The listener has already aborted the flash; the stop sequence waits for its end.
int EndInterrupted(Controller &controller, ProgressPrinter &progress, int signalNumber,
                   std::ostream &out) {
  progress.Finish();
  controller.StopWorkers();
  const bool touched = controller.deviceTouched();
  const Outcome outcome = controller.outcome();
  const bool finished = outcome == Outcome::Updated || outcome == Outcome::UpToDate;
  out << (touched && !finished ? kInterruptedDuringUpdate : kInterrupted) << '\n' << std::flush;
  return ExitCodeForSignal(signalNumber);
}

// For as long as the run lasts, an interruption aborts the flash on the spot (not
// when the main thread gets to it, by which time rows may have gone out), ends
// a wait for the answer to the question, and wakes the main thread.
class InterruptionListener {
 public:
  InterruptionListener(Interruption *interruption, Controller &controller, ConsoleInterface &ui,
                       AnswerInput &answers)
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
  Interruption *interruption_;
};

}  // namespace

int RunConsole(Platform platform, const RunOptions &options, std::istream &in, std::ostream &out) {
  StreamAnswerInput answers(in);
  return RunConsole(std::move(platform), options, answers, out);
}

namespace {

void Journal(const RunOptions &options, const std::string &line) {
  if (options.journal != nullptr) options.journal->AddStatusLine(line);
}

int RunUpdate(Platform platform, const RunOptions &options, AnswerInput &in, std::ostream &out) {
  ConsoleInterface ui;
  Controller controller(std::move(platform), ui);
  const InterruptionListener listener(options.interruption, controller, ui, in);
  ProgressPrinter progress(out);
  std::string shown;
  controller.Start();
  Outcome outcome = Outcome::Running;
  while (outcome == Outcome::Running) {
    const Event event = ui.WaitForEvent();
    if (event == Event::Interrupt) {
      return EndInterrupted(controller, progress, options.interruption->signalNumber(), out);
    }
    if (event == Event::Question) {
      progress.Finish();
      out << texts::kUpdateQuestion << " [y/N] " << std::flush;
      const bool ok = options.assumeYes || ReadAnswer(in, out, options.echoAnswer);
      if (options.assumeYes) out << "y\n";
      ui.Answer(ok);
      continue;
    }
    const PaintView view = controller.Paint();
    if (view.line != shown && !view.line.empty()) {
      progress.Finish();
      out << view.line << '\n' << std::flush;
      Journal(options, view.line);
    }
    shown = view.line;
    if (view.ShowsProgress()) {
      progress.Show(view.progress);
    } else {
      progress.Finish();
    }
    outcome = controller.outcome();
  }
  progress.Finish();
  controller.StopWorkers();
  // The last line the run reached, in case the outcome came before its paint.
  const std::string last = controller.Paint().line;
  if (last != shown && !last.empty()) {
    out << last << '\n' << std::flush;
    Journal(options, last);
  }
  // The window leaves "Updating device..." standing; a terminal run that ends here says why.
  if (outcome == Outcome::StillOutdated) out << kStillOutdatedNote << '\n' << std::flush;
  return ExitCodeFor(outcome);
}

}  // namespace

int RunConsole(Platform platform, const RunOptions &options, AnswerInput &in, std::ostream &out) {
  if (options.journal == nullptr) return RunUpdate(std::move(platform), options, in, out);
  const support::JournalHidApi kept(platform.hid, *options.journal);
  return RunUpdate(
      {platform.appDevice, kept, platform.sleeper, platform.programFolder, platform.openFirmware},
      options, in, out);
}

}  // namespace tarnwick::console
