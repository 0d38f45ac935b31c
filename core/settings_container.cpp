// The enciphered container shared by the three settings records (and by
// Update): AES-128-ECB with PKCS#7 padding per 256-byte chunk, then a
// 24-byte trailer of XOR-masked sizes and the seed.
//
// [SECTION] Field access
// [SECTION] Key and trailer masks
// [SECTION] Encipher / decipher
// [SECTION] Whole files

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/random.h"
#include "core/settings.h"
#include "platform/clock.h"

uint32_t (*g_container_tick)() = tick_count;

namespace {

constexpr int kAesBlock = 16;
constexpr int kKeySize = 16;
constexpr int kTrailerMaskCount = 5;
// Trailer fields, from the start of the trailer.
constexpr int kTrailerChunkCountOffset = 0;
constexpr int kTrailerPlainChunkOffset = 4;
constexpr int kTrailerCipherChunkOffset = 8;
constexpr int kTrailerRemainderOffset = 12;
constexpr int kTrailerCipherRemainderOffset = 16;
constexpr int kTrailerSeedOffset = 20;
// Room for one enciphered chunk plus the extra block EVP may hold back.
constexpr int kScratchSize = kChunkCipher + kAesBlock;

static_assert(kContainerKeyDigitCount == sizeof kContainerKeyDigits - 1);
static_assert(kKeySize == 2 * kContainerKeyDigitCount);

}  // namespace

// [SECTION] Field access

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put_u32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// [SECTION] Key and trailer masks

namespace {

// Enciphered size of an r-byte remainder: PKCS#7 always adds 1..16 bytes.
int cipher_remainder_size(int r) { return r > 0 ? (r / kAesBlock + 1) * kAesBlock : 0; }

// A fresh seed: a non-zero tick, then 9999 generator steps. The tick is
// reduced below the modulus first, because the step is only defined on
// 1 .. 2^31 - 2 and a tick count passes 2^31 after 24 days of uptime.
int32_t choose_seed() {
  int32_t s = 0;
  while (s == 0)
    s = static_cast<int32_t>(g_container_tick() % static_cast<uint32_t>(kRandomModulus));
  for (int i = 0; i < kSeedWarmupSteps; ++i) s = random_step(s);
  return s;
}

bool seed_valid(int32_t s) { return s > 0 && s < kRandomModulus; }

void make_key(int32_t seed, uint8_t key[kKeySize]) {
  memcpy(key, kContainerKeyDigits, kContainerKeyDigitCount);
  int32_t s = seed;
  for (int i = kContainerKeyDigitCount; i < kKeySize; ++i) {
    s = random_step(s);
    key[i] = static_cast<uint8_t>(s & 0xFF);
  }
}

// x1..x5; returns x5, the state the generator is left in.
int32_t trailer_masks(int32_t seed, uint32_t masks[kTrailerMaskCount]) {
  int32_t s = seed;
  for (int i = 0; i < kTrailerMaskCount; ++i) {
    s = random_step(s);
    masks[i] = static_cast<uint32_t>(s);
  }
  return s;
}

// Sets up the key schedule once per record.
bool start_cipher(EVP_CIPHER_CTX* ctx, bool encrypt, const uint8_t key[kKeySize]) {
  return EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1;
}

// One chunk through AES-128-ECB with padding, each chunk on its own; out
// holds kScratchSize. Returns the output length or -1.
int run_chunk(EVP_CIPHER_CTX* ctx, const uint8_t* in, int in_len, uint8_t* out) {
  int len = 0, tail = 0;
  // Restart with the key already set: padding state is per chunk.
  if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, -1) != 1) return -1;
  if (EVP_CipherUpdate(ctx, out, &len, in, in_len) != 1) return -1;
  if (EVP_CipherFinal_ex(ctx, out + len, &tail) != 1) return -1;
  return len + tail;
}

}  // namespace

// [SECTION] Encipher / decipher

size_t container_size(int record_len) {
  if (record_len < 0) return 0;
  size_t n = static_cast<size_t>(record_len / kChunkPlain);
  return n * kChunkCipher + cipher_remainder_size(record_len % kChunkPlain) + kTrailerSize;
}

