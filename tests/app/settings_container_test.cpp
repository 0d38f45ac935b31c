// The enciphered container: sizes, trailer and key layout, round trips and
// damaged images.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "tests/app/settings_test_util.h"

namespace {

// Byte i is i·31 + salt + i/256, truncated to 8 bits; i·31 repeats every 256 bytes, so the i/256
// term shifts each 256-byte chunk: with salt 1, byte 0 is 1 and byte 256 is 2.
Bytes pattern(int len, uint8_t salt) {
  Bytes b(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) b[i] = static_cast<uint8_t>(i * 31 + salt + (i >> 8));
  return b;
}

Bytes encipher(const Bytes& rec) {
  // The output buffer is sized by container_size, and encipher_record must fill exactly that many
  // bytes.
  Bytes out(container_size(static_cast<int>(rec.size())));
  int made = encipher_record(rec.data(), static_cast<int>(rec.size()), out.data(),
                             static_cast<int>(out.size()));
  EXPECT_EQ(made, static_cast<int>(out.size()));
  return out;
}

// The five trailer masks that follow a seed.
std::vector<uint32_t> masks_after(int32_t seed) {
  std::vector<uint32_t> m;
  // Mask k is the k-th value after the seed: m[0] = random_step(seed), m[1] = random_step(m[0]),
  // and so on to m[4].
  for (int i = 0; i < 5; ++i) m.push_back(static_cast<uint32_t>(seed = random_step(seed)));
  return m;
}

// The last 24 bytes of an image are six little-endian 32-bit words: chunk count, plain chunk size,
// enciphered chunk size, remainder size, enciphered remainder size, seed; only the seed is stored
// unmasked.
struct Trailer {
  uint32_t n, plain_chunk, c, r, e, seed;
};

Trailer unmask_trailer(const Bytes& file) {
  size_t t = file.size() - 24;
  int32_t seed = static_cast<int32_t>(le32(file, t + 20));
  auto m = masks_after(seed);
  return {le32(file, t) ^ m[0],      le32(file, t + 4) ^ m[1],  le32(file, t + 8) ^ m[2],
          le32(file, t + 12) ^ m[3], le32(file, t + 16) ^ m[4], static_cast<uint32_t>(seed)};
}

// Rewrites the trailer with the masks of its own seed (or of a new one).
void remask_trailer(Bytes& file, const Trailer& v) {
  size_t t = file.size() - 24;
  // Masks come from v.seed, so a changed seed re-derives all five and the trailer stays readable;
  // only the field the caller altered is then wrong.
  auto m = masks_after(static_cast<int32_t>(v.seed));
  set_le32(file, t, v.n ^ m[0]);
  set_le32(file, t + 4, v.plain_chunk ^ m[1]);
  set_le32(file, t + 8, v.c ^ m[2]);
  set_le32(file, t + 12, v.r ^ m[3]);
  set_le32(file, t + 16, v.e ^ m[4]);
  set_le32(file, t + 20, v.seed);
}

TEST(Container, SizeOfEachRecordLength) {
  struct Case {
    int len;
    size_t size;
  } cases[] = {
      {2068, 2232}, {4096, 4376}, {43604, 46360},  // the three records
      {0, 24},      {1, 40},      {15, 40},       {16, 56}, {255, 280}, {256, 296}, {257, 312},
  };
  for (const Case& c : cases) EXPECT_EQ(container_size(c.len), c.size) << c.len;
  EXPECT_EQ(container_size(kOptionsSize), static_cast<size_t>(kOptionsFileSize));
  EXPECT_EQ(container_size(kRecentSize), static_cast<size_t>(kRecentFileSize));
  EXPECT_EQ(container_size(kDocSettingsSize), static_cast<size_t>(kDocFileSize));
}

TEST(Container, RoundTripsEveryLayout) {
  // No chunk, only full chunks, chunks plus remainders of every padding shape.
  for (int len : {1, 15, 16, 20, 255, 256, 257, 512, 2068, 4096, 43604}) {
    Bytes rec = pattern(len, static_cast<uint8_t>(len));
    Bytes file = encipher(rec);
    Bytes back(rec.size(), 0xEE);
    ASSERT_EQ(decipher_record(file.data(), file.size(), back.data(), len), 0) << len;
    EXPECT_EQ(back, rec) << len;
  }
}

TEST(Container, TrailerHoldsMaskedSizesAndTheSeed) {
  struct Case {
    int len;
    Trailer want;  // seed not compared
  } cases[] = {
      {2068, {8, 256, 272, 20, 32, 0}},
      {4096, {16, 256, 272, 0, 272, 0}},  // no remainder: e' repeats c
      {43604, {170, 256, 272, 84, 96, 0}},
      {20, {0, 256, 0, 20, 32, 0}},  // no full chunk: c is 0
  };
  for (const Case& c : cases) {
    Bytes file = encipher(pattern(c.len, 1));
    Trailer t = unmask_trailer(file);
    EXPECT_EQ(t.n, c.want.n) << c.len;
    EXPECT_EQ(t.plain_chunk, c.want.plain_chunk) << c.len;
    EXPECT_EQ(t.c, c.want.c) << c.len;
    EXPECT_EQ(t.r, c.want.r) << c.len;
    EXPECT_EQ(t.e, c.want.e) << c.len;
    EXPECT_GT(static_cast<int32_t>(t.seed), 0);
    EXPECT_LT(static_cast<int32_t>(t.seed), 2147483647);
    // The cipher generator is left at x5.
    EXPECT_EQ(g_settings.cipher_random, static_cast<int32_t>(masks_after(t.seed)[4]));
  }
}

TEST(Container, KeyIsTheDigitsThenLowBytesOfTheEightValuesAfterTheSeed) {
  Bytes rec = pattern(2068, 9);
  Bytes file = encipher(rec);
  // The seed sits unmasked in the image's last four bytes.
  int32_t s = static_cast<int32_t>(le32(file, file.size() - 4));
  uint8_t key[16];
  memcpy(key, kContainerKeyDigits, 8);
  // Both the masks and the last eight key bytes come from the same run of values after the seed;
  // the key takes only each value's low byte.
  for (int i = 8; i < 16; ++i) key[i] = static_cast<uint8_t>((s = random_step(s)) & 0xFF);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(key[i] >= '0' && key[i] <= '9');

  // Decipher chunk 1 and the remainder with a key built here, independently.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Each piece is deciphered on its own with AES-128-ECB and standard padding, so Final returning
  // 1 proves the padding of that piece checked out.
  auto decipher_piece = [&](size_t at, int len) {
    Bytes out(static_cast<size_t>(len) + 16);
    int a = 0, b = 0;
    EXPECT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr), 1);
    EXPECT_EQ(EVP_DecryptUpdate(ctx, out.data(), &a, file.data() + at, len), 1);
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx, out.data() + a, &b), 1);
    out.resize(static_cast<size_t>(a + b));
    return out;
  };
  // Chunk 1 starts at 272, one enciphered chunk in, and gives plaintext bytes 256..511.
  EXPECT_EQ(decipher_piece(272, 272), Bytes(rec.begin() + 256, rec.begin() + 512));
  // The remainder starts after 8 chunks, at 2176; its 32 enciphered bytes give the record's last
  // 20.
  EXPECT_EQ(decipher_piece(8 * 272, 32), Bytes(rec.begin() + 2048, rec.end()));
  EVP_CIPHER_CTX_free(ctx);
}

