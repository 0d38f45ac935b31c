// [SECTION] SEARCH
// Matching on character boundaries, the node match kinds, the search over
// one frame or the whole main section, the history, and the editing of the
// search text.
#include "board/search.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "platform/gbk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

SearchState g_search;

const char* const kScopeNames[kScopeCount] = {"当前文档", "全部"};
const char kCountFormat[] = "%d 个结果";
const char kCountMoreFormat[] = "%d+ 个结果";

namespace {

constexpr int kMainSection = 0;
constexpr int kMarkerSize = 9;  // "**fle:07\n"
constexpr int kMarkerTagSize = 6;
constexpr const char* kMarkerTags[] = {"**fle:", "**img:", "**htp:"};

bool is_lead(const char* p) { return gbk_lead(static_cast<unsigned char>(*p)); }

// A byte below 0x80 is never the first half of a character (it is a
// character of its own or the second half of one), so the byte after it
// starts a character. Going back to such a byte (or to a known boundary)
// and walking forward finds out whether `at` starts a character without
// walking the whole text for every candidate.
bool starts_character(const char* text, int at, int* synced) {
  int from = at;
  while (from > *synced && static_cast<unsigned char>(text[from - 1]) >= 0x80) --from;
  int i = from;
  while (i < at) i += is_lead(text + i) ? 2 : 1;
  // Either way the walk ended on a boundary at or just before `at`.
  *synced = i == at ? at : at - 1;
  return i == at;
}

// The item marker of the embedded items at the start of a line: the user
// never sees its bytes, so nothing matches inside it.
bool marker_at(const char* text, int at, int len) {
  if (at + kMarkerSize > len || (at > 0 && text[at - 1] != '\n')) return false;
  if (text[at + kMarkerSize - 1] != '\n') return false;
  for (const char* tag : kMarkerTags)
    if (memcmp(text + at, tag, kMarkerTagSize) == 0) return true;
  return false;
}

bool inside_marker(const char* text, int at, int len) {
  // A marker starts at most eight bytes before and begins its line.
  for (int start = at; start >= 0 && start > at - kMarkerSize; --start) {
    if (marker_at(text, start, len)) return true;
    if (start < at && text[start] == '\n') break;
  }
  return false;
}

// [SECTION] CANDIDATE SCAN
// Every body of every frame is read on each search of the whole section,
// so the text is read once, in blocks: a block says at once which of its
// places hold the needle's first and last bytes (two characters apart for
// most needles, so a common first character alone does not stop the scan)
// and where a NUL ends the text. Only those places are compared and
// checked for a character start.

// One search through one text.
struct Scan {
  const char* text;
  int len;  // capacity, or the length of a text without a NUL end
  const char* needle;
  int needle_len;
  bool nul_ends;      // a NUL ends the text (fields and bodies)
  bool skip_markers;  // bodies: nothing matches inside an item marker
  int synced;         // a known character start at or before the places checked
};

// The needle stands at `at`, on a character start, outside a marker.
bool match_at(Scan& s, int at) {
  if (memcmp(s.text + at, s.needle, static_cast<size_t>(s.needle_len)) != 0) return false;
  if (!starts_character(s.text, at, &s.synced)) return false;
  return !(s.skip_markers && inside_marker(s.text, at, s.len));
}

#if defined(__SSE2__)
constexpr int kScanBlock = 16;

// The needle's first and last bytes as vectors; a NUL counts only when it
// ends the text.
struct BlockProbe {
  __m128i first, last, nul_mask;
  int last_at;  // offset of the needle's last byte
};

__m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// From the block at *at on, the hit bits of the first block with a hit (one
// bit per place: the needle's first and last bytes there, or a NUL that
// ends the text) and *at at its start; 0 when no block before end has one,
// *at then at the first place not scanned. A block reads up to
// needle_len - 1 bytes past its last place: still inside the text while
// its places lie before end - 1.
unsigned next_hits(const char* text, int* at, int end, const BlockProbe& b) {
  int i = *at;
  for (; i + kScanBlock < end; i += kScanBlock) {
    __m128i here = load(text + i);
    __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(here, b.first),
                                 _mm_cmpeq_epi8(load(text + i + b.last_at), b.last));
    __m128i nuls = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_setzero_si128()), b.nul_mask);
    if (int mask = _mm_movemask_epi8(_mm_or_si128(hits, nuls))) {
      *at = i;
      return static_cast<unsigned>(mask);
    }
  }
  *at = i;
  return 0;
}
#endif

