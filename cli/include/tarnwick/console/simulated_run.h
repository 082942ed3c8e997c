#pragma once
// One console run against the simulated device: --simulate and its options.

#include <iosfwd>
#include <string>

#include <tarnwick/console/console_run.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/updater/sleeper.h>

namespace tarnwick::console {

// Throws std::runtime_error or std::invalid_argument for a bad device file or
// fault before the run begins; the device file is saved however the run ends.
int RunSimulated(const frontend::SimulationOptions &simulation, Sleeper &sleeper,
                 const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                 std::ostream &out);

}  // namespace tarnwick::console
