// Programs one .cyacd image over the zero-latency simulated device and prints
// one table row: rows, exchanges (writes on the transport), the protocol's
// minimum, CPU time per row (the whole run, the device's share, the host's),
// the modelled update time against the minimum at 2 ms per exchange, and
// whether the figures meet their targets.
//
// The device's share is measured by replaying the run's packets into a fresh
// device through the same transport callbacks; the host's share is the run's
// CPU time less that. Each is the fastest of several repetitions (at least
// REPETITIONS, and enough to cover about 100000 rows).
//
// Usage: tarnwick-bench-program --header
//        tarnwick-bench-program LABEL IMAGE sum|crc16 [REPETITIONS]

#include <tarnwick/cybtldr.h>
#include <tarnwick/sim/sim_transport.h>
#include "plain_binding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_device.h"
#include "counting_transport.h"
#include "cpu_time.h"
#include "image_scan.h"

namespace {

using namespace tarnwick;

constexpr double kSecondsPerExchange = 2e-3;
// The targets the figures are held to: the modelled update time at most this
// much above the protocol's minimum, and the host's CPU time per row.
constexpr double kRatioTarget = 1.0005;
constexpr double kHostTargetSum = 1.0e-6;
constexpr double kHostTargetCrc = 1.5e-6;

struct Run {
  BootloadResult result = Success;
  uint64_t writes = 0;
  uint64_t rows = 0;
  double cpuSeconds = 0;
};

Run ProgramOnce(const std::string &image, sim::ChecksumType checksum,
                std::vector<bench::RecordedExchange> *record) {
  auto device = bench::MakeBenchDevice(checksum);
  sim::SimTransport simulated(*device, {.maxPacketLength = bench::kBenchPacketLength});
  bench::CountingTransport counting(simulated, record);
  uint64_t rows = 0;
  const TransportBinding binding(counting, [&rows](uint8_t, uint16_t) { ++rows; });
  Run run;
  const double start = bench::ProcessCpuSeconds();
  run.result = CyBtldr_Program(image.c_str(), binding.record(), binding.progressCallback());
  run.cpuSeconds = bench::ProcessCpuSeconds() - start;
  run.writes = counting.writes();
  run.rows = rows;
  return run;
}

double ReplayOnce(const std::vector<bench::RecordedExchange> &exchanges,
                  sim::ChecksumType checksum) {
  auto device = bench::MakeBenchDevice(checksum);
  sim::SimTransport simulated(*device, {.maxPacketLength = bench::kBenchPacketLength});
  bench::CountingTransport counting(simulated);
  const double start = bench::ProcessCpuSeconds();
  const bool ok = bench::Replay(counting, exchanges);
  const double seconds = bench::ProcessCpuSeconds() - start;
  return ok ? seconds : -1;
}

void PrintHeader() {
  std::printf("%-7s %7s %-6s %7s %9s %9s %10s %10s %10s %9s %s\n", "image", "text MB", "check",
              "rows", "exchanges", "minimum", "total/row", "device/row", "host/row", "ratio",
              "targets");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--header") {
    PrintHeader();
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s --header | LABEL IMAGE sum|crc16 [REPETITIONS]\n", argv[0]);
    return 2;
  }
  const std::string label = argv[1];
  const std::string image = argv[2];
  const std::string checksumName = argv[3];
  const auto checksum = checksumName == "crc16" ? sim::ChecksumType::Crc16 : sim::ChecksumType::Sum;
  const int repetitions = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;

  const bench::ImageScan scan = bench::ScanImage(image, bench::kBenchPacketLength);
  if (!scan.ok) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], image.c_str());
    return 1;
  }
  std::vector<bench::RecordedExchange> exchanges;
  exchanges.reserve(scan.minimumExchanges + 16);
  const Run recorded = ProgramOnce(image, checksum, &exchanges);
  if (recorded.result != Success || recorded.rows != scan.rows) {
    std::fprintf(stderr, "%s: programming %s failed: %s\n", argv[0], image.c_str(),
                 CyBtldr_ResultText(recorded.result));
    return 1;
  }

  // Small images repeat more, so that every figure covers about 100000 rows.
  const uint64_t runs = std::max<uint64_t>(repetitions, 100000 / std::max<uint64_t>(scan.rows, 1));
  double bestRun = 1e300;
  double bestDevice = 1e300;
  for (uint64_t i = 0; i < runs; ++i) {
    const Run run = ProgramOnce(image, checksum, nullptr);
    const double device = ReplayOnce(exchanges, checksum);
    if (run.result != Success || device < 0) {
      std::fprintf(stderr, "%s: a timed run failed\n", argv[0]);
      return 1;
    }
    bestRun = std::min(bestRun, run.cpuSeconds);
    bestDevice = std::min(bestDevice, device);
  }
  const double host = std::max(0.0, bestRun - bestDevice);
  const double rows = static_cast<double>(scan.rows);
  const double ratio = (static_cast<double>(recorded.writes) * kSecondsPerExchange + host) /
                       (static_cast<double>(scan.minimumExchanges) * kSecondsPerExchange);
  const double hostTarget = checksum == sim::ChecksumType::Crc16 ? kHostTargetCrc : kHostTargetSum;
  const bool met = recorded.writes == scan.minimumExchanges && ratio <= kRatioTarget &&
                   host / rows <= hostTarget;
  std::printf("%-7s %7.2f %-6s %7llu %9llu %9llu %8.3fus %8.3fus %8.3fus %9.6f %s\n", label.c_str(),
              static_cast<double>(std::filesystem::file_size(image)) / 1e6, checksumName.c_str(),
              static_cast<unsigned long long>(scan.rows),
              static_cast<unsigned long long>(recorded.writes),
              static_cast<unsigned long long>(scan.minimumExchanges), bestRun / rows * 1e6,
              bestDevice / rows * 1e6, host / rows * 1e6, ratio, met ? "met" : "MISSED");
  return 0;
}
