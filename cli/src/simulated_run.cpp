#include <tarnwick/console/simulated_run.h>

#include <tarnwick/console/platform_run.h>
#include <tarnwick/frontend/simulated_session.h>

namespace tarnwick::console {

int RunSimulated(const SimulationOptions &simulation, Sleeper &sleeper,
                 const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                 std::ostream &out) {
  SimulatedSession session(simulation, programFolder, &sleeper);
  return RunOnPlatform(session, options, in, out);
}

}  // namespace tarnwick::console
