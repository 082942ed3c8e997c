// What checking a firmware file's signature costs before a flash: the
// prehashed form (BLAKE2b-512, then Ed25519 over the hash) and the legacy one
// (Ed25519 over the bytes), from a demo-sized image up to the largest one the
// programs read (64 MiB).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarnwick/signing/signer.h"
#include "tarnwick/signing/verify.h"

namespace {

using namespace tarnwick::signing;

void BM_VerifyPrehashed(benchmark::State &state) {
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  const KeyPair pair = GenerateKeyPair();
  const std::string signature =
      SignatureFileText(Sign(data, pair.secretKey, "file:bench.cyacd"), "bench");
  const std::vector<PublicKey> trusted = {pair.publicKey};
  for (auto _ : state) {
    const Verification result = Verify(data, signature, trusted);
    if (!result.good()) state.SkipWithError("the signature does not verify");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VerifyPrehashed)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_SignPrehashed(benchmark::State &state) {
  const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
  const KeyPair pair = GenerateKeyPair();
  for (auto _ : state) benchmark::DoNotOptimize(Sign(data, pair.secretKey, "file:bench.cyacd"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SignPrehashed)->Arg(64 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
