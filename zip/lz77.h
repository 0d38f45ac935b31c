// The LZ77 codec both programs carry, and the block file built on it (the
// format of update packages). A block holds at most 64 KiB and is coded on
// its own: no dictionary is carried from one block to the next.
//
// Defines: g_zip (ZipState: the program's one codec instance and the two
// block buffers the block file reader and writer work in), guarded by
// ZipLock. The block file functions take ZipLock themselves; other callers
// of g_zip.codec hold it. Codec instances of one's own need no lock.
//
// Stream of one block (no header, no end marker; the decoder is told the
// decoded length). Bits go most significant first, bytes in increasing order:
//   literal  0, then the byte in 8 bits
//   match    1, the length code of L, then the absolute position of the
//            source in ceil(log2 W) bits (W = bytes produced so far)
//   length   d = L - 1, n = floor(log2 d): n 1 bits, a 0 bit, d - 2^n in n bits
//
// Block file: blocks of  u16 R (decoded length, 0 = 65536) at offset 0,
// u16 S (stored length) at offset 2, then the data: the raw block when
// S == R as stored, otherwise S bytes of stream.
//
// The decoder checks every field against the block and its stored bytes: a
// damaged stream is answered with 0, never with an access outside either.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>

constexpr int kLz77MaxBlock = 65536;
// compress may write up to this many bytes past the block length.
constexpr int kLz77OutputSlack = 16;
constexpr int kLz77PairCount = 65536;  // one head per ordered pair of byte values
constexpr int kLz77ChainCapacity = 65536;
constexpr int kLz77NoEntry = 0;  // chain entry 0 is never used
constexpr int kLz77FirstEntry = 1;
constexpr int kLz77MinMatch = 2;
constexpr int kLz77TripleHashCount = 65536;
constexpr int kLz77NoPosition = 0;  // triple links hold position + 1
constexpr int kLz77LiteralBits = 8;
// A length of at most 65536 has d <= 65535, so at most 15 leading 1 bits.
constexpr int kLz77MaxLengthBits = 15;

// compress results (a positive result is the stream size).
constexpr int kCompressNotShorter = 0;  // caller stores the block raw
constexpr int kCompressTooLong = -1;    // block over 65536 bytes
// decompress results.
constexpr int kDecompressOk = 1;
constexpr int kDecompressFailed = 0;  // length over 65536 or damaged stream

// The codec interface, as both programs name it.
class CCompress {
 public:
  virtual ~CCompress() = default;
  // Codes `length` bytes of `block` into `out`, which has room for
  // length + kLz77OutputSlack bytes. Returns the stream size B when B <
  // length, kCompressNotShorter otherwise, kCompressTooLong over 65536.
  virtual int compress(const uint8_t* block, int length, uint8_t* out) = 0;
  // Decodes exactly `length` bytes into `out` from the `in_length` bytes at
  // `in`. Returns kDecompressOk, or kDecompressFailed for a length over
  // 65536 or a stream that is damaged or ends early; then `out` holds
  // partial data, but nothing outside out[0, length) was written.
  virtual int decompress(uint8_t* out, int length, const uint8_t* in, int in_length) = 0;
};

// The updater's name for the same interface.
using LZ77 = CCompress;

// One run of a repeated byte stays one entry, found by its first position.
struct Lz77ChainEntry {
  uint16_t first;  // position of the pair's first byte
  uint16_t last;   // same as first, except for runs of one byte value
  uint16_t next;   // older entry of the same pair, kLz77NoEntry at the end
};

// Candidates are the first positions of the pair's chain entries. A second
// index over those same positions, keyed by their first three bytes, finds
// every candidate longer than 2 without walking the whole pair chain; the
// stream is the same as from the full walk.
//
// About 256 KiB itself plus 512 KiB allocated once: keep instances global
// or on the heap, and reuse one for every block.
class CCompressLZ77 : public CCompress {
 public:
  CCompressLZ77();
  ~CCompressLZ77() override;
  CCompressLZ77(const CCompressLZ77&) = delete;
  CCompressLZ77& operator=(const CCompressLZ77&) = delete;

