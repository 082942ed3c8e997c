// tarnwick-flash's --all over N simulated devices on B simulated full-speed
// buses, each device at the pace of the wire and each bus carrying at most K
// transactions of 64 bytes in a 1 ms frame (sim::PacedHidApi): the time of
// programming all of them at once, through the program's own parallel runs,
// against the time of one device on one bus, beside the model's floor
// max(1, N / (K x B)). The wire runs in virtual time (sim::VirtualWireClock),
// so the figures are the wire's and the table takes seconds, not minutes.
// Prints a Markdown table; exits 1 when a run fails or a figure is above
// 1.05 x its floor.
//
// Usage: tarnwick-many-devices [ROWS] [BUDGET]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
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

class QuietReporter final : public flash::Reporter {
 public:
  void Start(const flash::RunStart &) override {}
  void Progress(uint32_t, uint32_t) override {}
  void Note(const std::string &) override {}
  void Finish(const flash::RunEnd &) override {}
};

// The runs never wait for devices to come or go: every device is there.
class YieldingSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override { std::this_thread::yield(); }
};

struct Outcome {
  double seconds = 0;  // of the wire's virtual time
  int exitCode = 0;
};

Outcome ProgramAll(const flash::FlashRequest &request, int devices, int buses, int budget,
                   uint16_t rows) {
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
  sim::VirtualWireClock clock(devices);
  const sim::PacedHidApi paced(simulated, std::chrono::milliseconds(1), clock.Time(),
                               {buses, budget});
  YieldingSleeper sleeper;
  const flash::FlashPlatform platform{appDevice, paced, sleeper};

  const auto start = clock.Now();
  const std::vector<flash::BootloaderEntry> found = flash::SelectDevices(platform, request);
  std::vector<QuietReporter> reporters(found.size());
  const std::vector<flash::DeviceRun> runs =
      flash::RunSideBySide(found, [&](size_t i, const flash::BootloaderEntry &device) {
        const int code =
            flash::RunFlash(platform, flash::RequestFor(request, device), reporters[i], nullptr);
        clock.Leave();
        return code;
      });
  const double seconds = std::chrono::duration<double>(clock.Now() - start).count();
  const bool all = runs.size() == static_cast<size_t>(devices);
  return {seconds, all ? flash::WorstOf(runs) : flash::kExitNoDevice};
}

}  // namespace

int main(int argc, char **argv) {
  const int rows = argc > 1 ? std::stoi(argv[1]) : 256;
  const int budget = argc > 2 ? std::stoi(argv[2]) : 19;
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
  request.waitForApplication = false;  // the wire's time alone
  cybtldr::Failure failure;
  request.image = flash::ReadImageFile(request.file, &failure);

  const int busCounts[] = {1, 2, 4};
  std::printf("K = %d transactions per bus and frame, %d rows; T(N, B) / T(1, 1) (floor)\n\n",
              budget, rows);
  std::printf("| N |");
  for (const int b : busCounts) std::printf(" B = %d |", b);
  std::printf("\n|---:|");
  for (size_t i = 0; i < std::size(busCounts); ++i) std::printf("---:|");
  std::printf("\n");
  double one = 0;
  int worst = 0;
  bool withinFloor = true;
  for (const int devices : {1, 2, 4, 8, 16, 32, 64}) {
    std::printf("| %d |", devices);
    for (const int buses : busCounts) {
      const Outcome outcome =
          ProgramAll(request, devices, buses, budget, static_cast<uint16_t>(rows));
      worst = std::max(worst, outcome.exitCode);
      if (one == 0) one = outcome.seconds;
      const double ratio = outcome.seconds / one;
      const double floor = std::max(1.0, static_cast<double>(devices) / (budget * buses));
      withinFloor = withinFloor && ratio <= 1.05 * floor;
      std::printf(" %.3f (%.3f) |", ratio, floor);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  std::printf("\nT(1, 1) = %.3f s of the wire's time\n", one);
  fs::remove(file);
  if (worst != 0) std::fprintf(stderr, "a run failed: exit code %d\n", worst);
  if (!withinFloor) std::fprintf(stderr, "a figure is above 1.05 x its floor\n");
  return worst == 0 && withinFloor ? 0 : 1;
}
