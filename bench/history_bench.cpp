// What a row of the history costs a run: Record into a file that already holds
// rows (one connection opened, migrated check, inserted and closed per call, as
// each device run does), its SHA-256 of a firmware-sized file, and List.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarnwick/history/history.h"

namespace th = tarnwick::history;
namespace fs = std::filesystem;

namespace {

th::Row Sample(int i) {
  th::Row row;
  row.start = th::Time(std::chrono::seconds(1'800'000'000 + i));
  row.end = row.start + std::chrono::seconds(40);
  row.duration = std::chrono::milliseconds(40'000);
  row.program = "bench";
  row.programVersion = "0";
  row.action = "program";
  row.model = "model";
  row.port = "1-" + std::to_string(i % 8);
  row.file = th::FileFacts{"image.cyacd", 65'536, std::string(64, '0')};
  row.exitName = "success";
  return row;
}

fs::path Fresh(const char *name) {
  fs::path file = fs::temp_directory_path() / (std::string("tarnwick-bench-") + name + ".sqlite");
  for (const char *suffix : {"", "-wal", "-shm"}) {
    fs::remove(file.string() + suffix);
  }
  return file;
}

void BM_Record(benchmark::State &state) {
  th::History history(Fresh("record"));
  int i = 0;
  for (auto _ : state) {
    std::string warning = history.Record(Sample(i++));
    if (!warning.empty()) {
      state.SkipWithError(warning.c_str());
      break;
    }
  }
}
BENCHMARK(BM_Record);

void BM_ListLatest20Of(benchmark::State &state) {
  th::History history(Fresh("list"));
  for (int i = 0; i < state.range(0); ++i) {
    history.Record(Sample(i));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(history.List({20, std::nullopt}));
  }
}
BENCHMARK(BM_ListLatest20Of)->Arg(100)->Arg(10'000);

void BM_Sha256(benchmark::State &state) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5a);
  for (auto _ : state) {
    benchmark::DoNotOptimize(th::Sha256Hex(bytes));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
