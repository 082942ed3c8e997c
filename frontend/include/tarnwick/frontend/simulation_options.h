#pragma once
// --simulate and the options that imply it, as tarnwick-console and
// tarnwick-flash both take them; each program words its own help.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarnwick::console {

struct SimulationOptions {
  std::string deviceFile;           // loaded (made when missing) and saved back; empty: none
  std::vector<std::string> faults;  // --simulate-fault values
  bool slow = false;                // a pause before each packet
  bool refused = false;             // present, but this user may not open it
  bool simulate = false;            // --simulate itself

  // --simulate, or any option of the simulated device.
  bool Requested() const;
};

struct SimulationHelp {
  const char *simulate;
  const char *refused;  // null: the program has no --simulate-refused
  const char *deviceFile;
  const char *faults;
};

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help);

}  // namespace tarnwick::console
