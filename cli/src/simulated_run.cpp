#include <tarnwick/console/simulated_run.h>

#include <tarnwick/frontend/simulated_session.h>

namespace tarnwick::console {

int RunSimulated(const SimulationOptions &simulation, Sleeper &sleeper,
                 const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                 std::ostream &out) {
  SimulatedSession session(simulation);
  const int code =
      RunConsole({session.appDevice(), session.hid(), sleeper, programFolder}, options, in, out);
  session.Save();
  return code;
}

}  // namespace tarnwick::console
