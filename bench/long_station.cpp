// A long watch: ARRIVALS simulated devices arrive at one port, one after
// another, each programmed by the station and recorded in a report file. The
// process's resident memory, threads and memory maps after 100, 1 000 and
// 10 000 (and ARRIVALS) runs show whether the station keeps anything of the
// devices that have gone. Prints a Markdown table; exits 1 when the resident
// memory grows by more than 1 MiB from the 100th run on, or the threads
// outnumber the devices present (one) plus the station's own.
//
// Usage: tarnwick-long-station [ARRIVALS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <tarnwick/flash/exit_codes.h>
#include <tarnwick/flash/image_info.h>
#include <tarnwick/flash/station.h>
#include <tarnwick/sim/simulated_hid_api.h>
#include <tarnwick/sim/simulated_setup.h>
#include <tarnwick/support/output_file.h>
#include <tarnwick/tools/cyacd_writer.h>

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

struct Sample {
  size_t runs = 0;
  long rssKiB = 0;
  int threads = 0;
  int maps = 0;
};

long StatusField(const std::string &name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

int MemoryMaps() {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

Sample Measure(size_t runs) {
  return {runs, StatusField("VmRSS"), static_cast<int>(StatusField("Threads")), MemoryMaps()};
}

// The simulated bus in virtual time: a wait for devices is a yield.
class VirtualSleeper final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override { std::this_thread::yield(); }
  std::chrono::milliseconds WaitForDevices(DeviceWait, std::chrono::milliseconds period,
                                           std::chrono::milliseconds atMost) override {
    if (std::this_thread::get_id() == station_ && ++waits_ % 64 == 0) {
      mostThreads = std::max(mostThreads, static_cast<int>(StatusField("Threads")));
    }
    std::this_thread::yield();
    return std::min(period, atMost);
  }
  int mostThreads = 0;

 private:
  const std::thread::id station_ = std::this_thread::get_id();
  uint64_t waits_ = 0;
};

// Takes each device away once it is recorded and plugs in a new one, and
// measures the process at the runs asked for.
class Operator final : public flash::StationOperator {
 public:
  Operator(sim::SimulatedDevice &device, size_t arrivals, std::vector<size_t> at)
      : device_(device), arrivals_(arrivals), at_(std::move(at)) {}
  bool TakeAway(const std::string &) override {
    device_.Unplug();
    ++runs_;
    if (std::find(at_.begin(), at_.end(), runs_) != at_.end()) samples.push_back(Measure(runs_));
    if (runs_ < arrivals_) device_.PlugInNew();
    return true;
  }
  std::vector<Sample> samples;

 private:
  sim::SimulatedDevice &device_;
  size_t arrivals_;
  std::vector<size_t> at_;
  size_t runs_ = 0;
};

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

}  // namespace

int main(int argc, char **argv) {
  const size_t arrivals = argc > 1 ? std::stoul(argv[1]) : 10'000;
  const fs::path folder =
      fs::temp_directory_path() / ("tarnwick-long-station-" + std::to_string(getpid()));
  fs::create_directories(folder);
  tools::CyacdOptions image;
  image.arrays = {tools::FlashArray{sim::demo::kArrayId, 0, 8}};
  image.appVersion = sim::demo::kNewVersion;
  const std::string file = (folder / "image.cyacd").string();
  tools::WriteCyacd(image, file);

  flash::FlashRequest request;
  request.file = file;
  cybtldr::Failure failure;
  request.image = flash::ReadImageFile(file, &failure);

  sim::SimulatedSetup setup({false, sim::demo::kOldVersion});
  setup.device.SetRecording(false);
  VirtualSleeper sleeper;
  std::vector<size_t> at;
  for (const size_t n : {size_t{100}, size_t{1'000}, size_t{10'000}, arrivals}) {
    if (n <= arrivals && std::find(at.begin(), at.end(), n) == at.end()) at.push_back(n);
  }
  Operator hands(setup.device, arrivals, at);
  const flash::FlashPlatform platform{setup.appDevice, setup.hid, sleeper, &hands};

  NullBuffer nothing;
  std::ostream events(&nothing);
  std::mutex lock;
  const flash::ReporterFactory reporterFor = [&](const std::string &port) {
    return std::make_unique<flash::JsonReporter>(events, lock, port);
  };
  support::OutputFile report(folder / "station.jsonl", support::OutputWay::Append);
  flash::StationOptions options;
  options.count = static_cast<int>(arrivals);
  options.report = [&report](const std::string &line) {
    report.stream() << line;
    return report.Sync();
  };
  const auto start = std::chrono::steady_clock::now();
  const flash::StationEnd end = flash::RunStation(platform, request, reporterFor, options, nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(folder);

  std::printf("| runs | RSS | threads | memory maps |\n|---:|---:|---:|---:|\n");
  for (const Sample &s : hands.samples) {
    std::printf("| %zu | %.1f MiB | %d | %d |\n", s.runs, s.rssKiB / 1024.0, s.threads, s.maps);
  }
  std::printf("\n%zu runs in %.1f s, worst exit code %d; at most %d threads during the runs\n",
              end.runs, seconds, end.worst, sleeper.mostThreads);
  bool ok = end.runs == arrivals && end.worst == flash::kExitSuccess && end.reportProblem.empty();
  if (hands.samples.size() >= 2) {
    const long growth = hands.samples.back().rssKiB - hands.samples.front().rssKiB;
    std::printf("RSS growth from run %zu to run %zu: %ld KiB (at most 1024)\n",
                hands.samples.front().runs, hands.samples.back().runs, growth);
    ok = ok && growth <= 1024;
  }
  // The station's thread and one device's run.
  ok = ok && sleeper.mostThreads <= 2;
  return ok ? 0 : 1;
}
