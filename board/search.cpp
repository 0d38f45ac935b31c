// [SECTION] SEARCH
// Matching on character boundaries, the node match kinds, the search over
// one frame or the whole main section, the history, and the editing of the
// search text.
#include "board/search.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "platform/gbk.h"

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

// A byte below 0x40 is never the second half of a character, so the byte
// after it starts one. Going back to such a byte (or to a known boundary)
// and walking forward finds out whether `at` starts a character without
// walking the whole text for every candidate.
bool starts_character(const char* text, int at, int* synced) {
  int from = at;
  while (from > *synced && static_cast<unsigned char>(text[from - 1]) >= 0x40) --from;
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

int text_length(const char* text, int capacity) {
  const void* end = memchr(text, 0, static_cast<size_t>(capacity));
  return end ? static_cast<int>(static_cast<const char*>(end) - text) : capacity;
}

bool body_holds(const char* body, const char* needle, int needle_len) {
  int len = text_length(body, kNodeBodySize);
  int synced = 0;
  for (int from = 0; from + needle_len <= len;) {
    const void* hit = memmem(body + from, static_cast<size_t>(len - from), needle,
                             static_cast<size_t>(needle_len));
    if (!hit) return false;
    int at = static_cast<int>(static_cast<const char*>(hit) - body);
    if (starts_character(body, at, &synced) && !inside_marker(body, at, len)) return true;
    from = at + 1;
  }
  return false;
}

bool field_holds(const char* field, int capacity, const char* needle, int needle_len) {
  return gbk_find(field, text_length(field, capacity), needle, needle_len) >= 0;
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
  if (needle_len <= 0 || text_len < needle_len) return -1;
  int synced = 0;
  for (int from = 0; from + needle_len <= text_len;) {
    const void* hit = memmem(text + from, static_cast<size_t>(text_len - from), needle,
                             static_cast<size_t>(needle_len));
    if (!hit) return -1;
    int at = static_cast<int>(static_cast<const char*>(hit) - text);
    if (starts_character(text, at, &synced)) return at;
    from = at + 1;
  }
  return -1;
}

int node_match_kind(const uint8_t* rec, const char* needle, int needle_len) {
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
