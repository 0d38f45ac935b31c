// The codec on its own: the exact streams of known blocks, the length code,
// round trips, and damaged streams that must be refused without touching
// anything outside the block or the stored bytes.
#include "zip/lz77.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/zip/reference_encoder.h"
#include "tests/zip/zip_test_data.h"

namespace {

// "0 0110 0001" -> bytes, MSB first, the last byte padded with 0 bits.
std::vector<uint8_t> pack_bits(const std::string& bits) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

std::string bits_of(const std::vector<uint8_t>& bytes, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

std::string without_spaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

class ZipLz77 : public ::testing::Test {
 protected:
  // Returns the stream (empty when compress answered 0) and checks that
  // nothing was written past the documented slack.
  std::vector<uint8_t> compress(const std::vector<uint8_t>& block, int* result) {
    std::vector<uint8_t> out(block.size() + kLz77OutputSlack);
    *result = codec->compress(block.data(), static_cast<int>(block.size()), out.data());
    out.resize(*result > 0 ? *result : 0);
    return out;
  }

  // Decodes into a buffer of exactly `length` bytes from an exactly sized
  // copy of the stream, so ASan sees any access outside either.
  int decompress(const std::vector<uint8_t>& stream, int length, std::vector<uint8_t>* out) {
    out->assign(length, 0xEE);
    std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size() + 1]);
    std::copy(stream.begin(), stream.end(), in.get());
    return codec->decompress(out->data(), length, in.get(), static_cast<int>(stream.size()));
  }

  std::unique_ptr<CCompressLZ77> codec = std::make_unique<CCompressLZ77>();
};

// ---- Exact streams ----

TEST_F(ZipLz77, OneByteBlockIsNotShorterAndStaysRaw) {
  int result;
  compress({0x41}, &result);
  EXPECT_EQ(result, kCompressNotShorter);
}

TEST_F(ZipLz77, AbcabIsThreeLiteralsAndAMatchAtZero) {
  const std::string expected = "0 01100001 0 01100010 0 01100011 1 0 00";
  ASSERT_EQ(without_spaces(expected).size(), 31u);
  int result;
  std::vector<uint8_t> stream = compress(bytes_of("abcab"), &result);
  ASSERT_EQ(result, 4);
  EXPECT_EQ(bits_of(stream, 31), without_spaces(expected));
  EXPECT_EQ(stream, pack_bits(expected));  // the 32nd bit is padding 0
  EXPECT_EQ(stream, (std::vector<uint8_t>{0x30, 0x98, 0x8C, 0x70}));

  std::vector<uint8_t> out;
  ASSERT_EQ(decompress(stream, 5, &out), kDecompressOk);
  EXPECT_EQ(out, bytes_of("abcab"));
}

TEST_F(ZipLz77, FullBlockOfZerosDoublesItsMatchEachStep) {
  // Two literals, then matches of 2^j at position 0 with j-bit position
  // fields; the length code of 2^j is j-1 ones, a 0, and j-1 ones.
  std::string expected = "0 00000000 0 00000000";
  for (int j = 1; j <= 15; ++j) {
    expected += " 1 " + std::string(j - 1, '1') + "0" + std::string(j - 1, '1');
    expected += " " + std::string(j, '0');
  }
  // The last length code, as the format gives it for 32768.
  ASSERT_EQ(expected.substr(expected.size() - 47),
            "1 " + std::string(14, '1') + "0" + std::string(14, '1') + " " + std::string(15, '0'));
  const std::string flat = without_spaces(expected);
  ASSERT_EQ(flat.size(), 378u);

  int result;
  std::vector<uint8_t> block(kLz77MaxBlock, 0);
  std::vector<uint8_t> stream = compress(block, &result);
  ASSERT_EQ(result, 48);
  EXPECT_EQ(bits_of(stream, flat.size()), flat);
  EXPECT_EQ(stream, pack_bits(expected));

  std::vector<uint8_t> out;
  ASSERT_EQ(decompress(stream, kLz77MaxBlock, &out), kDecompressOk);
  EXPECT_EQ(out, block);
}

