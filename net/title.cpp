// Title scanner: cuts a response into 4096-byte chunks, decides each chunk's
// charset from its markers, converts UTF-8 chunks to GBK and takes the text
// between "<title>" and "</title>". Pure byte work, no network, so the fuzz
// target sees exactly what the workers see.
#include <cstdio>
#include <cstring>

#include "net/net.h"
#include "platform/gbk.h"

namespace {

constexpr char kTitleOpen[] = "<title>";
constexpr char kTitleClose[] = "</title>";
constexpr int kTitleOpenLen = sizeof kTitleOpen - 1;
constexpr int kTitleCloseLen = sizeof kTitleClose - 1;
constexpr char kCharsetKey[] = "charset=";
constexpr int kMarkerCapacity = 32;

// The six marker families; case is significant.
enum Family { kGbkLower, kGbkUpper, kGb2312Lower, kGb2312Upper, kUtf8Lower, kUtf8Upper, kFamilies };
constexpr const char* kFamilyValue[kFamilies] = {"gbk",    "GBK",   "gb2312",
                                                 "GB2312", "utf-8", "UTF-8"};
constexpr int kGbkFamilies = 4;

// First position of needle in hay[0, hay_len), or -1.
int find_bytes(const char* hay, int hay_len, const char* needle, int needle_len) {
  if (needle_len <= 0 || hay_len < needle_len) return -1;
  const void* p = memmem(hay, hay_len, needle, needle_len);
  return p ? static_cast<int>(static_cast<const char*>(p) - hay) : -1;
}

// Position of the plain form "charset=value", else of the quoted form
// charset="value", else -1.
int find_family(const char* chunk, int len, int family) {
  char marker[kMarkerCapacity];
  const char* value = kFamilyValue[family];
  int n = snprintf(marker, sizeof marker, "%s%s", kCharsetKey, value);
  int pos = find_bytes(chunk, len, marker, n);
  if (pos >= 0) return pos;
  n = snprintf(marker, sizeof marker, "%s\"%s\"", kCharsetKey, value);
  return find_bytes(chunk, len, marker, n);
}

void replace_controls(char* text, int len) {
  for (int i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 1 && c <= 31) text[i] = ' ';
  }
}

bool scan_chunk(void* scan, char* chunk, int len) {
  title_scan_chunk(static_cast<TitleScan*>(scan), chunk, len);
  return true;
}

}  // namespace

bool chunk_window_feed(ChunkWindow* w, const char* data, size_t len, ChunkTaker take, void* user) {
  while (len > 0) {
    size_t room = static_cast<size_t>(kChunkSize - w->filled);
    size_t n = len < room ? len : room;
    memcpy(w->receive + w->filled, data, n);
    w->filled += static_cast<int>(n);
    data += n;
    len -= n;
    if (w->filled == kChunkSize) {
      w->receive[kChunkSize] = 0;
      bool more = take(user, w->receive, kChunkSize);
      w->filled = 0;
      if (!more && len > 0) return false;
    }
  }
  return true;
}

void chunk_window_flush(ChunkWindow* w, ChunkTaker take, void* user) {
  if (w->filled == 0) return;
  w->receive[w->filled] = 0;
  take(user, w->receive, w->filled);
  w->filled = 0;
}

bool chunk_is_utf8(const char* chunk, int len) {
  int pos[kFamilies];
  for (int f = 0; f < kFamilies; f++) pos[f] = find_family(chunk, len, f);
  int u = pos[kUtf8Lower] >= 0 ? pos[kUtf8Lower] : pos[kUtf8Upper];
  if (u < 0) return false;
  bool any_gbk = false;
  for (int f = 0; f < kGbkFamilies; f++) {
    if (pos[f] < 0) continue;
    any_gbk = true;
    if (u < pos[f]) return true;
  }
  return !any_gbk;
}

void title_scan_chunk(TitleScan* scan, char* chunk, int len) {
  // The chunk is a C string: a NUL byte in the page ends what is looked at.
  len = static_cast<int>(strnlen(chunk, len));
  const char* text = chunk;
  int text_len = len;
  if (chunk_is_utf8(chunk, len)) {
    text_len = static_cast<int>(utf8_to_gbk(chunk, len, scan->converted, sizeof scan->converted));
    text = scan->converted;
  }
  int open = find_bytes(text, text_len, kTitleOpen, kTitleOpenLen);
  if (open < 0) return;
  int start = open + kTitleOpenLen;
  // Looked for after the opening marker: a stray "</title>" before it must
  // not make the end lie in front of the start.
  int close = find_bytes(text + start, text_len - start, kTitleClose, kTitleCloseLen);
  if (close < 0) return;
  if (close >= kPageTitleCapacity) close = kPageTitleCapacity - 1;
  memcpy(scan->title, text + start, close);
  scan->title[close] = 0;
  replace_controls(scan->title, close);
  scan->title_len = close;
}

void title_scan_start(TitleScan* scan) {
  scan->window.filled = 0;
  scan->window.receive[0] = 0;
  scan->title[0] = 0;
  scan->title_len = -1;
  scan->total = 0;
}

void title_scan_feed(TitleScan* scan, const char* data, size_t len) {
  scan->total += len;
  chunk_window_feed(&scan->window, data, len, scan_chunk, scan);
}

void title_scan_finish(TitleScan* scan) { chunk_window_flush(&scan->window, scan_chunk, scan); }

int gbk_cut_length(const char* text, int len, int limit) {
  int i = 0;
  while (i < len) {
    int step = gbk_lead(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > len || i + step > limit) break;
    i += step;
  }
  return i;
}
