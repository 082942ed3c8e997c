// tarnwick-console: the updater on a terminal.

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include <tarnwick/console/console_report.h>
#include <tarnwick/console/console_run.h>
#include <tarnwick/console/platform_run.h>
#include <tarnwick/console/update_check.h>
#include <tarnwick/device/model_names.h>
#include <tarnwick/frontend/exit_codes.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/frontend/parse_errors.h>
#include <tarnwick/frontend/program_arguments.h>
#include <tarnwick/frontend/signal_watcher.h>
#include <tarnwick/frontend/simulated_session.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/system/system_platform.h>
#include <tarnwick/transport/detail_log.h>
#include <tarnwick/updater/platform_bundle.h>
#include <tarnwick/version.h>

namespace {

constexpr const char *kFolderNameError =
    "Cannot find the program's own folder, where the firmware files lie. Install Tarnwick "
    "again and run it again. No device was touched.";

// Help texts alone; whether a run is simulated is decided by SimulationOptions::Requested.
constexpr tarnwick::frontend::SimulationHelp kSimulationHelp{
    .simulate = "Run against the built-in simulated device (a Lorvo with an old version)",
    .refused =
        "Implies --simulate; the device is present, but this user may not open it (as "
        "without the udev rule)",
    .deviceFile =
        "Implies --simulate; load the simulated device from FILE (made when missing) and "
        "save it back at the end, so the next run finds it as this one left it. JSON: "
        "{\"mode\": \"application\"|\"bootloader\", \"version\": N, "
        "\"flash\": [{\"array\": A, \"row\": R, \"data\": \"<hex>\"}, ...]}",
    .faults =
        "Implies --simulate; fail the Nth bootloader packet of the run (1 = Enter "
        "Bootloader): read@N, write@N, garble@N, status=0xSS@N, silent@N (no answer "
        "from then on); exit loses the Exit Bootloader packet. Repeatable"};

// Picks what the run works against: the simulated device when the simulation options ask for it,
// otherwise the system's own. The folder goes to the simulated session only. The caller owns the
// bundle and must keep it for as long as its device, hid or sleeper is in use.
std::unique_ptr<tarnwick::PlatformBundle> OpenPlatform(
    const tarnwick::frontend::SimulationOptions &simulation, const std::string &folder) {
  if (simulation.Requested()) {
    return std::make_unique<tarnwick::frontend::SimulatedSession>(simulation, folder);
  }
  return tarnwick::system::OpenSystemPlatform(tarnwick::DeviceWaits::OneWaiterPerKind);
}

}  // namespace

