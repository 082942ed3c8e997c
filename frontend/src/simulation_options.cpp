/*
 * Registers the simulation options with the command line and tells whether any was given. CLI11
 * writes the values into options while parsing, so options must still exist then.
 */
#include <tarnwick/frontend/simulation_options.h>

#include <CLI/CLI.hpp>

namespace tarnwick::console {

bool SimulationOptions::Requested() const {
  return simulate || slow || refused || !deviceFile.empty() || !faults.empty();
}

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help) {
  app.add_flag("--simulate", options.simulate, help.simulate);
  app.add_flag("--simulate-slow", options.slow,
               "Implies --simulate; flash slowly enough to watch (or interrupt) the progress");
  // Without help text the option is not registered, so parsing leaves refused as it was.
  if (help.refused != nullptr) app.add_flag("--simulate-refused", options.refused, help.refused);
  app.add_option("--simulate-device", options.deviceFile, help.deviceFile)->type_name("FILE");
  app.add_option("--simulate-fault", options.faults, help.faults)->type_name("KIND@N");
}

}  // namespace tarnwick::console
