// [SECTION] Codec: compress, decompress
// [SECTION] Block file: header fields, stream reader and writer, file wrappers
#include "zip/lz77.h"

#include <sys/stat.h>

#include <bit>
#include <cstdlib>
#include <cstring>

ZipState g_zip;
std::mutex ZipLock;

namespace {

// Position field width: ceil(log2 W), 0 while W <= 1.
int position_bits(int window_fill) {
  if (window_fill <= 1) return 0;
  return std::bit_width(static_cast<unsigned>(window_fill - 1));
}

// Reads MSB-first fields from a stream of known size; every read is checked
// against the stored bytes.
struct BitReader {
  const uint8_t* in;
  int64_t bit_count;
  int64_t bit_at;

  // 0 or 1, or -1 past the end.
  int bit() {
    if (bit_at >= bit_count) return -1;
    int b = (in[bit_at >> 3] >> (7 - (bit_at & 7))) & 1;
    ++bit_at;
    return b;
  }

  // A count-bit value (count <= 16), or -1 when the stream ends first.
  int bits(int count) {
    if (bit_count - bit_at < count) return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) v = (v << 1) | bit();
    return v;
  }
};

// Index of the first byte at or after `from` where a and b differ, at most
// `limit`. Compares eight bytes at a time; long periodic blocks make the
// encoder compare much of the window for every candidate.
int agreeing_length(const uint8_t* a, const uint8_t* b, int from, int limit) {
  int n = from;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    uint64_t diff = x ^ y;
    if (diff != 0) {
      int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                           : std::countl_zero(diff);
      return n + bit / 8;
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

int triple_hash(const uint8_t* at) {
  uint32_t key = (static_cast<uint32_t>(at[0]) << 16) | (at[1] << 8) | at[2];
  return static_cast<int>((key * 2654435761u) >> 16);
}

}  // namespace

// [SECTION] Codec: compress, decompress

CCompressLZ77::CCompressLZ77()
    : block_(nullptr),
      output_(nullptr),
      window_fill_(0),
      next_entry_(kLz77FirstEntry),
      out_byte_(0),
      out_bit_(0),
      pair_heads_{},
      chain_(static_cast<Lz77ChainEntry*>(std::calloc(kLz77ChainCapacity, sizeof(Lz77ChainEntry)))),
      triple_heads_{},
      triple_next_(static_cast<uint16_t*>(std::calloc(kLz77MaxBlock, sizeof(uint16_t)))),
      previous_pair_new_(false) {}

CCompressLZ77::~CCompressLZ77() {
  std::free(chain_);
  std::free(triple_next_);
}

void CCompressLZ77::put_bit(int bit) {
  if (out_bit_ == 0) output_[out_byte_] = 0;
  if (bit) output_[out_byte_] |= static_cast<uint8_t>(0x80 >> out_bit_);
  if (++out_bit_ == 8) {
    out_bit_ = 0;
    ++out_byte_;
  }
}

void CCompressLZ77::put_bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) put_bit((value >> i) & 1);
}

void CCompressLZ77::put_length_code(int match_length) {
  uint32_t d = static_cast<uint32_t>(match_length - 1);
  int n = std::bit_width(d) - 1;
  for (int i = 0; i < n; ++i) put_bit(1);
  put_bit(0);
  put_bits(d - (1u << n), n);
}

// The candidates are the first positions of the entries of the pair at p;
// only a strictly longer one replaces the best, so among equals the newest
// wins. A candidate reaches 3 only if its third byte is in the window and
// agrees, which is exactly the set the triple index lists (newest first,
// like the chain). When none reaches 3, every candidate gives 2 and the
// newest, the pair's head, wins.
void CCompressLZ77::find_longest_match(int p, int length, int* best_length,
                                       int* best_position) const {
  const uint8_t* b = block_;
  int head = pair_heads_[(b[p] << 8) | b[p + 1]];
  if (head == kLz77NoEntry) return;
  int longest_possible = length - p;
  if (longest_possible > kLz77MinMatch) {
    find_longer_match(p, longest_possible, best_length, best_position);
  }
  if (*best_length == 0) {
    *best_length = kLz77MinMatch;
    *best_position = chain_[head].first;
  }
}

void CCompressLZ77::find_longer_match(int p, int longest_possible, int* best_length,
                                      int* best_position) const {
  const uint8_t* b = block_;
  for (int t = triple_heads_[triple_hash(b + p)]; t != kLz77NoPosition; t = triple_next_[t - 1]) {
    int q = t - 1;
    if (b[q] != b[p] || b[q + 1] != b[p + 1] || b[q + 2] != b[p + 2]) continue;  // hash collision
    int limit = longest_possible < window_fill_ - q ? longest_possible : window_fill_ - q;
    // A candidate that cannot pass the best, or differs at the byte just
    // past it, cannot be strictly longer: skip it without comparing.
    if (limit <= *best_length) continue;
    if (*best_length > 0 && b[q + *best_length] != b[p + *best_length]) continue;
    int n = agreeing_length(b + q, b + p, kLz77MinMatch + 1, limit);
    if (n > *best_length) {
      *best_length = n;
      *best_position = q;
      // Nothing later can be strictly longer; stopping changes no output.
      if (n == longest_possible) return;
    }
  }
}

