// The time from an interrupt to the end of the console's run, at each step of
// an update over the simulated device, against a real clock: the device's
// silent reads wait out their time and every sleep is real.
//
// Then the same for tarnwick-flash program --restart --all over 1, 4 and 16
// simulated devices, the last of them silent from its second packet on: the
// time from SIGINT to the program's exit, while the others write their rows
// and the silent one waits in its read (alone, it may still be before it).
//
// Usage: tarnwick-interrupt-latency [REPETITIONS]

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <tarnwick/device/ostrel_usb.h>

#include "interrupt_rig.h"

extern char **environ;

namespace {

using tarnwick::console::rig::InterruptRig;
using tarnwick::console::rig::kSteps;
using tarnwick::console::rig::NamedStep;
using tarnwick::console::rig::Time;

constexpr double kTargetMs = 100.0;

// Rows each running device has shown before the signal: all are under way by then.
constexpr int kRowsBeforeSignal = 2;

struct AllRun {
  bool reached = false;  // every device was under way, and the exit code was 130
  double latencyMs = 0;
};

// One tarnwick-flash --all run over count devices, interrupted once they are all under way.
AllRun InterruptAll(int count) {
  const std::string firmware =
      (std::filesystem::path(TARNWICK_FLASH_PATH).parent_path() / tarnwick::kLorvo.firmwareFile)
          .string();
  const std::string silent = "silent@2:sim:" + std::to_string(count - 1);
  const std::string devices = std::to_string(count);
  std::vector<std::string> args = {
      TARNWICK_FLASH_PATH, "--json",           "program", "--restart", "--all", firmware,
      "--simulate-slow",   "--simulate-count", devices,   "--timeout", "60000"};
  args.insert(args.end(), {"--simulate-fault", silent});
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return {};
  }
  FILE *lines = fdopen(out[0], "r");
  std::map<std::string, int> rows;  // port: progress events
  int started = 0;
  const int running = count - 1;  // all but the silent one show rows
  char line[4096];
  auto allUnderWay = [&] {
    int ready = 0;
    for (const auto &[port, seen] : rows) ready += seen >= kRowsBeforeSignal ? 1 : 0;
    return started == count && ready >= running;
  };
  while (!allUnderWay() && std::fgets(line, sizeof line, lines) != nullptr) {
    const std::string text = line;
    const size_t port = text.find("\"port\":\"");
    if (port == std::string::npos) continue;
    const std::string name = text.substr(port + 8, text.find('"', port + 8) - port - 8);
    if (text.find("\"event\":\"start\"") != std::string::npos) ++started;
    if (text.find("\"event\":\"progress\"") != std::string::npos) ++rows[name];
  }
  AllRun run;
  const bool underWay = allUnderWay();
  const auto signalled = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  while (std::fgets(line, sizeof line, lines) != nullptr) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto ended = std::chrono::steady_clock::now();
  std::fclose(lines);
  run.latencyMs = std::chrono::duration<double, std::milli>(ended - signalled).count();
  run.reached = underWay && WIFEXITED(status) && WEXITSTATUS(status) == 130;
  return run;
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "tarnwick-interrupt-latency";
  std::filesystem::create_directories(folder);
  std::printf("%-36s %12s\n", "interrupt at", "longest ms");
  double longest = 0;
  bool allReached = true;
  for (const NamedStep &step : kSteps) {
    double worst = 0;
    for (int i = 0; i < repetitions; ++i) {
      InterruptRig rig(Time::Real, folder);
      const auto run = rig.RunInterruptedAt(step.step);
      allReached = allReached && run.raised && run.exitCode == 130;
      worst = std::max(worst, static_cast<double>(run.latency.count()) / 1000.0);
    }
    std::printf("%-36s %12.1f\n", step.name, worst);
    longest = std::max(longest, worst);
  }
  std::filesystem::remove_all(folder);
  std::printf("%-36s %12s\n", "tarnwick-flash --all, one silent", "longest ms");
  for (const int count : {1, 4, 16}) {
    double worst = 0;
    for (int i = 0; i < repetitions; ++i) {
      const AllRun run = InterruptAll(count);
      allReached = allReached && run.reached;
      worst = std::max(worst, run.latencyMs);
    }
    std::printf("%-36s %12.1f\n", (std::to_string(count) + " devices").c_str(), worst);
    longest = std::max(longest, worst);
  }
  std::printf("longest: %.1f ms (target <= %.0f ms: %s)\n", longest, kTargetMs,
              longest <= kTargetMs ? "met" : "MISSED");
  return allReached ? 0 : 1;
}
