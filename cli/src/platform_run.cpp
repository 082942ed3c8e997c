/*
 * Carries out one update run on an already opened platform, real or simulated: it claims the right
 * to flash, runs the console and then lets the platform save its state.
 */
#include <tarnwick/console/platform_run.h>

#include <ostream>

namespace tarnwick::console {

int RunOnPlatform(PlatformBundle &platform, const RunOptions &options, AnswerInput &in,
                  std::ostream &out) {
  // An empty refusal means flashing is held. Otherwise the reason is printed and the run ends
  // before the device is asked for.
  if (const std::string refusal = platform.HoldFlashing("tarnwick-console.exe"); !refusal.empty()) {
    (options.err != nullptr ? *options.err : out) << refusal << '\n';
    return frontend::kExitNoDevice;
  }
  const int code = RunConsole({platform.appDevice(),
                               platform.hid(),
                               platform.sleeper(),
                               platform.ProgramFolder().value_or(std::string()),
                               {},
                               options.command},
                              options, in, out);
  // Reached for every exit code RunConsole returns, failures included, but not when it throws.
  platform.Save();
  return code;
}

CommandLine ConsoleCommandLine(const frontend::SimulationOptions &simulation) {
  CommandLine command;
  command.program = Program::Console;
  command.simulate = simulation.Requested();
  command.simulateDevice = simulation.deviceFile;
  return command;
}

}  // namespace tarnwick::console
