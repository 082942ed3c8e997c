// tarnwick-console: the updater on a terminal.

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include <tarnwick/console/console_run.h>
#include <tarnwick/console/simulated_run.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/frontend/program_arguments.h>
#include <tarnwick/frontend/signal_watcher.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/updater/sleeper.h>
#include <tarnwick/version.h>

#include "console_system.h"

namespace {

constexpr const char *kExitCodes =
    "Exit codes:\n"
    "  0  the device is up to date (it was already, or the update brought it there)\n"
    "  1  the run could not start\n"
    "  2  the update was offered and declined\n"
    "  3  the update failed; the message says why. After a fault in the firmware file\n"
    "     the device was not touched; after a fault while flashing the device stays in\n"
    "     its bootloader, and the next run finds it there and flashes it again\n"
    "  4  the update ran, but the device reports a version that is not current\n"
    "  130, 143  interrupted by SIGINT (Ctrl+C) or SIGTERM (Ctrl+Break on Windows); a\n"
    "     flash under way was ended cleanly, and the next run finishes the update. A\n"
    "     second signal ends the program at once\n";

constexpr const char *kFolderNameError =
    "Cannot find the program's own folder, where the firmware files lie. Install Tarnwick "
    "again and run it again. No device was touched.";

constexpr tarnwick::console::SimulationHelp kSimulationHelp{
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

}  // namespace

int main(int argc, char **argv) {
  tarnwick::console::PrepareProcess();
  CLI::App app{
      "Updates the firmware of Ostrel's Kestrin, Lorvo and Tamble devices.\n"
      "Finds the device, reports its version and offers an update when it is not\n"
      "current. The firmware files (Lorvo.cyacd, Tamble.cyacd, Kestrin.cyacd) are\n"
      "taken from the program's own folder.",
      "tarnwick-console"};
  tarnwick::console::SimulationOptions simulation;
  tarnwick::console::RunOptions options;
  tarnwick::console::AddSimulationOptions(app, simulation, kSimulationHelp);
  app.add_flag("-y,--yes", options.assumeYes, "Answer the update question with OK without asking");
  app.set_version_flag("--version", std::string("tarnwick-console ") + TARNWICK_VERSION);
  app.footer(kExitCodes);
  tarnwick::console::ProgramArguments arguments(argc, argv);
  CLI11_PARSE(app, arguments.argc(), arguments.argv());

  options.echoAnswer = !tarnwick::console::InputIsTerminal();
  tarnwick::console::Interruption interruption;
  options.interruption = &interruption;
  // Before any other thread starts, so that all of them leave the signals to it.
  const tarnwick::console::SignalWatcher signals(interruption);
  try {
    const std::optional<std::string> folder = tarnwick::console::ProgramFolder();
    if (!folder) {
      std::cerr << kFolderNameError << '\n';
      return tarnwick::console::kExitStartupError;
    }
    const std::unique_ptr<tarnwick::console::AnswerInput> input =
        tarnwick::console::StandardInput();
    if (simulation.Requested()) {
      tarnwick::ThreadSleeper sleeper;
      return tarnwick::console::RunSimulated(simulation, sleeper, *folder, options, *input,
                                             std::cout);
    }
    return tarnwick::console::RunOnDevice(*folder, options, *input, std::cout);
  } catch (const std::exception &error) {
    std::cerr << error.what() << '\n';
    return tarnwick::console::kExitStartupError;
  }
}