TEST(Container, SeedComesFromTheTickAfter9999Steps) {
  const uint32_t before = tick_count();
  Bytes file = encipher(pattern(300, 2));
  const uint32_t after = tick_count();
  const int32_t seed = static_cast<int32_t>(le32(file, file.size() - 4));
  bool found = false;
  // The tick is read between before and after, so one tick in that window must, reduced and
  // stepped 9999 times, give the stored seed.
  for (uint32_t t = before; t <= after && !found; ++t) {
    int32_t s = static_cast<int32_t>(t % 2147483647u);
    // A tick that reduces to 0 is never used as a start, so it is skipped here too.
    if (s == 0) continue;
    for (int i = 0; i < 9999; ++i) s = random_step(s);
    found = s == seed;
  }
  EXPECT_TRUE(found);
}

// A tick reduced to 0 would leave the generator stuck at 0: the writer
// reads the tick again until it is not.
TEST(Container, SeedIsTheReducedTickAfter9999Steps) {
  struct Case {
    const char* what;
    std::vector<uint32_t> ticks;
    int32_t start;
  } cases[] = {
      {"small tick", {123456}, 123456},
      {"tick past the modulus", {2147483647u + 5u}, 5},
      {"tick reducing to 0, then 0", {2147483647u, 0u, 77u}, 77},
  };
  for (const Case& c : cases) {
    // The ticks are handed to the writer in the listed order; a tick that reduces to 0 leads to a
    // fresh read, so the third case starts from 77.
    ContainerTicks ticks(c.ticks);
    Bytes file = encipher(pattern(300, 2));
    int32_t s = c.start;
    for (int i = 0; i < 9999; ++i) s = random_step(s);
    EXPECT_EQ(static_cast<int32_t>(le32(file, file.size() - 4)), s) << c.what;
  }
}