  int compress(const uint8_t* block, int length, uint8_t* out) override;
  int decompress(uint8_t* out, int length, const uint8_t* in, int in_length) override;

 private:
  void find_longest_match(int p, int length, int* best_length, int* best_position) const;
  void find_longer_match(int p, int longest_possible, int* best_length, int* best_position) const;
  void add_to_window();
  void index_triple(int position);
  void put_bit(int bit);
  void put_bits(uint32_t value, int count);
  void put_length_code(int match_length);

  // Encoder state, reset by every compress call.
  const uint8_t* block_;                 // the block being coded
  uint8_t* output_;                      // its stream
  int window_fill_;                      // W: block bytes already coded
  int next_entry_;                       // next free chain entry
  int out_byte_, out_bit_;               // next bit to write: byte index, bit 0-7 (0 = MSB)
  uint16_t pair_heads_[kLz77PairCount];  // newest entry per pair, kLz77NoEntry if none
  Lz77ChainEntry* chain_;                // kLz77ChainCapacity entries, allocated once
  // Entry first positions by the hash of their three bytes, added once the
  // third byte is in the window: newest position + 1 per hash, and per
  // position the next older one (+ 1); kLz77NoPosition ends a list.
  uint16_t triple_heads_[kLz77TripleHashCount];
  uint16_t* triple_next_;   // kLz77MaxBlock links, allocated once
  bool previous_pair_new_;  // the pair before the newest one started an entry
};

// ---- Block file ----

constexpr int kBlockHeaderSize = 4;
constexpr int kBlockRawLengthOffset = 0;     // u16 R, 0 stands for 65536
constexpr int kBlockStoredLengthOffset = 2;  // u16 S
constexpr int kBlockLengthModulus = 65536;   // 65536 is stored as 0

// Block file results.
constexpr int kBlockFileOk = 0;
constexpr int kBlockFileNoSource = -1;       // input / package cannot be opened
constexpr int kBlockFileNoDestination = -2;  // output cannot be created
constexpr int kBlockFileDamaged = -3;        // "Decompress error": bad stream or cut-off file
constexpr int kBlockFileIoError = -4;        // a read or write of an open file failed

// Printed on standard output by lz77_read_block_file for kBlockFileDamaged.
constexpr const char* kDecompressErrorMessage = "Decompress error";

struct ZipState {
  CCompressLZ77 codec;                               // the program's codec instance
  uint8_t block[kLz77MaxBlock];                      // one decoded block
  uint8_t stored[kLz77MaxBlock + kLz77OutputSlack];  // its stored form
};

extern ZipState g_zip;
extern std::mutex ZipLock;

// Header fields at their offsets; lengths are 1..65536 (65536 stored as 0).
void put_block_header(uint8_t* header, int raw_length, int stored_length);
int block_raw_length(const uint8_t* header);    // 1..65536
int block_stored_field(const uint8_t* header);  // the u16 as stored
bool block_is_raw(const uint8_t* header);       // S == R as stored

// Writes every byte of `source` as blocks of 65536 (the last shorter) to
// `package`. kBlockFileOk or kBlockFileIoError.
int write_block_stream(FILE* source, FILE* package);

// Reads `package_length` bytes of blocks from `package` and writes the
// decoded bytes to `destination`. kBlockFileOk, kBlockFileDamaged (also for
// a block cut off by the end of the package) or kBlockFileIoError. Quiet.
int read_block_stream(FILE* package, long long package_length, FILE* destination);

// The same between files. The destination is created or truncated; on a
// failure after it was created it is removed again, so no partial output
// remains. A destination that is the source itself is refused
// (kBlockFileNoDestination) before anything is touched.
int write_block_file(const char* source_path, const char* package_path);
// Prints kDecompressErrorMessage on standard output for kBlockFileDamaged.
int read_block_file(const char* package_path, const char* destination_path);
