// The time from an interrupt to the end of the console's run, at each step of
// an update over the simulated device, against a real clock: the device's
// silent reads wait out their time and every sleep is real.
//
// Usage: tarnwick-interrupt-latency [REPETITIONS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "interrupt_rig.h"

namespace {

using tarnwick::console::rig::InterruptRig;
using tarnwick::console::rig::kSteps;
using tarnwick::console::rig::NamedStep;
using tarnwick::console::rig::Time;

constexpr double kTargetMs = 100.0;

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
  std::printf("longest: %.1f ms (target <= %.0f ms: %s)\n", longest, kTargetMs,
              longest <= kTargetMs ? "met" : "MISSED");
  return allReached ? 0 : 1;
}
