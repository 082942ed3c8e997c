// A whole update through the updater's own threads (the console's run, the
// controller, the monitor and the poll, with real waits) against the
// simulated device at the pace of the wire, each way one report per 1 ms
// frame, and off the bus for a while at each restart. Prints the wall time
// against the time the wire needs: exchanges x 2 frames + the two re-plugs.
// The threads hear of the device's arrivals from the bus, as they do from the
// device nodes on Linux; with --poll they search every 100 ms instead, as
// where no arrivals are heard of.
//
// Usage: tarnwick-update-wall-time [ROWS] [REPLUG_MS] [--poll]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <tarnwick/console/console_run.h>
#include <tarnwick/sim/bus_sleeper.h>
#include <tarnwick/sim/paced_hid_api.h>
#include <tarnwick/transport/forwarding_hid_api.h>
#include <tarnwick/updater/app_mode_device.h>
#include <tarnwick/sim/simulated_app_mode_device.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/tools/cyacd_writer.h>
#include <tarnwick/updater/identities.h>
#include <tarnwick/updater/sleeper.h>

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// When each step of the update happened, as the seams saw it.
struct Steps {
  Clock::time_point restart{}, firstPacket{}, lastPacket{}, back{};
};

class TimedHidApi final : public ForwardingHidApi {
 public:
  TimedHidApi(const HidApi &inner, Steps &steps) : ForwardingHidApi(inner), steps_(steps) {}
  int Write(hid_device *device, const unsigned char *data, size_t length) const override {
    const int written = ForwardingHidApi::Write(device, data, length);
    steps_.lastPacket = Clock::now();
    if (steps_.firstPacket == Clock::time_point{}) steps_.firstPacket = steps_.lastPacket;
    return written;
  }

 private:
  Steps &steps_;
};

class TimedAppModeDevice final : public AppModeDevice {
 public:
  TimedAppModeDevice(AppModeDevice &inner, Steps &steps) : inner_(inner), steps_(steps) {}
  int32_t SearchAndOpen() override {
    const int32_t status = inner_.SearchAndOpen();
    if (status == 0 && steps_.lastPacket != Clock::time_point{}) steps_.back = Clock::now();
    return status;
  }
  DescriptorRead ReadDeviceDescriptor() override { return inner_.ReadDeviceDescriptor(); }
  void SendRestartRequest() override {
    steps_.restart = Clock::now();
    inner_.SendRestartRequest();
  }
  void Release() override { inner_.Release(); }

 private:
  AppModeDevice &inner_;
  Steps &steps_;
};

struct Figures {
  int exitCode;
  uint64_t exchanges;
  double wallSeconds;
  Clock::time_point start;
  Steps steps;
};

Figures Update(const fs::path &folder, uint16_t rows, std::chrono::milliseconds replug, bool poll) {
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{sim::demo::kArrayId, 0, rows}};
  image.rowSize = sim::demo::kRowSize;
  image.appVersion = sim::demo::kNewVersion;
  image.appProductId = sim::demo::kModel.appProductId;
  tools::WriteCyacd(image,
                    folder / std::string(FirmwareFileFor(sim::demo::kModel.bootloaderProductId)));

  sim::DeviceConfig config = sim::DemoDeviceConfig();
  config.arrays = {sim::FlashArray{sim::demo::kArrayId, 0, static_cast<uint16_t>(rows - 1),
                                   sim::demo::kRowSize}};
  config.absentEnumerations = 0;
  config.absentTime = replug;
  sim::SimulatedBus bus;
  sim::SimulatedDevice &device = bus.Add(config);
  device.SetRecording(false);
  Steps steps;
  sim::SimulatedAppModeDevice simulatedApp(bus);
  TimedAppModeDevice appDevice(simulatedApp, steps);
  const sim::SimulatedHidApi simulated(bus);
  const sim::PacedHidApi paced(simulated);
  const TimedHidApi hid(paced, steps);
  ThreadSleeper polling;
  sim::BusSleeper hearing(bus);
  Sleeper &sleeper = poll ? static_cast<Sleeper &>(polling) : hearing;

  std::istringstream in;
  std::ostringstream out;
  const Clock::time_point start = Clock::now();
  const int code = console::RunConsole({appDevice, hid, sleeper, folder.string() + "/"},
                                       {.assumeYes = true}, in, out);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {code, device.PacketsReceived(), wall, start, steps};
}

}  // namespace

int main(int argc, char **argv) {
  const bool poll = argc > 1 && std::string(argv[argc - 1]) == "--poll";
  if (poll) --argc;
  const int rows = argc > 1 ? std::stoi(argv[1]) : 256;
  const std::chrono::milliseconds replug(argc > 2 ? std::stoi(argv[2]) : 1000);
  const fs::path folder =
      fs::temp_directory_path() / ("tarnwick-wall-time-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const Figures f = Update(folder, static_cast<uint16_t>(rows), replug, poll);
  fs::remove_all(folder);
  const double wire = f.exchanges * 2e-3 + 2 * replug.count() * 1e-3;
  std::printf("%6d rows  %7llu exchanges  wire %8.3f s  wall %8.3f s  ratio %.4f  exit %d\n", rows,
              static_cast<unsigned long long>(f.exchanges), wire, f.wallSeconds,
              f.wallSeconds / wire, f.exitCode);
  const Steps &s = f.steps;
  std::printf(
      "  to the restart request %.3f s; to the first packet %.3f s (replug %.3f s); "
      "flash %.3f s (wire %.3f s); to the application %.3f s (replug %.3f s); "
      "to the end %.3f s\n",
      Seconds(s.restart - f.start), Seconds(s.firstPacket - s.restart), replug.count() * 1e-3,
      Seconds(s.lastPacket - s.firstPacket), (f.exchanges - 1) * 2e-3,
      Seconds(s.back - s.lastPacket), replug.count() * 1e-3,
      f.wallSeconds - Seconds(s.back - f.start));
  return f.exitCode == 0 ? 0 : 1;
}
