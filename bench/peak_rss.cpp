// Programs one .cyacd image once over the simulated device and prints the
// process's peak resident set (ru_maxrss, KiB), before and after the run.
// The device's flash is the same size whatever the image, so the growth
// between two images is the host's.
//
// Usage: tarnwick-peak-rss IMAGE sum|crc16

#include <tarnwick/cybtldr.h>
#include <tarnwick/sim/sim_transport.h>
#include "plain_binding.h"

#include <cstdio>
#include <string>

#include "bench_device.h"
#include "cpu_time.h"

int main(int argc, char **argv) {
  using namespace tarnwick;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IMAGE sum|crc16\n", argv[0]);
    return 2;
  }
  const auto checksum =
      std::string(argv[2]) == "crc16" ? sim::ChecksumType::Crc16 : sim::ChecksumType::Sum;
  auto device = bench::MakeBenchDevice(checksum);
  sim::SimTransport transport(*device, {.maxPacketLength = bench::kBenchPacketLength});
  const TransportBinding binding(transport);
  const long before = bench::PeakRssKib();
  const BootloadResult result = CyBtldr_Program(argv[1], binding.record(), nullptr);
  const long after = bench::PeakRssKib();
  if (result != Success) {
    std::fprintf(stderr, "%s: programming failed: %s\n", argv[0], CyBtldr_ResultText(result));
    return 1;
  }
  std::printf("%ld %ld\n", before, after);
  return 0;
}