int encipher_record(const uint8_t* rec, int len, uint8_t* out, int out_cap) {
  if (!rec || !out || len < 0 || out_cap < 0) return -1;
  size_t total = container_size(len);
  if (total > static_cast<size_t>(out_cap)) return -1;
  const int n = len / kChunkPlain, r = len % kChunkPlain;
  const int c = n > 0 ? kChunkCipher : 0;
  const int e = cipher_remainder_size(r);

  const int32_t seed = choose_seed();
  uint8_t key[kKeySize];
  make_key(seed, key);

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return -1;
  uint8_t scratch[kScratchSize];
  size_t at = 0;
  bool ok = start_cipher(ctx, true, key);
  for (int i = 0; i <= n && ok; ++i) {
    const int plain = i < n ? kChunkPlain : r;
    if (plain == 0) break;
    int got = run_chunk(ctx, rec + static_cast<size_t>(i) * kChunkPlain, plain, scratch);
    ok = got == (i < n ? kChunkCipher : e);
    if (ok) {
      memcpy(out + at, scratch, got);
      at += got;
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return -1;

  uint32_t masks[kTrailerMaskCount];
  g_settings.cipher_random = seed;
  g_settings.cipher_random = trailer_masks(seed, masks);
  uint8_t* t = out + at;
  put_u32(t + kTrailerChunkCountOffset, masks[0] ^ static_cast<uint32_t>(n));
  put_u32(t + kTrailerPlainChunkOffset, masks[1] ^ static_cast<uint32_t>(kChunkPlain));
  put_u32(t + kTrailerCipherChunkOffset, masks[2] ^ static_cast<uint32_t>(c));
  put_u32(t + kTrailerRemainderOffset, masks[3] ^ static_cast<uint32_t>(r));
  put_u32(t + kTrailerCipherRemainderOffset, masks[4] ^ static_cast<uint32_t>(r > 0 ? e : c));
  put_u32(t + kTrailerSeedOffset, static_cast<uint32_t>(seed));
  return static_cast<int>(at + kTrailerSize);
}

int decipher_record(const uint8_t* file, size_t file_len, uint8_t* rec, int rec_len) {
  if (!file || !rec || rec_len <= 0 || file_len < static_cast<size_t>(kTrailerSize)) return -1;
  const uint8_t* t = file + file_len - kTrailerSize;
  const int32_t seed = static_cast<int32_t>(get_u32(t + kTrailerSeedOffset));
  if (!seed_valid(seed)) return -1;
  uint32_t masks[kTrailerMaskCount];
  trailer_masks(seed, masks);
  const uint32_t n = get_u32(t + kTrailerChunkCountOffset) ^ masks[0];
  const uint32_t plain_chunk = get_u32(t + kTrailerPlainChunkOffset) ^ masks[1];
  const uint32_t c = get_u32(t + kTrailerCipherChunkOffset) ^ masks[2];
  const uint32_t r = get_u32(t + kTrailerRemainderOffset) ^ masks[3];
  const uint32_t e = get_u32(t + kTrailerCipherRemainderOffset) ^ masks[4];

  // Accept only the layout the writer produces for exactly rec_len bytes;
  // anything else could write beyond the record or leave part of it stale.
  const uint32_t want_n = static_cast<uint32_t>(rec_len / kChunkPlain);
  const uint32_t want_r = static_cast<uint32_t>(rec_len % kChunkPlain);
  const uint32_t want_c = want_n > 0 ? kChunkCipher : 0;
  const uint32_t want_e = want_r > 0 ? cipher_remainder_size(static_cast<int>(want_r)) : want_c;
  if (plain_chunk != kChunkPlain || n != want_n || r != want_r || c != want_c || e != want_e)
    return -1;
  if (file_len != container_size(rec_len)) return -1;

  uint8_t key[kKeySize];
  make_key(seed, key);
  uint8_t* plain = static_cast<uint8_t*>(malloc(static_cast<size_t>(rec_len)));
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = plain && ctx && start_cipher(ctx, false, key);
  uint8_t scratch[kScratchSize];
  size_t in_at = 0;
  for (uint32_t i = 0; i <= n && ok; ++i) {
    const int want = i < n ? kChunkPlain : static_cast<int>(r);
    if (want == 0) break;
    const int in_len = static_cast<int>(i < n ? c : e);
    ok = run_chunk(ctx, file + in_at, in_len, scratch) == want;
    if (ok) memcpy(plain + static_cast<size_t>(i) * kChunkPlain, scratch, want);
    in_at += in_len;
  }
  if (ctx) EVP_CIPHER_CTX_free(ctx);
  if (ok) memcpy(rec, plain, static_cast<size_t>(rec_len));
  free(plain);
  return ok ? 0 : -1;
}

// [SECTION] Whole files

namespace {

bool write_all(int fd, const uint8_t* p, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

bool pread_all(int fd, uint8_t* p, size_t len) {
  off_t at = 0;
  while (len > 0) {
    ssize_t got = pread(fd, p, len, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    at += got;
    len -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

int write_record_file(const char* path, const uint8_t* rec, int len) {
  if (!path || !*path || !rec || len < 0) return -1;
  const size_t size = container_size(len);
  uint8_t* image = static_cast<uint8_t*>(malloc(size));
  if (!image) return -1;
  int made = encipher_record(rec, len, image, static_cast<int>(size));

  // Beside the target so that rename() replaces it in one step.
  size_t plen = strlen(path);
  char* temp = static_cast<char*>(malloc(plen + 8));
  int fd = -1;
  if (temp) {
    snprintf(temp, plen + 8, "%s.XXXXXX", path);
    if (made > 0) fd = mkostemp(temp, O_CLOEXEC);
  }
  bool ok = fd >= 0;
  if (ok) {
    ok = fchmod(fd, 0644) == 0 && write_all(fd, image, static_cast<size_t>(made)) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp, path) == 0;
    if (!ok) unlink(temp);
  }
  free(temp);
  free(image);
  return ok ? 0 : -1;
}

int read_record_fd(int fd, uint8_t* rec, int len) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  // Only the exact container size can be valid; this also keeps a huge or
  // special file from ever being read.
  const size_t size = container_size(len);
  if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != size) return -2;
  uint8_t* image = static_cast<uint8_t*>(malloc(size));
  if (!image) return -1;
  int result = -1;
  if (pread_all(fd, image, size)) result = decipher_record(image, size, rec, len) == 0 ? 0 : -2;
  free(image);
  return result;
}

int read_record_file(const char* path, uint8_t* rec, int len) {
  if (!path || !*path || !rec || len <= 0) return -1;
  // O_NONBLOCK: opening a FIFO put where a settings file should be must not hang.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int result = read_record_fd(fd, rec, len);
  close(fd);
  return result;
}
