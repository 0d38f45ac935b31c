// Container cost for the largest record (the recent list, 43604 bytes) and
// the document record, both directions.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/settings.h"

namespace {

void BM_Encipher(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::vector<uint8_t> rec(static_cast<size_t>(len), 0x42);
  // container_size gives the size of the enciphered image for a record of len bytes, so
  // encipher_record gets exactly that much room.
  std::vector<uint8_t> out(container_size(len));
  for (auto _ : state) {
    int made = encipher_record(rec.data(), len, out.data(), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(made);
  }
  // The rate counts record bytes, not the larger container bytes.
  state.SetBytesProcessed(state.iterations() * len);
}
BENCHMARK(BM_Encipher)->Arg(kDocSettingsSize)->Arg(kRecentSize);

void BM_Decipher(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::vector<uint8_t> rec(static_cast<size_t>(len), 0x42);
  std::vector<uint8_t> image(container_size(len));
  // The image is built once, untimed. Each iteration deciphers the same image back into rec,
  // overwriting it.
  encipher_record(rec.data(), len, image.data(), static_cast<int>(image.size()));
  for (auto _ : state) {
    int got = decipher_record(image.data(), image.size(), rec.data(), len);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * len);
}
BENCHMARK(BM_Decipher)->Arg(kDocSettingsSize)->Arg(kRecentSize);

}  // namespace
