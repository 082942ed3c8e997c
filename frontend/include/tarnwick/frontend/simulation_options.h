#pragma once
// --simulate and the options that imply it, as tarnwick-console and
// tarnwick-flash both take them; each program words its own help.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarnwick::frontend {

// Interrupt transactions of 64 bytes in a full-speed frame: periodic
// transfers get 90 % of its 1 ms.
inline constexpr int kFullSpeedBusBudget = 19;

struct SimulationOptions {
  std::string deviceFile;           // loaded (made when missing) and saved back; empty: none
  std::vector<std::string> faults;  // --simulate-fault values
  bool slow = false;                // at the pace of the wire: one report per frame each way
  bool refused = false;             // present, but this user may not open it
  bool simulate = false;            // --simulate itself
  int count = 1;                    // identical devices, on ports sim:0 to sim:count-1
  // Devices that arrive in all, one after another at each port as the last
  // there leaves, the first count at once; 0: only those.
  int arrivals = 0;
  int arrivalGapMs = 0;  // from a device's leaving to the next one's arrival
  // The wire of slow: buses the devices are spread over, round robin, and the
  // transactions each bus carries in a frame.
  int buses = 1;
  int busBudget = kFullSpeedBusBudget;

  // --simulate, or any option of the simulated device.
  bool Requested() const;
};

// The most devices --simulate-count plugs in, and buses --simulate-buses makes.
inline constexpr int kMaxSimulatedDevices = 64;
inline constexpr int kMaxSimulatedBuses = 64;
inline constexpr int kMaxBusBudget = 1000;

struct SimulationHelp {
  const char *simulate;
  const char *refused;  // null: the program has no --simulate-refused
  const char *deviceFile;
  const char *faults;
  const char *count = nullptr;     // null: the program has no --simulate-count
  const char *arrivals = nullptr;  // null: the program has no --simulate-arrivals
};

// "N" or "N:MS" of --simulate-arrivals into options; an error text, empty when it parses.
std::string ParseArrivals(const std::string &text, SimulationOptions &options);

// The most arrivals and the longest gap --simulate-arrivals takes.
inline constexpr int kMaxArrivals = 10'000'000;
inline constexpr int kMaxArrivalGapMs = 3'600'000;

void AddSimulationOptions(CLI::App &app, SimulationOptions &options, const SimulationHelp &help);

}  // namespace tarnwick::frontend
