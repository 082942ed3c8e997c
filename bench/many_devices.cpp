// tarnwick-flash's --all over 1, 2, 4 and 8 simulated devices at the pace of
// the wire (each device one 64-byte report per 1 ms frame each way): the wall
// time of programming all of them at once, through the program's own parallel
// runs, against the time of one. Prints a Markdown table; the median of
// REPEATS runs for each count.
//
// Usage: tarnwick-many-devices [ROWS] [REPEATS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tarnwick/flash/all_devices.h>
#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/flash_run.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/paced_hid_api.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/updater/sleeper.h>

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietReporter final : public flash::Reporter {
 public:
  void Start(const flash::RunStart &) override {}
  void Progress(uint32_t, uint32_t) override {}
  void Note(const std::string &) override {}
  void Finish(const flash::RunEnd &) override {}
};

struct Outcome {
  double seconds = 0;
  int exitCode = 0;
};

Outcome ProgramAll(const flash::FlashRequest &request, int devices, uint16_t rows) {
  sim::SimulatedBus bus;
  for (int i = 0; i < devices; ++i) {
    sim::DeviceConfig config = sim::DemoDeviceConfig({true, sim::demo::kOldVersion});
    config.arrays = {sim::FlashArray{sim::demo::kArrayId, 0, static_cast<uint16_t>(rows - 1),
                                     sim::demo::kRowSize}};
    config.absentEnumerations = 0;
    bus.Add(config).SetRecording(false);
  }
  sim::SimulatedAppModeDevice appDevice(bus);
  const sim::SimulatedHidApi simulated(bus);
  const sim::PacedHidApi paced(simulated);
  ThreadSleeper sleeper;
  const flash::FlashPlatform platform{appDevice, paced, sleeper};

  const Clock::time_point start = Clock::now();
  const std::vector<flash::BootloaderEntry> found = flash::SelectDevices(platform, request);
  std::vector<QuietReporter> reporters(found.size());
  const std::vector<flash::DeviceRun> runs =
      flash::RunSideBySide(found, [&](size_t i, const flash::BootloaderEntry &device) {
        return flash::RunFlash(platform, flash::RequestFor(request, device), reporters[i], nullptr);
      });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const bool all = runs.size() == static_cast<size_t>(devices);
  return {seconds, all ? flash::WorstOf(runs) : flash::kExitNoDevice};
}

}  // namespace

int main(int argc, char **argv) {
  const int rows = argc > 1 ? std::stoi(argv[1]) : 256;
  const int repeats = argc > 2 ? std::stoi(argv[2]) : 3;
  const fs::path file =
      fs::temp_directory_path() / ("tarnwick-many-devices-" + std::to_string(getpid()) + ".cyacd");
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{sim::demo::kArrayId, 0, static_cast<uint16_t>(rows)}};
  image.rowSize = sim::demo::kRowSize;
  image.appVersion = sim::demo::kNewVersion;
  image.appProductId = sim::demo::kModel.appProductId;
  tools::WriteCyacd(image, file.string());
  flash::FlashRequest request;
  request.file = file.string();
  cybtldr::Failure failure;
  request.image = flash::ReadImageFile(request.file, &failure);

  std::printf("| devices | wall time (median of %d) | against one device |\n", repeats);
  std::printf("|---:|---:|---:|\n");
  double one = 0;
  int worst = 0;
  for (const int devices : {1, 2, 4, 8}) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
      const Outcome outcome = ProgramAll(request, devices, static_cast<uint16_t>(rows));
      worst = std::max(worst, outcome.exitCode);
      times.push_back(outcome.seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    if (devices == 1) one = median;
    std::printf("| %d | %.3f s | %.3f |\n", devices, median, median / one);
  }
  fs::remove(file);
  if (worst != 0) std::fprintf(stderr, "a run failed: exit code %d\n", worst);
  return worst == 0 ? 0 : 1;
}
