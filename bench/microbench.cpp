// Micro-benchmarks of the per-row steps, for profiling: the packet checksum,
// one row programmed and verified (over the simulated device, and over a
// transport that answers at once so only the host is timed), and the reader.

#include <benchmark/benchmark.h>
#include <tarnwick/cybtldr.h>
#include <tarnwick/sim/sim_transport.h>
#include "plain_binding.h"
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>

#include "bench_device.h"
#include "checksum.h"
#include "packet_checksum_type.h"
#include "tarnwick/tools/cyacd_writer.h"

namespace {

using namespace tarnwick;

constexpr uint32_t kSiliconId = 0x1E9602A8;

std::array<uint8_t, 128> RowData() {
  std::array<uint8_t, 128> data{};
  std::iota(data.begin(), data.end(), uint8_t{7});
  return data;
}

void BM_PacketChecksum(benchmark::State &state) {
  const auto checksumType = static_cast<int32_t>(state.range(0));
  const auto data = RowData();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bootloader::PacketChecksum({data.data(), 57}, checksumType));
  }
  state.SetBytesProcessed(state.iterations() * 57);
}
BENCHMARK(BM_PacketChecksum)->ArgName("crc")->Arg(0)->Arg(1);

// A device that answers every command with success at once: response size
// from the read, verify checksum 0.
class InstantTransport final : public PacketTransport {
 public:
  int32_t Write(std::span<const uint8_t>) override { return 0; }
  int32_t Read(std::span<uint8_t> buffer) override {
    std::fill(buffer.begin(), buffer.end(), 0);
    buffer[0] = 0x01;
    buffer[2] = static_cast<uint8_t>(buffer.size() - 7);
    buffer.back() = 0x17;
    return 0;
  }
  uint32_t MaxPacketLength() const override { return bench::kBenchPacketLength; }
};

void BM_ProgramAndVerifyRow_InstantDevice(benchmark::State &state) {
  bootloader::SetPacketChecksumType(static_cast<int32_t>(state.range(0)));
  InstantTransport instant;
  const TransportBinding binding(instant);
  // The instant device reports silicon ID 0 and version 0: only the
  // transport is needed, so the check results are ignored.
  CyBtldr_StartBootloadOperation(binding.record(), 0, 0, nullptr);
  const auto data = RowData();
  for (auto _ : state) {
    // Get Flash Size answers rows 0..0, which row 0 passes (asked each time).
    benchmark::DoNotOptimize(CyBtldr_ProgramRow(0, 0, data.data(), 128));
    benchmark::DoNotOptimize(CyBtldr_VerifyRow(0, 0, 0));
  }
  CyBtldr_EndBootloadOperation();
  bootloader::SetPacketChecksumType(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramAndVerifyRow_InstantDevice)->ArgName("crc")->Arg(0)->Arg(1);

void BM_ProgramAndVerifyRow_SimulatedDevice(benchmark::State &state) {
  const bool crc = state.range(0) != 0;
  bootloader::SetPacketChecksumType(crc ? 1 : 0);
  auto device = bench::MakeBenchDevice(crc ? sim::ChecksumType::Crc16 : sim::ChecksumType::Sum);
  sim::SimTransport transport(*device, {.maxPacketLength = bench::kBenchPacketLength});
  const TransportBinding binding(transport);
  if (CyBtldr_StartBootloadOperation(binding.record(), kSiliconId, 0, nullptr) != Success) {
    state.SkipWithError("Start failed");
  }
  const auto data = RowData();
  const uint8_t expected =
      static_cast<uint8_t>(0x100 - std::accumulate(data.begin(), data.end(), 0u) % 0x100);
  for (auto _ : state) {
    if (CyBtldr_ProgramRow(0, 5, data.data(), 128) != Success ||
        CyBtldr_VerifyRow(0, 5, expected) != Success) {
      state.SkipWithError("row failed");
      break;
    }
  }
  CyBtldr_EndBootloadOperation();
  bootloader::SetPacketChecksumType(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgramAndVerifyRow_SimulatedDevice)->ArgName("crc")->Arg(0)->Arg(1);

void BM_ReadAndParseRows(benchmark::State &state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tarnwick-microbench-" + std::to_string(getpid()) + ".cyacd");
  tools::CyacdOptions options;
  options.arrays = {tools::FlashArray{0, 0, 4096}};
  tools::WriteCyacd(options, path);
  char line[768];
  uint8_t data[768];
  for (auto _ : state) {
    uint32_t length = 0;
    CyBtldr_OpenDataFile(path.c_str());
    CyBtldr_ReadLine(&length, line);
    while (CyBtldr_ReadLine(&length, line) == Success) {
      uint8_t arrayId = 0;
      uint16_t rowNum = 0;
      uint16_t size = 0;
      uint8_t checksum = 0;
      CyBtldr_ParseRowData(length, line, &arrayId, &rowNum, data, &size, &checksum);
      benchmark::DoNotOptimize(checksum);
    }
    CyBtldr_CloseDataFile();
  }
  state.SetItemsProcessed(state.iterations() * 4096);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadAndParseRows);

}  // namespace

BENCHMARK_MAIN();
