#include <tarnwick/console/simulated_run.h>

#include <tarnwick/frontend/simulated_session.h>

#include <utility>

namespace tarnwick::console {

int RunSimulated(const SimulationOptions &simulation, Sleeper &sleeper,
                 const std::string &programFolder, const RunOptions &options, AnswerInput &in,
                 std::ostream &out) {
  SimulatedSession session(simulation);
  CommandLine command;
  command.program = Program::Console;
  command.simulate = true;
  command.simulateDevice = simulation.deviceFile;
  const int code = RunConsole(
      {session.appDevice(), session.hid(), sleeper, programFolder, {}, std::move(command)}, options,
      in, out);
  session.Save();
  return code;
}

}  // namespace tarnwick::console
