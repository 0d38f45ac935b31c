// The block file between real files: layout at its offsets, round trips of
// many sizes, and damaged or missing files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/zip/zip_test_data.h"
#include "zip/lz77.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own new temporary directory, and TearDown removes it with all its contents,
// so tests can reuse the names "in", "pkg" and "out" freely.
class ZipBlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zipblockXXXXXX").string();
    // mkdtemp replaces the XXXXXX in tmpl's buffer in place, so dir takes the changed name. A null
    // result stops the test before any file is written.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  static void write_file(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<uint8_t> read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  // Packs `data` and reads it back; returns the package bytes.
  std::vector<uint8_t> round_trip(const std::vector<uint8_t>& data) {
    // The checks use EXPECT rather than ASSERT, so the helper still returns the package bytes for
    // the layout checks when a step fails.
    write_file(path("in"), data);
    EXPECT_EQ(write_block_file(path("in").c_str(), path("pkg").c_str()), kBlockFileOk);
    EXPECT_EQ(read_block_file(path("pkg").c_str(), path("out").c_str()), kBlockFileOk);
    EXPECT_TRUE(read_file(path("out")) == data);
    return read_file(path("pkg"));
  }

  // Reads a hand-made package; returns the result and what was printed.
  int read_package(const std::vector<uint8_t>& package, std::string* printed) {
    write_file(path("pkg"), package);
    // Only the read is captured, so a test can compare exactly what read_block_file printed.
    testing::internal::CaptureStdout();
    int r = read_block_file(path("pkg").c_str(), path("out").c_str());
    *printed = testing::internal::GetCapturedStdout();
    return r;
  }

  fs::path dir;
};

std::vector<uint8_t> header(int raw, int stored) {
  std::vector<uint8_t> h(kBlockHeaderSize);
  put_block_header(h.data(), raw, stored);
  return h;
}

void append(std::vector<uint8_t>* to, const std::vector<uint8_t>& bytes) {
  to->insert(to->end(), bytes.begin(), bytes.end());
}

// A compressed stream of `block`, as the writer stores it.
std::vector<uint8_t> stream_of(const std::vector<uint8_t>& block) {
  // The codec is static and shared by every call. The output buffer is the block size plus
  // kLz77OutputSlack, and a result of 0 or less gives an empty stream.
  static CCompressLZ77 codec;
  std::vector<uint8_t> out(block.size() + kLz77OutputSlack);
  int b = codec.compress(block.data(), static_cast<int>(block.size()), out.data());
  out.resize(b > 0 ? b : 0);
  return out;
}