// Each row: nine distinct literals "abcdefghi" (W = 9, 4-bit position
// field), then a match of length L at position 0.
struct LengthCodeCase {
  int length;
  const char* code;
  bool shorter;  // whether that stream beats the 9 + L raw bytes
};

TEST_F(ZipLz77, LengthCodesOfTheTable) {
  const LengthCodeCase cases[] = {
      {2, "0", false},     {3, "10 0", false},  {4, "10 1", true},
      {5, "110 00", true}, {8, "110 11", true}, {9, "1110 000", true},
  };
  const std::string prefix = "abcdefghi";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string bits;
    for (char ch : prefix) {
      bits += " 0 ";
      for (int i = 7; i >= 0; --i) bits += ((ch >> i) & 1) ? '1' : '0';
    }
    bits += std::string(" 1 ") + c.code + " 0000";
    std::vector<uint8_t> block = bytes_of(prefix + prefix.substr(0, c.length));

    std::vector<uint8_t> out;
    ASSERT_EQ(decompress(pack_bits(bits), static_cast<int>(block.size()), &out), kDecompressOk);
    EXPECT_EQ(out, block);

    int result;
    std::vector<uint8_t> stream = compress(block, &result);
    if (c.shorter) {
      EXPECT_EQ(stream, pack_bits(bits));
    } else {
      EXPECT_EQ(result, kCompressNotShorter);
    }
  }
}

TEST_F(ZipLz77, LongestCandidateWinsAndNewestAmongEquals) {
  int result;
  std::vector<uint8_t> stream = compress(bytes_of("abxabyabxab"), &result);
  ASSERT_GT(result, 0);
  std::vector<uint8_t> out;
  ASSERT_EQ(decompress(stream, 11, &out), kDecompressOk);
  EXPECT_EQ(out, bytes_of("abxabyabxab"));
  // a b x, match(2)@0 (W=3: 2 bits), y; then at W=6 the older candidate 0
  // gives "abxab" (L=5) and beats the newer "ab" at 3.
  const std::string expected = "0 01100001 0 01100010 0 01111000 1 0 00 0 01111001 1 110 00 000";
  EXPECT_EQ(stream, pack_bits(expected));

  // Both candidates give only "ab": the newer one, position 3, is taken.
  stream = compress(bytes_of("abxabyabz"), &result);
  ASSERT_GT(result, 0);
  const std::string newest = "0 01100001 0 01100010 0 01111000 1 0 00 0 01111001 1 0 011";
  EXPECT_EQ(bits_of(stream, without_spaces(newest).size()), without_spaces(newest));
}

TEST_F(ZipLz77, LengthLimitsAndEmptyBlocks) {
  std::vector<uint8_t> big(kLz77MaxBlock + 1, 0);
  std::vector<uint8_t> out(big.size() + kLz77OutputSlack);
  EXPECT_EQ(codec->compress(big.data(), kLz77MaxBlock + 1, out.data()), kCompressTooLong);
  EXPECT_EQ(codec->decompress(out.data(), kLz77MaxBlock + 1, big.data(), 10), kDecompressFailed);
  EXPECT_EQ(codec->compress(big.data(), 0, out.data()), kCompressNotShorter);
  EXPECT_EQ(codec->decompress(out.data(), 0, nullptr, 0), kDecompressOk);
}

// ---- Round trips ----

