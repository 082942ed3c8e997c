#include <tarnwick/frontend/simulation_options.h>

#include <CLI/CLI.hpp>

namespace tarnwick::console {

bool SimulationOptions::Requested() const {
  return simulate || slow || refused || !deviceFile.empty() || !faults.empty() || count != 1;
}

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help) {
  app.add_flag("--simulate", options.simulate, help.simulate);
  app.add_flag("--simulate-slow", options.slow,
               "Implies --simulate; flash slowly enough to watch (or interrupt) the progress");
  if (help.refused != nullptr) app.add_flag("--simulate-refused", options.refused, help.refused);
  app.add_option("--simulate-device", options.deviceFile, help.deviceFile)->type_name("FILE");
  app.add_option("--simulate-fault", options.faults, help.faults)->type_name("KIND@N[:PORT]");
  if (help.count != nullptr) {
    app.add_option("--simulate-count", options.count, help.count)
        ->type_name("N")
        ->check(CLI::Range(1, kMaxSimulatedDevices));
  }
}

}  // namespace tarnwick::console