// The header holds two little-endian 16-bit fields: raw length at offset 0 and stored length at
// offset 2. So 0x1234 and 0x0567 are written as 34 12 67 05.
TEST_F(ZipBlockFile, HeaderFieldsAreLittleEndianAtTheirOffsets) {
  std::vector<uint8_t> h = header(0x1234, 0x0567);
  EXPECT_EQ(kBlockRawLengthOffset, 0);
  EXPECT_EQ(kBlockStoredLengthOffset, 2);
  EXPECT_EQ(h, (std::vector<uint8_t>{0x34, 0x12, 0x67, 0x05}));
  EXPECT_EQ(block_raw_length(h.data()), 0x1234);
  EXPECT_EQ(block_stored_field(h.data()), 0x0567);
  EXPECT_FALSE(block_is_raw(h.data()));

  // kLz77MaxBlock does not fit in 16 bits and is written as zero. A header of four zero bytes
  // therefore reads back as a full-size block that is stored raw.
  std::vector<uint8_t> full = header(kLz77MaxBlock, kLz77MaxBlock);
  EXPECT_EQ(full, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(block_raw_length(full.data()), kLz77MaxBlock);
  EXPECT_TRUE(block_is_raw(full.data()));
}

// One byte cannot be compressed, so it is stored as header 1 0 1 0 followed by the byte. 300 noise
// bytes give header 2C 01 2C 01 (300 = 0x012C), then the bytes unchanged.
TEST_F(ZipBlockFile, SmallBlocksAreStoredRaw) {
  std::vector<uint8_t> one = {0x5A};
  EXPECT_EQ(round_trip(one), (std::vector<uint8_t>{1, 0, 1, 0, 0x5A}));

  std::vector<uint8_t> noise = make_data(DataKind::Incompressible, 300, 11);
  std::vector<uint8_t> expected = {0x2C, 0x01, 0x2C, 0x01};
  append(&expected, noise);
  EXPECT_EQ(round_trip(noise), expected);
}

TEST_F(ZipBlockFile, RawFullLastBlockIsStoredAsZeroZero) {
  // Block 1: zeros, compressed to 48 bytes; block 2: 65536 raw bytes.
  std::vector<uint8_t> data(kLz77MaxBlock, 0);
  append(&data, make_data(DataKind::Incompressible, kLz77MaxBlock, 12));
  std::vector<uint8_t> package = round_trip(data);
  // 4 header bytes + 48 stream bytes + 4 header bytes + kLz77MaxBlock raw bytes. The second header
  // therefore starts at 4 + 48 = 52.
  ASSERT_EQ(package.size(), 4u + 48u + 4u + kLz77MaxBlock);
  EXPECT_EQ(std::vector<uint8_t>(package.begin(), package.begin() + 4),
            (std::vector<uint8_t>{0, 0, 48, 0}));
  EXPECT_EQ(std::vector<uint8_t>(package.begin() + 52, package.begin() + 56),
            (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The reader must step over the stored length S, not stop where the stream's bits end. "xyz" is
// found only if the next header is read 40 bytes on, past the 0xA5 padding, and the empty printed
// output shows no error was reported.
TEST_F(ZipBlockFile, NextHeaderFollowsTheStoredBytes) {
  // R = 100 with its stream padded out to S = 40 bytes, then a raw "xyz".
  std::vector<uint8_t> block;
  for (int i = 0; i < 100; ++i) block.push_back(static_cast<uint8_t>('0' + i % 10));
  std::vector<uint8_t> stream = stream_of(block);
  ASSERT_GT(stream.size(), 0u);
  ASSERT_LE(stream.size(), 40u);
  stream.resize(40, 0xA5);
  std::vector<uint8_t> package = header(100, 40);
  append(&package, stream);
  append(&package, header(3, 3));
  append(&package, {'x', 'y', 'z'});

  std::string printed;
  ASSERT_EQ(read_package(package, &printed), kBlockFileOk);
  std::vector<uint8_t> expected = block;
  append(&expected, {'x', 'y', 'z'});
  EXPECT_EQ(read_file(path("out")), expected);
  EXPECT_EQ(printed, "");
}

TEST_F(ZipBlockFile, RoundTripsOfManySizes) {
  const DataKind kinds[] = {DataKind::Text, DataKind::SmallAlphabet, DataKind::Incompressible,
                            DataKind::Zeros};
  const size_t sizes[] = {
      0, 1, kLz77MaxBlock - 1, kLz77MaxBlock, kLz77MaxBlock + 1, 131071, 131072, 131073};
  uint32_t seed = 100;
  for (DataKind kind : kinds) {
    for (size_t n : sizes) {
      SCOPED_TRACE(std::string(data_kind_name(kind)) + " " + std::to_string(n));
      std::vector<uint8_t> data = make_data(kind, n, seed++);
      std::vector<uint8_t> package = round_trip(data);
      // Whole blocks, rounded up: 0 bytes make 0 blocks, 65536 make 1, and 65537 make 2. Noise is
      // stored raw, so its package is n plus 4 header bytes per block; for example, 131073 gives
      // 131085.
      size_t blocks = (n + kLz77MaxBlock - 1) / kLz77MaxBlock;
      if (kind == DataKind::Incompressible) {
        EXPECT_EQ(package.size(), n + 4 * blocks);
      }
      if (kind == DataKind::Text && n > 1000) {
        EXPECT_LT(package.size(), n * 3 / 4);
      }
    }
  }
}

TEST_F(ZipBlockFile, RoundTripOfSeveralMebibytes) {
  // Mixed content so that raw and compressed blocks alternate.
  std::vector<uint8_t> data = make_data(DataKind::Text, 1536 * 1024 + 7, 21);
  append(&data, make_data(DataKind::Incompressible, 1024 * 1024, 22));
  append(&data, make_data(DataKind::SmallAlphabet, 512 * 1024 + 3, 23));
  round_trip(data);
}

// Damaged packages: -3, "Decompress error" printed, no output left behind.
struct DamagedPackage {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Builds one valid single-block package of 5000 text bytes, and each damaged case is derived from
// it. At the end the undamaged package must still decode, which shows each refusal comes from its
// damage.
TEST_F(ZipBlockFile, DamagedPackagesAreRefused) {
  std::vector<uint8_t> text = make_data(DataKind::Text, 5000, 31);
  // Placeholder header; it is rebuilt once the stream length is known.
  std::vector<uint8_t> good = header(5000, 0);
  std::vector<uint8_t> stream = stream_of(text);
  ASSERT_GT(stream.size(), 10u);
  good = header(5000, static_cast<int>(stream.size()));
  append(&good, stream);

  std::vector<uint8_t> cut_data(good.begin(), good.end() - 1);
  std::vector<uint8_t> bad_stream = good;
  // Byte 4 is the first stream byte, just after the 4-byte header.
  bad_stream[4] |= 0x80;  // the first literal becomes a match with no window
  std::vector<uint8_t> trailing_header = good;
  // Two extra bytes are half of a second header.
  append(&trailing_header, {0x10, 0x00});
  std::vector<uint8_t> stored_too_long = header(5000, static_cast<int>(stream.size()) + 1);
  append(&stored_too_long, stream);
  // A raw full-size header followed by only 1000 of the 65536 bytes it promises.
  std::vector<uint8_t> raw_cut = header(kLz77MaxBlock, kLz77MaxBlock);
  raw_cut.resize(4 + 1000, 7);
  std::vector<uint8_t> zero_stored = header(100, 0);  // 0 bytes of stream for 100 bytes
  std::vector<uint8_t> too_short = header(6000, static_cast<int>(stream.size()));
  append(&too_short, stream);  // the stream ends after 5000 bytes

  const DamagedPackage cases[] = {
      {"header cut off", {0x10, 0x00}},
      {"data cut off", cut_data},
      {"stream damaged", bad_stream},
      {"second header cut off", trailing_header},
      {"stored length past the end", stored_too_long},
      {"raw block cut off", raw_cut},
      {"empty stream for a non-empty block", zero_stored},
      {"stream shorter than the block", too_short},
  };
  // Every case must return kBlockFileDamaged, print the message and one newline, and leave no
  // "out" file. Because the directory is shared across cases, a leftover file would also fail the
  // next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string printed;
    EXPECT_EQ(read_package(c.bytes, &printed), kBlockFileDamaged);
    EXPECT_EQ(printed, std::string(kDecompressErrorMessage) + "\n");
    EXPECT_FALSE(fs::exists(path("out")));
  }

  std::string printed;
  EXPECT_EQ(read_package(good, &printed), kBlockFileOk);
  EXPECT_EQ(read_file(path("out")), text);
}

TEST_F(ZipBlockFile, MissingFilesAndUnwritableDestinations) {
  write_file(path("in"), {1, 2, 3});
  const std::string nowhere = path("no-such-folder/out");
  // A missing source gives kBlockFileNoSource in both directions and creates no destination. A
  // destination inside a folder that does not exist gives kBlockFileNoDestination.
  EXPECT_EQ(read_block_file(path("missing").c_str(), path("out").c_str()), kBlockFileNoSource);
  EXPECT_FALSE(fs::exists(path("out")));
  EXPECT_EQ(write_block_file(path("missing").c_str(), path("pkg").c_str()), kBlockFileNoSource);
  EXPECT_FALSE(fs::exists(path("pkg")));

  EXPECT_EQ(write_block_file(path("in").c_str(), nowhere.c_str()), kBlockFileNoDestination);
  ASSERT_EQ(write_block_file(path("in").c_str(), path("pkg").c_str()), kBlockFileOk);
  EXPECT_EQ(read_block_file(path("pkg").c_str(), nowhere.c_str()), kBlockFileNoDestination);

  // A destination that is the source itself is refused before it is truncated.
  std::vector<uint8_t> package = read_file(path("pkg"));
  EXPECT_EQ(read_block_file(path("pkg").c_str(), path("pkg").c_str()), kBlockFileNoDestination);
  EXPECT_EQ(read_file(path("pkg")), package);
  EXPECT_EQ(write_block_file(path("in").c_str(), path("in").c_str()), kBlockFileNoDestination);
  EXPECT_EQ(read_file(path("in")), (std::vector<uint8_t>{1, 2, 3}));
}

// A zero-byte package holds no blocks. The read still succeeds and creates an empty output file.
TEST_F(ZipBlockFile, EmptyPackageGivesEmptyOutput) {
  std::string printed;
  EXPECT_EQ(read_package({}, &printed), kBlockFileOk);
  EXPECT_TRUE(fs::exists(path("out")));
  EXPECT_EQ(fs::file_size(path("out")), 0u);
}

}  // namespace