// Turns the command line into RunOptions, then takes one of two paths: RunCheck for --check, or an
// update through RunOnPlatform, wrapped in RunWithReport when a report path was given. Process
// preparation comes first, and the signal watcher starts before a platform is opened. Both paths
// lie inside the try, so a std::exception from either ends as a line on standard error and
// kExitUsage.
int main(int argc, char **argv) {
  tarnwick::system::PrepareProcess();
  // The macros must expand to string literals, since they are joined to their neighbours at
  // compile time.
  CLI::App app{"Updates the firmware of Ostrel's " TARNWICK_MODEL_NAMES_AND
               " devices.\n"
               "Finds the device, reports its version and offers an update when it is not\n"
               "current. The firmware files (" TARNWICK_FIRMWARE_FILES
               ") are\n"
               "taken from the program's own folder.",
               "tarnwick-console"};
  // CLI11 binds these and the variables below by reference and fills them during the parse. Until
  // ParseCommandLine returns they hold only their defaults, so nothing may be derived from them
  // earlier.
  tarnwick::frontend::SimulationOptions simulation;
  tarnwick::console::RunOptions options;
  tarnwick::frontend::AddSimulationOptions(app, simulation, kSimulationHelp);
  app.add_flag("-y,--yes", options.assumeYes, "Answer the update question with OK without asking");
  app.add_flag("-q,--quiet", options.quiet,
               "Print only a failure, and the update question unless --yes answers it");
  bool verbose = false;
  app.add_flag("-v,--verbose", verbose,
               "Also print every packet to and from the device, one line each, and the "
               "details behind a failure");
  std::string reportPath;
  app.add_option("--save-report", reportPath,
                 "When the run ends, save a support report to FILE: the version, the system, "
                 "what doctor finds, the run's status lines and failures, and the update's USB "
                 "traffic (tarnwick-flash --replay FILE replays it)")
      ->type_name("FILE");
  bool check = false;
  app.add_flag("--check", check,
               "Only say whether an update is due, without asking or touching the device: exit "
               "code 0 up to date, 7 update available, 3 no device (the devices present now; "
               "with --wait, the first to come)");
  // The needs rule makes the parser refuse --json alone, so only the check has to honour it.
  bool json = false;
  app.add_flag("--json", json, "With --check: one JSON object on standard output")
      ->needs("--check");
  // 0 stands for no --wait: the range check lets only 1 to 86400 through, so a given value cannot
  // be mistaken for it.
  int waitSeconds = 0;
  app.add_option("--wait", waitSeconds,
                 "With no device present, give up after SECONDS (1..86400) with exit code 3; "
                 "without it, wait until one is plugged in or Ctrl+C")
      ->type_name("SECONDS")
      ->check(CLI::Range(1, 86'400));
  app.set_version_flag("-V,--version", std::string("tarnwick-console ") + TARNWICK_VERSION);
  app.footer(tarnwick::frontend::ExitCodeHelp());
  tarnwick::frontend::ProgramArguments arguments(argc, argv);
  // Any code from 0 up ends the program here, success included; only a negative one lets the run
  // go on.
  if (const int code = tarnwick::frontend::ParseCommandLine(app, arguments.strings()); code >= 0) {
    return code;
  }

  // Left unset without --wait, in which case RunUpdate puts no DeviceWaitLimit around the sleeper
  // and the search has no time limit.
  if (waitSeconds > 0) options.deviceWaitLimit = std::chrono::seconds(waitSeconds);
  // A terminal has already shown what was typed. Piped input has not, so ReadAnswer prints the
  // answer after the question.
  options.echoAnswer = !tarnwick::system::InputIsTerminal();
  // Chooses how ProgressPrinter draws: a bar redrawn in place, or one line for each tenth of the
  // rows.
  options.progressBar = tarnwick::system::OutputIsTerminal();
  options.err = &std::cerr;
  // Needs the parsed simulation options; the controller later hands the command to DescribeFailure
  // for the text of a failure.
  options.command = tarnwick::console::ConsoleCommandLine(simulation);
  // The failure line says what to do; its details only when asked for.
  options.verbose = verbose;
  // Without --verbose the sink is a lambda that drops each detail; with it, a default-constructed
  // DetailSink. It is kept in a variable because the report request below needs the same sink.
  const tarnwick::DetailSink details = verbose ? tarnwick::DetailSink() : [](std::string_view) {};
  tarnwick::SetDetailSink(details);
  // Declared before signals and before every run, so it outlives them; options and checkOptions
  // hold only its address.
  tarnwick::frontend::Interruption interruption;
  options.interruption = &interruption;
  // Before any other thread starts, so that all of them leave the signals to it.
  const tarnwick::frontend::SignalWatcher signals(interruption);
  try {
    // Handled before the program folder is looked up, as a check needs no firmware files and so
    // still works where the folder cannot be named.
    if (check) {
      const std::unique_ptr<tarnwick::PlatformBundle> platform = OpenPlatform(simulation, "");
      tarnwick::console::CheckOptions checkOptions{json, options.deviceWaitLimit, &interruption};
      // Nothing to save: the check changes no device.
      return tarnwick::console::RunCheck(platform->appDevice(), platform->hid(),
                                         platform->sleeper(), checkOptions, std::cout, std::cerr);
    }
    // Looked up before a platform is opened, which is what lets the error say that no device was
    // touched.
    const std::optional<std::string> folder = tarnwick::system::ProgramFolder();
    if (!folder) {
      std::cerr << kFolderNameError << '\n';
      return tarnwick::frontend::kExitCannotStart;
    }
    const std::unique_ptr<tarnwick::console::AnswerInput> input = tarnwick::system::StandardInput();
    // Opening the platform inside the lambda puts a failure to open it within RunWithReport's try,
    // so its reason gets into the report. Options are captured by reference, so the journal set
    // there just before the call is seen here.
    const auto run = [&] {
      const std::unique_ptr<tarnwick::PlatformBundle> platform = OpenPlatform(simulation, *folder);
      return tarnwick::console::RunOnPlatform(*platform, options, *input, std::cout);
    };
    if (reportPath.empty()) return run();
    return tarnwick::console::RunWithReport({reportPath, *folder, details}, options, run, std::cout,
                                            std::cerr);
  } catch (const std::exception &error) {
    // Nearly always a file that the command line names (the simulated device's).
    std::cerr << error.what() << '\n';
    // An exception that RunWithReport rethrows also ends here, after the report has been
    // attempted.
    return tarnwick::frontend::kExitUsage;
  }
}
