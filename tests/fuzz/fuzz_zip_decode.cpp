// Feeds arbitrary streams to the decoder. Input: two bytes of decoded
// length (little-endian; 0 stands for 65536), then the stream. The output
// buffer is exactly that long, so ASan sees any write outside the block.
// A stream that decodes is coded again, and the new stream must decode to
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zip/lz77.h"

namespace {

constexpr size_t kLengthPrefix = 2;

CCompressLZ77* codec() {
  static CCompressLZ77* c = new CCompressLZ77;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kLengthPrefix) return 0;
  int length = data[0] | (data[1] << 8);
  if (length == 0) length = kLz77MaxBlock;
  std::vector<uint8_t> stream(data + kLengthPrefix, data + size);
  std::vector<uint8_t> out(static_cast<size_t>(length));
  int r = codec()->decompress(out.data(), length, stream.data(), static_cast<int>(stream.size()));
  if (r != kDecompressOk && r != kDecompressFailed) abort();
  if (r != kDecompressOk) return 0;

  std::vector<uint8_t> again(out.size() + kLz77OutputSlack);
  int b = codec()->compress(out.data(), length, again.data());
  if (b < 0 || b >= length) abort();
  if (b == 0) return 0;
  again.resize(static_cast<size_t>(b));
  std::vector<uint8_t> back(out.size());
  if (codec()->decompress(back.data(), length, again.data(), b) != kDecompressOk) abort();
  if (back != out) abort();
  return 0;
}
