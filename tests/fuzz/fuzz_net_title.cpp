// Fuzzes the title scanner: arbitrary response bytes, delivered in pieces
// whose size comes from the first input byte, must give a title that fits
// its buffer, holds no control bytes and cuts cleanly into an entry.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TitleScan* scan = new TitleScan;
  size_t piece = size > 0 ? static_cast<size_t>(data[0]) * 37 + 1 : 1;
  const char* bytes = reinterpret_cast<const char*>(data);
  title_scan_start(scan);
  for (size_t at = 0; at < size; at += piece)
    title_scan_feed(scan, bytes + at, size - at < piece ? size - at : piece);
  title_scan_finish(scan);

  if (scan->title_len >= 0) {
    assert(scan->title_len < kPageTitleCapacity);
    assert(static_cast<int>(strlen(scan->title)) == scan->title_len);
    for (int i = 0; i < scan->title_len; i++)
      assert(static_cast<unsigned char>(scan->title[i]) >= 32);
    int cut = gbk_cut_length(scan->title, scan->title_len, kTitleCut);
    assert(cut <= kTitleCut && cut <= scan->title_len);

    alignas(4) uint8_t entry[kNodeItemSize] = {};
    memcpy(entry + kItemSecondTextOffset, "http://a", 8);
    fill_web_link(entry, scan->title, scan->title_len);
    assert(web_link_type(entry) == kItemWebLink);
    assert(entry[kItemFirstTextOffset + kTitleCut] == 0);
  }
  // The charset rule alone, on the raw bytes as one chunk.
  int len = size < static_cast<size_t>(kChunkSize) ? static_cast<int>(size) : kChunkSize;
  chunk_is_utf8(bytes, len);
  return 0;
}