TEST(Container, TwoWritesDifferButReadBackEqual) {
  Bytes rec = pattern(4096, 3);
  // With the tick fixed at 5000 and then 5001, the two seeds differ, and so do the masks, the key
  // and with them every byte of the image.
  ContainerTicks ticks({5000});
  Bytes first = encipher(rec);
  ticks.set(5001);  // the seed follows the millisecond tick
  Bytes second = encipher(rec);
  EXPECT_NE(first, second);
  Bytes a(4096), b(4096);
  ASSERT_EQ(decipher_record(first.data(), first.size(), a.data(), 4096), 0);
  ASSERT_EQ(decipher_record(second.data(), second.size(), b.data(), 4096), 0);
  EXPECT_EQ(a, rec);
  EXPECT_EQ(b, rec);
}

TEST(Container, EncipherRefusesTooSmallOutput) {
  Bytes rec = pattern(2068, 4);
  // One byte short of the 2232 bytes a 2068-byte record needs.
  Bytes out(2231);
  EXPECT_EQ(encipher_record(rec.data(), 2068, out.data(), 2231), -1);
}

// Every damaged image is refused and the record is left exactly as it was.
TEST(Container, DamagedImagesAreRefusedWithoutTouchingTheRecord) {
  const int len = 2068;
  const Bytes good = encipher(pattern(len, 5));
  const Trailer t = unmask_trailer(good);
  struct Case {
    const char* what;
    Bytes image;
  };
  std::vector<Case> cases;
  auto edited = [&](const char* what, auto&& edit) {
    // Each case is a copy of the good image; the edit runs at once, so a lambda capturing a loop
    // variable by reference sees that iteration's value.
    Bytes b = good;
    edit(b);
    cases.push_back({what, b});
  };
  edited("empty", [](Bytes& b) { b.clear(); });
  edited("shorter than a trailer", [](Bytes& b) { b.resize(23); });
  edited("only the trailer", [&](Bytes& b) { b.erase(b.begin(), b.end() - 24); });
  edited("one byte cut from the front", [](Bytes& b) { b.erase(b.begin()); });
  edited("one byte cut before the trailer", [](Bytes& b) { b.erase(b.end() - 25); });
  edited("truncated to half", [](Bytes& b) { b.resize(b.size() / 2); });
  edited("a byte appended", [](Bytes& b) { b.push_back(0); });
  for (int field = 0; field < 5; ++field)
    edited("a trailer field flipped", [&](Bytes& b) { b[b.size() - 24 + 4 * field] ^= 0x01; });
  edited("seed zero", [](Bytes& b) { set_le32(b, b.size() - 4, 0); });
  edited("seed at the modulus", [](Bytes& b) { set_le32(b, b.size() - 4, 2147483647u); });
  edited("seed negative", [](Bytes& b) { set_le32(b, b.size() - 4, 0x80000001u); });
  edited("another valid seed (wrong key)", [&](Bytes& b) {
    Trailer v = t;
    // Picks a seed other than the real one, so the remasked trailer decodes but the key is wrong.
    v.seed = t.seed == 12345 ? 54321 : 12345;
    remask_trailer(b, v);
  });
  edited("claims one chunk more", [&](Bytes& b) {
    Trailer v = t;
    v.n += 1;
    remask_trailer(b, v);
  });
  edited("claims a huge chunk count", [&](Bytes& b) {
    Trailer v = t;
    v.n = 0x7FFFFFFF;
    remask_trailer(b, v);
  });
  edited("claims a larger remainder", [&](Bytes& b) {
    Trailer v = t;
    // 200 padded to 16 bytes is 208, so the pair is consistent with itself but not with the
    // image's length.
    v.r = 200;
    v.e = 208;
    remask_trailer(b, v);
  });
  edited("claims a 512-byte plain chunk", [&](Bytes& b) {
    Trailer v = t;
    v.plain_chunk = 512;
    remask_trailer(b, v);
  });
  edited("claims a shorter remainder", [&](Bytes& b) {
    Trailer v = t;
    v.r = 4;
    // A consistent pair for a 4-byte remainder, while the record's remainder is 20.
    v.e = 16;
    remask_trailer(b, v);
  });
  // ECB: only a change in a chunk's last block breaks its padding.
  edited("chunk 3 padding block damaged", [](Bytes& b) { b[3 * 272 + 260] ^= 0x40; });
  // The remainder's 32 bytes start at 8·272; byte 20 lies in its second, last block, which holds
  // the padding.
  edited("remainder padding block damaged", [](Bytes& b) { b[8 * 272 + 20] ^= 0x40; });

  for (const Case& c : cases) {
    // Heap buffer of exactly the record size: AddressSanitizer sees any overrun.
    std::vector<uint8_t> rec(len, 0xA5);
    EXPECT_EQ(decipher_record(c.image.data(), c.image.size(), rec.data(), len), -1) << c.what;
    // A refused image must leave every byte of the record untouched, so no partial output is
    // written before the checks fail.
    EXPECT_EQ(rec, Bytes(len, 0xA5)) << c.what;
  }
}