TEST_F(ZipLz77, RoundTripsOfManyKindsAndSizes) {
  const DataKind kinds[] = {DataKind::Text, DataKind::SmallAlphabet, DataKind::Incompressible,
                            DataKind::Zeros};
  const int sizes[] = {2, 3, 17, 255, 256, 4096, 65535, kLz77MaxBlock};
  uint32_t seed = 1;
  for (DataKind kind : kinds) {
    for (int n : sizes) {
      SCOPED_TRACE(std::string(data_kind_name(kind)) + " " + std::to_string(n));
      std::vector<uint8_t> block = make_data(kind, n, seed++);
      int result;
      std::vector<uint8_t> stream = compress(block, &result);
      ASSERT_GE(result, 0);
      ASSERT_LT(result, n);
      if (kind == DataKind::Incompressible && n >= 256) {
        EXPECT_EQ(result, kCompressNotShorter);
      }
      if ((kind == DataKind::Text || kind == DataKind::Zeros) && n >= 256) {
        EXPECT_GT(result, 0);
      }
      if (result == 0) continue;
      std::vector<uint8_t> out;
      ASSERT_EQ(decompress(stream, n, &out), kDecompressOk);
      ASSERT_EQ(out, block);
    }
  }
}

// Data that makes long chains and long matches: small alphabets, short
// periods, runs broken by single bytes, text, noise.
TEST_F(ZipLz77, SameStreamAsTheStepByStepEncoder) {
  std::mt19937 rng(77);
  std::vector<std::vector<uint8_t>> blocks;
  for (int alphabet : {2, 3, 5}) {
    std::vector<uint8_t> b(20000);
    for (auto& x : b) x = static_cast<uint8_t>(rng() % alphabet);
    blocks.push_back(b);
  }
  for (int period : {2, 3, 7, 64}) {
    std::vector<uint8_t> b(30000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i % period + 1);
    blocks.push_back(b);
  }
  std::vector<uint8_t> runs;
  while (runs.size() < 40000) {
    runs.insert(runs.end(), rng() % 40 + 1, static_cast<uint8_t>(rng() % 3));
    runs.push_back(static_cast<uint8_t>(rng() % 2 + 7));
  }
  blocks.push_back(runs);
  blocks.push_back(make_data(DataKind::Text, kLz77MaxBlock, 41));
  blocks.push_back(make_data(DataKind::Text, 777, 42));
  blocks.push_back(make_data(DataKind::Incompressible, 5000, 43));
  std::vector<uint8_t> mixed = make_data(DataKind::Text, 30000, 44);
  for (size_t i = 0; i < mixed.size(); i += 97) mixed[i] = static_cast<uint8_t>(rng());
  blocks.push_back(mixed);
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    int result;
    std::vector<uint8_t> stream = compress(blocks[i], &result);
    ASSERT_EQ(stream, reference_compress(blocks[i]));
  }
}

TEST_F(ZipLz77, EveryBlockIsCodedOnItsOwn) {
  std::vector<uint8_t> a = make_data(DataKind::Text, 20000, 7);
  std::vector<uint8_t> b = make_data(DataKind::Text, 30000, 8);
  int ra, rb, ra2;
  std::vector<uint8_t> first = compress(a, &ra);
  compress(b, &rb);
  std::vector<uint8_t> again = compress(a, &ra2);
  ASSERT_GT(ra, 0);
  EXPECT_EQ(ra, ra2);
  EXPECT_EQ(first, again);
  // A fresh instance gives the same stream as the reused one.
  CCompressLZ77* fresh = new CCompressLZ77;
  std::vector<uint8_t> out(a.size() + kLz77OutputSlack);
  ASSERT_EQ(fresh->compress(a.data(), static_cast<int>(a.size()), out.data()), ra);
  out.resize(ra);
  EXPECT_EQ(out, first);
  delete fresh;
}

// ---- Damaged streams ----

struct DamagedCase {
  const char* name;
  const char* bits;
  int length;
  int expected;
  const char* output;  // expected block when it decodes
};

