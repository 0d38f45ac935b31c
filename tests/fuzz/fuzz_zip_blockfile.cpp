// Feeds arbitrary packages to the block file reader, from memory to memory.
// Whatever the result, the reader must stay inside its buffers; a package
// it accepts has written exactly the blocks its headers announce.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zip/lz77.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* package = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (package == nullptr) return 0;
  char* written = nullptr;
  size_t written_size = 0;
  FILE* destination = open_memstream(&written, &written_size);
  if (destination == nullptr) {
    fclose(package);
    return 0;
  }
  int r = read_block_stream(package, static_cast<long long>(size), destination);
  fclose(package);
  fclose(destination);
  if (r != kBlockFileOk && r != kBlockFileDamaged) abort();
  if (r == kBlockFileOk) {
    // Sum of the announced lengths, walking the headers again.
    size_t expected = 0, at = 0;
    while (at < size) {
      int raw = block_raw_length(data + at);
      expected += static_cast<size_t>(raw);
      at += kBlockHeaderSize + (block_is_raw(data + at) ? raw : block_stored_field(data + at));
    }
    if (at != size || expected != written_size) abort();
  }
  free(written);
  return 0;
}