// Offset of the first match that starts on a character boundary of text[0,
// len) (before its NUL when one ends it), skipping item markers in a body;
// -1 none.
int find_on_boundary(const char* text, int len, const char* needle, int needle_len, bool nul_ends,
                     bool skip_markers) {
  if (needle_len <= 0 || len < needle_len) return -1;
  Scan s{text, len, needle, needle_len, nul_ends, skip_markers, 0};
  // A place at or after end leaves no room for the needle.
  int end = len - needle_len + 1;
  int at = 0;
#if defined(__SSE2__)
  BlockProbe b{_mm_set1_epi8(needle[0]), _mm_set1_epi8(needle[needle_len - 1]),
               nul_ends ? _mm_set1_epi8(-1) : _mm_setzero_si128(), needle_len - 1};
  for (unsigned hits; (hits = next_hits(text, &at, end, b)) != 0; at += kScanBlock) {
    for (; hits; hits &= hits - 1) {
      int place = at + __builtin_ctz(hits);
      if (nul_ends && text[place] == 0) return -1;
      if (match_at(s, place)) return place;
    }
  }
#endif
  for (; at < end; ++at) {
    if (nul_ends && text[at] == 0) return -1;
    if (text[at] == needle[0] && match_at(s, at)) return at;
  }
  return -1;
}

bool body_holds(const char* body, const char* needle, int needle_len) {
  return find_on_boundary(body, kNodeBodySize, needle, needle_len, true, true) >= 0;
}

bool field_holds(const char* field, int capacity, const char* needle, int needle_len) {
  return find_on_boundary(field, capacity, needle, needle_len, true, false) >= 0;
}

bool item_holds(const uint8_t* rec, const char* needle, int needle_len) {
  for (int i = 0; i < kNodeItemCapacity; ++i) {
    const uint8_t* e = rec + kNodeItemsOffset + i * kNodeItemSize;
    if (rec_i32(e, kItemTypeOffset) == kItemFree) continue;
    const char* first = reinterpret_cast<const char*>(e + kItemFirstTextOffset);
    const char* second = reinterpret_cast<const char*>(e + kItemSecondTextOffset);
    if (field_holds(first, kItemTextSize, needle, needle_len) ||
        field_holds(second, kItemTextSize, needle, needle_len))
      return true;
  }
  return false;
}

// Adds the matching nodes of one frame; false once a node matched that
// the full list has no room for.
bool search_frame(int frame, const char* needle, int needle_len) {
  uint8_t* f = live_frame_record_at(kMainSection, frame);
  if (!f) return true;
  int n = frame_node_count(f);
  if (n < 0 || n > kFrameNodeCapacity) n = 0;
  for (int slot = 0; slot < n; ++slot) {
    NodeAddress a{0, kMainSection, frame, slot};
    const uint8_t* rec = node_record_at(a);
    if (!rec) continue;
    int kind = node_match_kind(rec, needle, needle_len);
    if (kind == kMatchNone) continue;
    if (g_search.count == kSearchResultCapacity) {
      g_search.more = true;
      return false;
    }
    g_search.results[g_search.count++] = {kind, a};
  }
  return true;
}

void set_count_text() {
  snprintf(g_search.count_text, sizeof g_search.count_text,
           g_search.more ? kCountMoreFormat : kCountFormat, g_search.count);
}

void replace_all(const char* bytes, int len) {
  len = gbk_prefix_within(bytes, len, kSearchTextMax);
  memcpy(g_search.text, bytes, static_cast<size_t>(len));
  g_search.text[len] = 0;
  g_search.length = len;
  g_search.caret = len;
  g_search.select_all = false;
}

}  // namespace

void search_reset() {
  g_search = SearchState{};
  g_search.scope = kScopeFrame;
  set_count_text();
}

// [SECTION] MATCHING

int gbk_find(const char* text, int text_len, const char* needle, int needle_len) {
  return find_on_boundary(text, text_len, needle, needle_len, false, false);
}

int node_match_kind(const uint8_t* rec, const char* needle, int needle_len) {
  // The items' kinds lie 516 bytes apart, a cache line each: ask for them
  // now, so they arrive while the title and the body are read.
  for (int i = 0; i < kNodeItemCapacity; ++i)
    __builtin_prefetch(rec + kNodeItemsOffset + i * kNodeItemSize + kItemTypeOffset);
  if (field_holds(node_title(rec), kNodeTitleSize, needle, needle_len)) return kMatchTitle;
  const char* body = reinterpret_cast<const char*>(rec + kNodeRecordSize);
  if (body_holds(body, needle, needle_len)) return kMatchBody;
  if (item_holds(rec, needle, needle_len)) return kMatchItem;
  return kMatchNone;
}