TEST_F(ZipLz77, HandMadeStreams) {
  const std::string ones15(15, '1');
  const std::string zeros15(15, '0');
  const std::string max_match = "0 00000000 1 " + ones15 + "0 111111111111110";  // L = 65535
  const std::string too_many_ones = "0 01100001 1 " + std::string(16, '1') + "0 0000000000000000";
  const std::string long_overrun = "0 01100001 1 " + ones15 + "0 " + zeros15;  // L = 32769
  const DamagedCase cases[] = {
      {"first token is a match", "1 0", 2, kDecompressFailed, nullptr},
      {"position at the window fill", "0 01100001 0 01100010 0 01100011 1 0 11", 5,
       kDecompressFailed, nullptr},
      {"position past the window fill",
       "0 01100001 0 01100010 0 01100011 0 01100100 0 01100101 1 0 110", 7, kDecompressFailed,
       nullptr},
      {"match runs past the block", "0 01100001 0 01100010 1 10 0 0", 4, kDecompressFailed,
       nullptr},
      {"overlapping source is well defined", "0 01100001 0 01100010 1 10 0 0", 5, kDecompressOk,
       "ababa"},
      {"sixteen leading ones", too_many_ones.c_str(), 100, kDecompressFailed, nullptr},
      {"longest code overruns a short block", long_overrun.c_str(), 100, kDecompressFailed,
       nullptr},
      {"ends inside a literal", "0 0110", 1, kDecompressFailed, nullptr},
      // These end exactly on a byte boundary, so no padding bit completes them.
      {"ends inside a length code", "0 01100001 0 01100010 1 11111", 6, kDecompressFailed, nullptr},
      {"ends inside a position field",
       "0 01100001 0 01100010 0 01100011 0 01100100 0 01100101 1 0 0", 7, kDecompressFailed,
       nullptr},
      {"ends before the block is complete", "0 01100001 0 01100010", 3, kDecompressFailed, nullptr},
      {"trailing bits are padding", "0 01100001 0 01100010 1111 1111", 2, kDecompressOk, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    EXPECT_EQ(decompress(pack_bits(c.bits), c.length, &out), c.expected);
    if (c.output) {
      EXPECT_EQ(out, bytes_of(c.output));
    }
  }

  // The longest length code (15 ones) still decodes when it fits.
  std::vector<uint8_t> out;
  ASSERT_EQ(decompress(pack_bits(max_match), kLz77MaxBlock, &out), kDecompressOk);
  EXPECT_EQ(out, std::vector<uint8_t>(kLz77MaxBlock, 0));
  // All ones: a match with no window and an endless length code.
  EXPECT_EQ(decompress(std::vector<uint8_t>(64, 0xFF), 100, &out), kDecompressFailed);
}

TEST_F(ZipLz77, TruncatedStreamsAreRefused) {
  const std::vector<uint8_t> blocks[] = {bytes_of("abcab"), make_data(DataKind::Text, 4096, 3),
                                         std::vector<uint8_t>(kLz77MaxBlock, 0),
                                         make_data(DataKind::SmallAlphabet, 3000, 4)};
  for (const auto& block : blocks) {
    int result;
    std::vector<uint8_t> stream = compress(block, &result);
    ASSERT_GT(result, 0);
    // Every byte of a stream carries at least one needed bit.
    for (int cut = 0; cut < result; ++cut) {
      SCOPED_TRACE(cut);
      std::vector<uint8_t> shorter(stream.begin(), stream.begin() + cut);
      std::vector<uint8_t> out;
      ASSERT_EQ(decompress(shorter, static_cast<int>(block.size()), &out), kDecompressFailed);
    }
  }
}

TEST_F(ZipLz77, BitFlipsStayInsideTheBlock) {
  const std::vector<uint8_t> blocks[] = {make_data(DataKind::Text, 1500, 5),
                                         make_data(DataKind::SmallAlphabet, 700, 6)};
  for (const auto& block : blocks) {
    int result;
    std::vector<uint8_t> stream = compress(block, &result);
    ASSERT_GT(result, 0);
    int refused = 0;
    for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
      std::vector<uint8_t> damaged = stream;
      damaged[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
      std::vector<uint8_t> out;
      int r = decompress(damaged, static_cast<int>(block.size()), &out);
      ASSERT_TRUE(r == kDecompressOk || r == kDecompressFailed);
      refused += r == kDecompressFailed;
    }
    // Flipping the first bit turns the first literal into a match with no
    // window, so at least that one is refused.
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
