// LZ77 codec speed beside zlib levels 1 and 6 on the same data.
// Text: generated prose-like text. Binary: the first 2 MiB of a large
// system executable file (machine code and tables, what an update package
// holds); this benchmark's own executable when that is missing. Rates are of uncompressed
// bytes; the "ratio" counter is output size / input size (LZ77 counted as
// the block file it would write, headers included).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/zip/zip_test_data.h"
#include "zip/lz77.h"

namespace {

// 2 MiB = 2097152 bytes. The text sample is exactly this size, and the binary sample is at most
// this size.
constexpr size_t kSampleSize = 2 * 1024 * 1024;
enum SampleKind { kText = 0, kBinary = 1 };

std::vector<uint8_t> load_binary() {
  // The candidates are tried in order, and the first file that opens wins.
  const char* candidates[] = {"/usr/bin/cmake", "/proc/self/exe"};
  std::vector<uint8_t> data(kSampleSize);
  for (const char* path : candidates) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) continue;
    size_t n = fread(data.data(), 1, data.size(), f);
    fclose(f);
    // A file shorter than 2 MiB gives a shorter sample. If no candidate opens, the sample is
    // empty.
    data.resize(n);
    return data;
  }
  data.clear();
  return data;
}

const std::vector<uint8_t>& sample(int kind) {
  // Both samples are function statics, built on first use and then shared by every benchmark and
  // argument.
  static const std::vector<uint8_t> text = make_text(kSampleSize, 2024);
  static const std::vector<uint8_t> binary = load_binary();
  return kind == kText ? text : binary;
}

const char* sample_name(int kind) { return kind == kText ? "text" : "binary"; }

// The sample cut into blocks as the block file writer does.
struct Lz77Packed {
  std::vector<std::vector<uint8_t>> streams;  // empty when stored raw
  // The uncompressed length of each block. Decompression needs it, and raw blocks are copied by
  // it.
  std::vector<int> lengths;
  // The sum of a header plus a payload for every block, which is the size the block file would
  // have.
  size_t file_size = 0;
};

Lz77Packed pack_lz77(CCompressLZ77& codec, const std::vector<uint8_t>& data) {
  Lz77Packed p;
  // One output buffer is reused for every block. The slack leaves room for output that grows past
  // the block size.
  std::vector<uint8_t> out(kLz77MaxBlock + kLz77OutputSlack);
  for (size_t at = 0; at < data.size(); at += kLz77MaxBlock) {
    // Every block is kLz77MaxBlock bytes except the last, which takes whatever remains of the
    // sample.
    int n = static_cast<int>(std::min<size_t>(kLz77MaxBlock, data.size() - at));
    int b = codec.compress(data.data() + at, n, out.data());
    // A result of zero or less means the block is stored raw. It is kept as an empty stream and
    // costs its uncompressed n bytes in file_size.
    p.streams.emplace_back(out.begin(), out.begin() + (b > 0 ? b : 0));
    p.lengths.push_back(n);
    p.file_size += kBlockHeaderSize + (b > 0 ? b : n);
  }
  return p;
}

void BM_Lz77Compress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(static_cast<int>(state.range(0)));
  auto codec = std::make_unique<CCompressLZ77>();
  Lz77Packed p;
  for (auto _ : state) {
    p = pack_lz77(*codec, data);
    benchmark::DoNotOptimize(p.file_size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // p comes from the last iteration. Every iteration packs the same data, so the ratio is the same
  // for each of them.
  state.counters["ratio"] = static_cast<double>(p.file_size) / data.size();
  state.SetLabel(sample_name(static_cast<int>(state.range(0))));
}

void BM_Lz77Decompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(static_cast<int>(state.range(0)));
  auto codec = std::make_unique<CCompressLZ77>();
  // Packing happens once, outside timing, so the loop measures decompression alone.
  Lz77Packed p = pack_lz77(*codec, data);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    size_t at = 0;
    for (size_t i = 0; i < p.streams.size(); ++i) {
      const auto& s = p.streams[i];
      // Raw blocks are copied straight from the sample into their place in the output.
      if (s.empty()) {
        std::copy(data.begin() + at, data.begin() + at + p.lengths[i], out.begin() + at);
      } else if (codec->decompress(out.data() + at, p.lengths[i], s.data(),
                                   static_cast<int>(s.size())) != kDecompressOk) {
        state.SkipWithError("decompress failed");
        return;
      }
      // at advances by the uncompressed length, so each block lands at its offset in out.
      at += p.lengths[i];
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The whole output is compared with the sample once, after timing, so a decoding error is
  // reported rather than timed.
  if (out != data) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(p.file_size) / data.size();
  state.SetLabel(sample_name(static_cast<int>(state.range(0))));
}

std::vector<uint8_t> zlib_pack(const std::vector<uint8_t>& data, int level) {
  // compressBound is zlib's worst-case output size. compress2 replaces size with the bytes
  // actually written, and resize trims the vector to that.
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), data.size(), level);
  out.resize(size);
  return out;
}

void BM_ZlibCompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(static_cast<int>(state.range(0)));
  int level = static_cast<int>(state.range(1));
  std::vector<uint8_t> packed;
  for (auto _ : state) {
    packed = zlib_pack(data, level);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / data.size();
  state.SetLabel(sample_name(static_cast<int>(state.range(0))));
}

void BM_ZlibDecompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(static_cast<int>(state.range(0)));
  std::vector<uint8_t> packed = zlib_pack(data, static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    // size is reset on each iteration because uncompress overwrites it with the number of bytes
    // produced.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("uncompress failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / data.size();
  state.SetLabel(sample_name(static_cast<int>(state.range(0))));
}

}  // namespace

// The argument picks the sample: kText (0) or kBinary (1).
BENCHMARK(BM_Lz77Compress)->Arg(kText)->Arg(kBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz77Decompress)->Arg(kText)->Arg(kBinary)->Unit(benchmark::kMillisecond);
// The second argument is the zlib level, so each sample runs at levels 1 and 6.
BENCHMARK(BM_ZlibCompress)
    ->Args({kText, 1})
    ->Args({kText, 6})
    ->Args({kBinary, 1})
    ->Args({kBinary, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDecompress)
    ->Args({kText, 1})
    ->Args({kText, 6})
    ->Args({kBinary, 1})
    ->Args({kBinary, 6})
    ->Unit(benchmark::kMillisecond);