TEST(Container, ImageOfALargerRecordIsRefused) {
  Bytes file = encipher(pattern(4096, 6));
  std::vector<uint8_t> rec(2068, 0x11);
  // A 4096-byte image has the right shape for its own length, but not for a 2068-byte record, and
  // is refused the same way.
  EXPECT_EQ(decipher_record(file.data(), file.size(), rec.data(), 2068), -1);
  EXPECT_EQ(rec, Bytes(2068, 0x11));
  // And a smaller one.
  Bytes small = encipher(pattern(2068, 6));
  std::vector<uint8_t> big(4096, 0x22);
  EXPECT_EQ(decipher_record(small.data(), small.size(), big.data(), 4096), -1);
}

// [Whole files]

TEST_F(SettingsFiles, WrittenFilesHaveTheContainerSizes) {
  struct Case {
    int len;
    long size;
  } cases[] = {{2068, 2232}, {4096, 4376}, {43604, 46360}};
  for (const Case& c : cases) {
    std::string p = path("rec" + std::to_string(c.len));
    Bytes rec = pattern(c.len, 7);
    write_container(p, rec);
    EXPECT_EQ(file_size(p), c.size);
    Bytes back(rec.size());
    EXPECT_EQ(read_record_file(p.c_str(), back.data(), c.len), 0);
    EXPECT_EQ(back, rec);
  }
}

TEST_F(SettingsFiles, ReadingMissingDamagedAndOddFiles) {
  std::string garbage = path("garbage.cfg");
  write_bytes(garbage, Bytes(2232, 0x5A));
  // A sparse file far larger than any record: refused by its size.
  std::string huge = path("huge.cfg");
  write_bytes(huge, Bytes(1));
  // Extending to 4 GiB makes the file sparse, so the test takes no disk space while its size alone
  // is far past any record.
  ASSERT_EQ(truncate(huge.c_str(), 1L << 32), 0);
  std::string folder = path("folder.cfg");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // A FIFO with no writer must not hang the reader.
  std::string fifo = path("fifo.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string empty = path("empty.cfg");
  write_bytes(empty, {});

  struct Case {
    std::string path;
    int want;
  } cases[] = {
      {path("missing.cfg"), -1}, {garbage, -2}, {huge, -2}, {folder, -2}, {fifo, -2}, {empty, -2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rec(2068, 0x33);
    EXPECT_EQ(read_record_file(c.path.c_str(), rec.data(), 2068), c.want) << c.path;
    EXPECT_EQ(rec, Bytes(2068, 0x33)) << c.path;
  }
}

TEST_F(SettingsFiles, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // rename() cannot replace a non-empty folder: the write fails late, after
  // the temporary file was complete.
  std::string target = path("table.cfg");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  write_bytes(target + "/keep", Bytes(3, 1));
  Bytes rec = pattern(43604, 8);
  EXPECT_EQ(write_record_file(target.c_str(), rec.data(), 43604), -1);
  EXPECT_EQ(read_bytes(target + "/keep"), Bytes(3, 1));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  // Only the folder itself remains: the complete temporary file was removed after the rename
  // failed.
  EXPECT_EQ(entries, 1);

  // A folder that does not exist: nothing to create, nothing written.
  std::string nowhere = path("no/such/dir/config.cfg");
  EXPECT_EQ(write_record_file(nowhere.c_str(), rec.data(), 4096), -1);
}

TEST_F(SettingsFiles, RewriteReplacesTheWholeFile) {
  std::string p = path("config.cfg");
  // A 100000-byte file must shrink to the container's 4376 bytes, so no tail of the old contents
  // can survive the rewrite.
  write_bytes(p, Bytes(100000, 0x77));  // longer than any record file
  Bytes rec = pattern(4096, 10);
  write_container(p, rec);
  EXPECT_EQ(file_size(p), 4376);
  EXPECT_EQ(decipher_file(p, 4096), rec);
}

}  // namespace
