/*
 * Runs the console against a simulated device that uses the caller's sleeper, by way of
 * RunOnPlatform.
 */
#include <tarnwick/console/simulated_run.h>

#include <tarnwick/console/platform_run.h>
#include <tarnwick/frontend/simulated_session.h>

namespace tarnwick::console {

int RunSimulated(const frontend::SimulationOptions &simulation, Sleeper &sleeper,
                 const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                 std::ostream &out) {
  frontend::SimulatedSession session(simulation, programFolder, &sleeper);
  // Copied because the caller's options are const; the command is then replaced to match this
  // simulation.
  RunOptions started = options;
  started.command = ConsoleCommandLine(simulation);
  return RunOnPlatform(session, started, in, out);
}

}  // namespace tarnwick::console
