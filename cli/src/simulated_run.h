#pragma once
// One console run against the simulated device: --simulate and its options.

#include <iosfwd>
#include <string>
#include <vector>

#include <tarnwick/updater/sleeper.h>

#include "console_run.h"

namespace tarnwick::console {

struct SimulatedRun {
  std::string deviceFile;           // loaded (made when missing) and saved back; empty: none
  std::vector<std::string> faults;  // --simulate-fault values
  bool slow = false;                // a pause before each packet
  bool refused = false;             // present, but this user may not open it
};

// Throws std::runtime_error or std::invalid_argument for a bad device file or
// fault before the run begins; the device file is saved however the run ends.
int RunSimulated(const SimulatedRun &run, Sleeper &sleeper, const std::string &programFolder,
                 const RunOptions &options, std::istream &in, std::ostream &out);

}  // namespace tarnwick::console
