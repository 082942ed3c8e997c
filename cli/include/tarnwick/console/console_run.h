#pragma once
// One run of the updater on the console, from start to its end.

#include <chrono>
#include <iosfwd>
#include <optional>

#include <tarnwick/console/answer_input.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/support/run_journal.h>
#include <tarnwick/updater/controller.h>

namespace tarnwick::console {

// Exit codes: the table shared with tarnwick-flash.
inline constexpr int kExitUpToDate = frontend::kExitSuccess;

// Before the device was touched; once it was, the line says where it is and what goes on.
inline constexpr const char *kInterrupted = "Interrupted.";

inline constexpr const char *kDeclinedNote =
    "The update was not started. Run tarnwick-console again to update later.";

// After the status line of no device: how to stop waiting.
inline constexpr const char *kStopHint = "Ctrl+C stops.";

inline constexpr const char *kStillOutdatedNote =
    "The device came back with a firmware version that is not current.";

struct RunOptions {
  bool assumeYes = false;
  // SIGINT/SIGTERM: ends the run (a flash through the library's abort) with 128 + the signal.
  frontend::Interruption *interruption = nullptr;
  // The answer comes from input that no terminal echoes (a pipe, a file): it
  // is written after the question, so the next line starts a line of its own.
  bool echoAnswer = false;
  // Failures and interruptions go here; null: to out with the rest.
  std::ostream *err = nullptr;
  // out is a terminal: the bar is redrawn in place. Otherwise a line at each tenth.
  bool progressBar = false;
  // Only the question and a failure are printed.
  bool quiet = false;
  // Every packet to and from the device, one line each, on err.
  bool verbose = false;
  // Keeps the status lines and the HID traffic for a support report; none: not kept.
  support::RunJournal *journal = nullptr;
  // --wait SECONDS: give up with kExitNoDevice when no device came in this
  // time; none: wait until one comes.
  std::optional<std::chrono::milliseconds> deviceWaitLimit = std::nullopt;
  // How the program was started: a failure's next step repeats it.
  CommandLine command = {};
};

int ExitCodeFor(Outcome outcome, const RunFailure &failure);

// Prints each new status line to out, asks the question on out/in, draws the
// progress bar while rows are written; returns the exit code.
int RunConsole(Platform platform, const RunOptions &options, AnswerInput &in, std::ostream &out);
int RunConsole(Platform platform, const RunOptions &options, std::istream &in, std::ostream &out);

}  // namespace tarnwick::console