void CCompressLZ77::index_triple(int position) {
  int h = triple_hash(block_ + position);
  triple_next_[position] = triple_heads_[h];
  triple_heads_[h] = static_cast<uint16_t>(position + 1);
}

// Takes the next block byte into the window and indexes the pair ending at
// it; the entry started one byte earlier now has its third byte.
void CCompressLZ77::add_to_window() {
  ++window_fill_;
  if (previous_pair_new_) index_triple(window_fill_ - 3);
  previous_pair_new_ = false;
  if (window_fill_ < 2) return;
  int c = window_fill_ - 2;
  uint8_t x = block_[c], y = block_[c + 1];
  int pair = (x << 8) | y;
  int head = pair_heads_[pair];
  if (x == y && head != kLz77NoEntry && chain_[head].last == c - 1) {
    chain_[head].last = static_cast<uint16_t>(c);
    return;
  }
  // At most one entry per position: 65535 entries for a full block.
  int e = next_entry_++;
  chain_[e].first = static_cast<uint16_t>(c);
  chain_[e].last = static_cast<uint16_t>(c);
  chain_[e].next = static_cast<uint16_t>(head);
  pair_heads_[pair] = static_cast<uint16_t>(e);
  previous_pair_new_ = true;
}

int CCompressLZ77::compress(const uint8_t* block, int length, uint8_t* out) {
  std::memset(pair_heads_, 0, sizeof pair_heads_);
  std::memset(triple_heads_, 0, sizeof triple_heads_);
  previous_pair_new_ = false;
  window_fill_ = 0;
  next_entry_ = kLz77FirstEntry;
  out_byte_ = 0;
  out_bit_ = 0;
  block_ = block;
  output_ = out;
  if (length > kLz77MaxBlock || length < 0) return kCompressTooLong;
  // Without its chain array the codec cannot index; the caller stores raw.
  if (chain_ == nullptr || triple_next_ == nullptr) return kCompressNotShorter;

  int p = 0;
  while (p < length) {
    if (out_byte_ >= length) return kCompressNotShorter;
    int best_length = 0, best_position = 0;
    if (p < length - 1) find_longest_match(p, length, &best_length, &best_position);
    int consumed = 1;
    if (best_length > 0) {
      put_bit(1);
      put_length_code(best_length);
      put_bits(static_cast<uint32_t>(best_position), position_bits(window_fill_));
      consumed = best_length;
    } else {
      put_bit(0);
      put_bits(block[p], kLz77LiteralBits);
    }
    for (int i = 0; i < consumed; ++i) add_to_window();
    p += consumed;
  }
  int b = out_byte_ + (out_bit_ != 0 ? 1 : 0);
  return b < length ? b : kCompressNotShorter;
}

int CCompressLZ77::decompress(uint8_t* out, int length, const uint8_t* in, int in_length) {
  if (length < 0 || length > kLz77MaxBlock || in_length < 0) return kDecompressFailed;
  BitReader r{in, static_cast<int64_t>(in_length) * 8, 0};
  int w = 0;  // bytes produced; the output is the window
  while (w < length) {
    int flag = r.bit();
    if (flag < 0) return kDecompressFailed;
    if (flag == 0) {
      int v = r.bits(kLz77LiteralBits);
      if (v < 0) return kDecompressFailed;
      out[w++] = static_cast<uint8_t>(v);
      continue;
    }
    int n = 0;
    for (;;) {
      int b = r.bit();
      if (b < 0) return kDecompressFailed;
      if (b == 0) break;
      if (++n > kLz77MaxLengthBits) return kDecompressFailed;
    }
    int v = r.bits(n);
    if (v < 0) return kDecompressFailed;
    int match_length = (1 << n) + v + 1;
    if (match_length > length - w) return kDecompressFailed;
    int q = r.bits(position_bits(w));
    if (q < 0 || q >= w) return kDecompressFailed;
    if (q + match_length <= w) {
      std::memcpy(out + w, out + q, static_cast<size_t>(match_length));
    } else {
      // Overlapping source: our encoder never writes one, but byte by byte
      // it is well defined and stays inside the block.
      for (int i = 0; i < match_length; ++i) out[w + i] = out[q + i];
    }
    w += match_length;
  }
  return kDecompressOk;
}

// [SECTION] Block file: header fields, stream reader and writer, file wrappers

