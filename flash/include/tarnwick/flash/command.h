#pragma once
// A parsed command line of tarnwick-flash, and its run.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <tarnwick/flash/flash_run.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/frontend/interruption.h>
#include <tarnwick/updater/platform_bundle.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::flash {

enum class Subcommand { Info, List, Flash, Doctor, Restart, Leave };

struct Command {
  Subcommand subcommand = Subcommand::Info;
  FlashRequest request;  // info: its file only
  bool json = false;
  bool progressBar = false;  // stdout is a terminal
  bool quiet = false;        // -q: only failures are said
  bool verbose = false;      // -v: every packet, one line each, on err
  bool all = false;
  bool watch = false;  // watch, or program --watch
  int count = 0;       // --count N: the station ends after N devices; 0: at a signal
  std::string report;  // --report FILE: the station's line per device is appended there
  frontend::SimulationOptions simulation;
  std::string record;      // --record FILE; empty: none
  std::string replay;      // --replay FILE; empty: none
  std::string root = "/";  // doctor: the system to examine
  // --wait [SECONDS]: first wait for a device the command can use (kForever: no limit).
  std::optional<std::chrono::milliseconds> wait;
  std::vector<std::string> arguments;  // the whole command line, for --all's runs
};

// Returns the exit code; a platform that cannot start throws. The simulated
// devices and a replay wait through simulatedWaits; the system's devices
// through their platform's own sleeper, which hears of them.
int RunCommand(const Command &command, Sleeper &simulatedWaits, std::ostream &out,
               std::ostream &err, frontend::Interruption *interruption);

// The run of list, program, verify, erase or watch on the given platform:
// takes the right to flash first where the system keeps it to one program;
// keeps what the platform leaves behind however the run ends. hands: who
// takes a station's devices away, where the platform has someone (null: people).
int RunOnPlatform(const Command &command, PlatformBundle &platform, std::ostream &out,
                  std::ostream &err, frontend::Interruption *interruption,
                  StationOperator *hands = nullptr);

}  // namespace tarnwick::flash
