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
  int count = 1;                    // identical devices, on ports sim:0 to sim:count-1

  // --simulate, or any option of the simulated device.
  bool Requested() const;
};

// The most devices --simulate-count plugs in.
inline constexpr int kMaxSimulatedDevices = 16;

struct SimulationHelp {
  const char *simulate;
  const char *refused;  // null: the program has no --simulate-refused
  const char *deviceFile;
  const char *faults;
  const char *count = nullptr;  // null: the program has no --simulate-count
};

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help);

}  // namespace tarnwick::console