namespace {

void put_u16(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int get_u16(const uint8_t* at) { return at[0] | (at[1] << 8); }

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long long file_length(FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t n = ftello(f);
  if (n < 0 || fseeko(f, 0, SEEK_SET) != 0) return -1;
  return static_cast<long long>(n);
}

}  // namespace

void put_block_header(uint8_t* header, int raw_length, int stored_length) {
  put_u16(header + kBlockRawLengthOffset, raw_length % kBlockLengthModulus);
  put_u16(header + kBlockStoredLengthOffset, stored_length % kBlockLengthModulus);
}

int block_raw_length(const uint8_t* header) {
  int r = get_u16(header + kBlockRawLengthOffset);
  return r == 0 ? kLz77MaxBlock : r;
}

int block_stored_field(const uint8_t* header) { return get_u16(header + kBlockStoredLengthOffset); }

bool block_is_raw(const uint8_t* header) {
  return get_u16(header + kBlockRawLengthOffset) == block_stored_field(header);
}

int write_block_stream(FILE* source, FILE* package) {
  std::lock_guard<std::mutex> hold(ZipLock);
  for (;;) {
    size_t got = fread(g_zip.block, 1, kLz77MaxBlock, source);
    if (ferror(source)) return kBlockFileIoError;
    if (got == 0) break;
    int raw_length = static_cast<int>(got);
    int b = g_zip.codec.compress(g_zip.block, raw_length, g_zip.stored);
    const uint8_t* data = b > 0 ? g_zip.stored : g_zip.block;
    int stored_length = b > 0 ? b : raw_length;
    uint8_t header[kBlockHeaderSize];
    put_block_header(header, raw_length, stored_length);
    if (fwrite(header, 1, kBlockHeaderSize, package) != kBlockHeaderSize ||
        fwrite(data, 1, static_cast<size_t>(stored_length), package) !=
            static_cast<size_t>(stored_length)) {
      return kBlockFileIoError;
    }
    if (raw_length < kLz77MaxBlock) break;
  }
  return fflush(package) == 0 ? kBlockFileOk : kBlockFileIoError;
}

int read_block_stream(FILE* package, long long package_length, FILE* destination) {
  std::lock_guard<std::mutex> hold(ZipLock);
  long long left = package_length;
  while (left > 0) {
    uint8_t header[kBlockHeaderSize];
    if (left < kBlockHeaderSize) return kBlockFileDamaged;
    if (fread(header, 1, kBlockHeaderSize, package) != kBlockHeaderSize) {
      return ferror(package) ? kBlockFileIoError : kBlockFileDamaged;
    }
    left -= kBlockHeaderSize;
    int raw_length = block_raw_length(header);
    bool raw = block_is_raw(header);
    // What is actually stored: the raw block, or S bytes of stream.
    int data_length = raw ? raw_length : block_stored_field(header);
    if (data_length > left) return kBlockFileDamaged;
    uint8_t* data = raw ? g_zip.block : g_zip.stored;
    if (fread(data, 1, static_cast<size_t>(data_length), package) !=
        static_cast<size_t>(data_length)) {
      return ferror(package) ? kBlockFileIoError : kBlockFileDamaged;
    }
    if (!raw && g_zip.codec.decompress(g_zip.block, raw_length, g_zip.stored, data_length) !=
                    kDecompressOk) {
      return kBlockFileDamaged;
    }
    if (fwrite(g_zip.block, 1, static_cast<size_t>(raw_length), destination) !=
        static_cast<size_t>(raw_length)) {
      return kBlockFileIoError;
    }
    left -= data_length;
  }
  return fflush(destination) == 0 ? kBlockFileOk : kBlockFileIoError;
}

int write_block_file(const char* source_path, const char* package_path) {
  FILE* source = fopen(source_path, "rb");
  if (source == nullptr) return kBlockFileNoSource;
  if (same_file(source_path, package_path)) {
    fclose(source);
    return kBlockFileNoDestination;
  }
  FILE* package = fopen(package_path, "wb");
  if (package == nullptr) {
    fclose(source);
    return kBlockFileNoDestination;
  }
  int result = write_block_stream(source, package);
  fclose(source);
  if (fclose(package) != 0 && result == kBlockFileOk) result = kBlockFileIoError;
  if (result != kBlockFileOk) remove(package_path);
  return result;
}

int read_block_file(const char* package_path, const char* destination_path) {
  FILE* package = fopen(package_path, "rb");
  if (package == nullptr) return kBlockFileNoSource;
  long long length = file_length(package);
  if (length < 0) {
    fclose(package);
    return kBlockFileNoSource;
  }
  // Truncating the package itself would destroy it before it is read.
  if (same_file(package_path, destination_path)) {
    fclose(package);
    return kBlockFileNoDestination;
  }
  FILE* destination = fopen(destination_path, "wb");
  if (destination == nullptr) {
    fclose(package);
    return kBlockFileNoDestination;
  }
  int result = read_block_stream(package, length, destination);
  fclose(package);
  if (fclose(destination) != 0 && result == kBlockFileOk) result = kBlockFileIoError;
  if (result == kBlockFileDamaged) {
    puts(kDecompressErrorMessage);
    fflush(stdout);
  }
  if (result != kBlockFileOk) remove(destination_path);
  return result;
}