// [SECTION] SEARCHING

int search_current_frame() {
  if (g_board.open && g_board.section != kMainSection) return -1;
  return board_current_frame();
}

void search_remember(const char* text) {
  for (const char* entry : g_search.history)
    if (strcmp(entry, text) == 0) return;
  memmove(g_search.history[1], g_search.history[0],
          sizeof g_search.history[0] * (kSearchHistoryCount - 1));
  snprintf(g_search.history[0], kSearchHistorySize, "%s", text);
}

int search_run() {
  if (g_search.length == 0) return -1;
  search_remember(g_search.text);
  g_search.count = 0;
  g_search.more = false;
  ++g_search.runs;
  if (g_search.scope == kScopeAll) {
    for (int f = 0; f < kSectionEntryCapacity; ++f)
      if (!search_frame(f, g_search.text, g_search.length)) break;
  } else {
    int f = search_current_frame();
    if (f >= 0) search_frame(f, g_search.text, g_search.length);
  }
  set_count_text();
  return g_search.count;
}

// [SECTION] EDITING

int gbk_prefix_within(const char* text, int len, int limit) {
  int i = 0;
  while (i < len) {
    int step = is_lead(text + i) ? 2 : 1;
    if (i + step > len || i + step > limit) break;
    i += step;
  }
  return i;
}

void search_set_text(const char* text) { replace_all(text, static_cast<int>(strlen(text))); }

int search_insert(const char* bytes, int len) {
  if (g_search.select_all) replace_all("", 0);
  len = gbk_prefix_within(bytes, len, kSearchTextMax - g_search.length);
  if (len <= 0) return 0;
  SearchState& s = g_search;
  memmove(s.text + s.caret + len, s.text + s.caret, static_cast<size_t>(s.length - s.caret));
  memcpy(s.text + s.caret, bytes, static_cast<size_t>(len));
  s.length += len;
  s.caret += len;
  s.text[s.length] = 0;
  return len;
}

int search_paste(const char* clip, int clip_len) {
  SearchState& s = g_search;
  if (s.length >= kSearchTextMax) return s.length;
  if (clip_len > kSearchPasteRead) clip_len = kSearchPasteRead;
  if (s.select_all) {
    replace_all(clip, clip_len);
    return s.length;
  }
  // The whole clipboard text goes in at the caret; the result is cut.
  char joined[kSearchTextCapacity + kSearchPasteRead];
  memcpy(joined, s.text, static_cast<size_t>(s.caret));
  memcpy(joined + s.caret, clip, static_cast<size_t>(clip_len));
  memcpy(joined + s.caret + clip_len, s.text + s.caret, static_cast<size_t>(s.length - s.caret));
  int total = s.length + clip_len;
  int caret = s.caret + clip_len;
  replace_all(joined, total);
  s.caret = caret < s.length ? gbk_prefix_within(s.text, s.length, caret) : s.length;
  return s.length;
}

void search_delete(bool backward) {
  SearchState& s = g_search;
  if (s.select_all) {
    replace_all("", 0);
    return;
  }
  int from, to;
  if (backward) {
    if (s.caret == 0) return;
    // The character before the caret: walk from the start to find it.
    int prev = 0;
    for (int i = 0; i < s.caret; i += is_lead(s.text + i) ? 2 : 1) prev = i;
    from = prev;
    to = s.caret;
  } else {
    if (s.caret >= s.length) return;
    from = s.caret;
    to = s.caret + (is_lead(s.text + s.caret) ? 2 : 1);
    if (to > s.length) to = s.length;
  }
  memmove(s.text + from, s.text + to, static_cast<size_t>(s.length - to));
  s.length -= to - from;
  s.text[s.length] = 0;
  s.caret = from;
}

void search_move_caret(int direction) {
  SearchState& s = g_search;
  if (direction > 0) {
    if (s.caret < s.length) s.caret += is_lead(s.text + s.caret) ? 2 : 1;
    if (s.caret > s.length) s.caret = s.length;
    return;
  }
  int prev = 0;
  for (int i = 0; i < s.caret; i += is_lead(s.text + i) ? 2 : 1) prev = i;
  s.caret = prev;
}
