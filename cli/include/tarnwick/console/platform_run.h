#pragma once
// One console run on a platform bundle: the system's or the simulated one.

#include <iosfwd>

#include <tarnwick/console/console_run.h>
#include <tarnwick/frontend/simulation_options.h>
#include <tarnwick/updater/platform_bundle.h>

namespace tarnwick::console {

// Takes the right to flash first (where the system gives it to one program
// at a time; refused: kExitNoDevice with the reason on options.err), keeps
// what the platform leaves behind once the run ends.
int RunOnPlatform(PlatformBundle &platform, const RunOptions &options, AnswerInput &in,
                  std::ostream &out);

// How tarnwick-console was started, as a failure's next step repeats it: the
// simulated device and its file.
CommandLine ConsoleCommandLine(const frontend::SimulationOptions &simulation);

}  // namespace tarnwick::console
