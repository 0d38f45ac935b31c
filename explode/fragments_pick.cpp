// [SECTION] PICKING, MARKS AND THE COLLECTION
// A click picks the fragment under the mouse with the fragments its
// sentence runs through across wrapped lines; Ctrl+click marks the picked
// fragments and collects their texts in order; Ctrl+C copies the pick or
// the collection.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "explode/explode.h"
#include "platform/clipboard.h"

// One collection is shared by every area; each entry records the area kind, line and slot it came
// from.
constinit FragmentCollection g_collection = {};

namespace {

bool valid(const FragmentTable* t, FragmentRef r) { return fragment_at(t, r.line, r.index); }

// The fragment after r in text order (the next line's first when r is its
// line's last); false at the end.
bool next_ref(const FragmentTable* t, FragmentRef r, FragmentRef* out) {
  // Only the very next line is tried, so a following line with no fragments, such as a non-text
  // line, ends the walk.
  if (r.index + 1 < fragment_count(t, r.line)) {
    *out = {r.line, r.index + 1};
    return true;
  }
  if (fragment_count(t, r.line + 1) > 0) {
    *out = {r.line + 1, 0};
    return true;
  }
  return false;
}

bool previous_ref(const FragmentTable* t, FragmentRef r, FragmentRef* out) {
  if (r.index > 0) {
    *out = {r.line, r.index - 1};
    return true;
  }
  int n = fragment_count(t, r.line - 1);
  if (n > 0) {
    *out = {r.line - 1, n - 1};
    return true;
  }
  return false;
}

// Keeps the line bitmap and the fragment's own flag in step; r must name an existing fragment,
// which both callers check first.
void set_slot_mark(FragmentTable* t, FragmentRef r, bool on) {
  uint64_t bit = uint64_t{1} << (r.index & 63);
  uint64_t& word = t->line_marks[r.line][r.index >> 6];
  word = on ? word | bit : word & ~bit;
  fragment_at(t, r.line, r.index)->marked = on ? 1 : 0;
}

int find_entry(int area_kind, FragmentRef r) {
  for (int i = 0; i < g_collection.count; i++) {
    const CollectionEntry& e = g_collection.entries[i];
    if (e.area_kind == static_cast<uint32_t>(area_kind) &&
        e.line == static_cast<uint32_t>(r.line) && e.index == static_cast<uint32_t>(r.index))
      return i;
  }
  return -1;
}

// Shifting down keeps the collection in marking order, and the vacated last slot is zeroed like a
// cleared collection.
void remove_entry(int i) {
  FragmentCollection& c = g_collection;
  memmove(c.entries + i, c.entries + i + 1,
          static_cast<size_t>(c.count - i - 1) * sizeof c.entries[0]);
  c.count--;
  memset(&c.entries[c.count], 0, sizeof c.entries[0]);
}

void add_entry(int area_kind, FragmentRef r, const char* text) {
  FragmentCollection& c = g_collection;
  // A full collection drops new entries without notice, and the text is cut to the entry's size.
  if (c.count >= kCollectionCapacity) return;
  CollectionEntry& e = c.entries[c.count++];
  e.area_kind = static_cast<uint32_t>(area_kind);
  e.line = static_cast<uint32_t>(r.line);
  e.index = static_cast<uint32_t>(r.index);
  snprintf(e.text, sizeof e.text, "%s", text);
}

// Appends whole characters of src while they fit (the NUL included).
int append_text(char* out, int at, int capacity, const char* src) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  int i = 0;
  while (s[i]) {
    // A byte from 0x81 to 0xFE followed by a non-NUL byte counts as one two-byte character; the >=
    // test keeps a byte for the NUL, so at 3 with capacity 5 a two-byte character stops the copy
    // and out[3] becomes 0.
    int size = s[i] >= 0x81 && s[i] <= 0xFE && s[i + 1] ? 2 : 1;
    if (at + size >= capacity) break;
    memcpy(out + at, src + i, static_cast<size_t>(size));
    at += size;
    i += size;
  }
  out[at] = 0;
  return at;
}

int put_on_clipboard(const char* text, int length) {
  return clipboard_put_text(length, text) == 1 ? 1 : -1;
}

// The collection's text in a buffer of its own size.
char* collection_buffer(int* length) {
  // One token-sized slot per entry plus the NUL; collection_text never writes past capacity. On
  // malloc failure length is left untouched and null comes back.
  int capacity = g_collection.count * kTokenTextCapacity + 1;
  char* buffer = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
  if (buffer) *length = collection_text(buffer, capacity);
  return buffer;
}

}  // namespace

bool fragment_under(const TextArea* a, const FragmentTable* t, int x, int y, FragmentRef* ref) {
  if (!a || t->lines <= 0 || a->line_height <= 0) return false;
  int left = a->x + kCanvasLeft, top = a->y + kCanvasTop;
  // Strict comparisons make the canvas border pixels miss.
  if (!(x > left && x < left + a->canvas_width && y > top && y < top + a->canvas_height))
    return false;
  int cx = x - left - a->text_inset, cy = y - top - a->text_inset;
  if (cy < 0) return false;
  // With line_height 16 and top_row 10, cy 37 gives row 12 and row_top 32.
  int row = a->top_row + cy / a->line_height;
  int row_top = (row - a->top_row) * a->line_height;
  // The display line on that row (text lines take one row each).
  int lo = 0, hi = (a->line_count < t->lines ? a->line_count : t->lines) - 1, line = -1;
  // The search needs display lines sorted by row; a line covers its rows count of rows, or one row
  // when that count is not positive.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const DisplayLine& d = a->lines[mid];
    if (row < d.row) {
      hi = mid - 1;
    } else if (row >= d.row + (d.rows > 0 ? d.rows : 1)) {
      lo = mid + 1;
    } else {
      line = mid;
      break;
    }
  }
  if (line < 0) return false;
  for (int i = 0; i < fragment_count(t, line); i++) {
    const Fragment* f = fragment_at(t, line, i);
    // Height here is the font height, so a point below the text but still inside the row hits
    // nothing.
    if (cx > f->x && cx < f->x + f->width && cy > row_top && cy < row_top + f->height) {
      *ref = {line, i};
      return true;
    }
  }
  return false;
}

void pick_clear(FragmentPick* pick) {
  pick->active = false;
  pick->count = 0;
  pick->clicked = {-1, -1};
  for (FragmentRef& r : pick->items) r = {-1, -1};
}

// If A is open, B joins and is open, and C joins and is closed, clicking B collects back as B, A,
// copies it reversed as A, B, then walks forward from B while open and adds C; both walks together
// stop at kPickCapacity items.
int pick_sentence(const FragmentTable* t, FragmentRef ref, FragmentPick* pick) {
  pick->count = 0;
  const Fragment* f = fragment_at(t, ref.line, ref.index);
  if (!f) return 0;
  // Back through the fragments it joins, then forward while they are open.
  FragmentRef back[kPickCapacity];
  int nb = 0;
  back[nb++] = ref;
  FragmentRef r = ref, p;
  while (nb < kPickCapacity && fragment_at(t, r.line, r.index)->joins_previous &&
         previous_ref(t, r, &p)) {
    back[nb++] = p;
    r = p;
  }
  for (int i = nb - 1; i >= 0; i--) pick->items[pick->count++] = back[i];
  r = ref;
  while (pick->count < kPickCapacity && fragment_at(t, r.line, r.index)->open &&
         next_ref(t, r, &p)) {
    pick->items[pick->count++] = p;
    r = p;
  }
  return pick->count;
}

// A miss leaves the pick cleared and inactive and returns 0; a hit records the clicked fragment
// before the sentence is gathered.
int pick_at(const TextArea* a, const FragmentTable* t, FragmentPick* pick, int x, int y) {
  pick_clear(pick);
  FragmentRef ref;
  if (!fragment_under(a, t, x, y, &ref)) return 0;
  pick->active = true;
  pick->clicked = ref;
  return pick_sentence(t, ref, pick);
}

// Each picked fragment flips on its own: a marked one leaves the collection and an unmarked one is
// appended, so the collection runs in marking order and a mixed pick ends up inverted; returns how
// many flipped.
int mark_pick(FragmentTable* t, const FragmentPick* pick, int area_kind) {
  int flipped = 0;
  for (int i = 0; i < pick->count; i++) {
    FragmentRef r = pick->items[i];
    Fragment* f = fragment_at(t, r.line, r.index);
    if (!f) continue;
    if (f->marked) {
      set_slot_mark(t, r, false);
      int e = find_entry(area_kind, r);
      if (e >= 0) remove_entry(e);
    } else {
      set_slot_mark(t, r, true);
      add_entry(area_kind, r, f->text);
    }
    flipped++;
  }
  return flipped;
}

void clear_marks(FragmentTable* t) {
  if (t->line_marks)
    memset(t->line_marks, 0, static_cast<size_t>(t->line_capacity) * sizeof t->line_marks[0]);
  for (int i = 0; i < t->count; i++) t->items[i].marked = 0;
}

// Rebuilds marks after the fragments are rebuilt; entries of other area kinds, lines too big for
// int32 or slots that no longer exist are skipped but stay in the collection.
void remark(FragmentTable* t, int area_kind) {
  clear_marks(t);
  for (int i = 0; i < g_collection.count; i++) {
    const CollectionEntry& e = g_collection.entries[i];
    FragmentRef r = {static_cast<int32_t>(e.line), static_cast<int32_t>(e.index)};
    if (e.area_kind == static_cast<uint32_t>(area_kind) && e.line < 0x7FFFFFFFu && valid(t, r))
      set_slot_mark(t, r, true);
  }
}

void collection_clear() { memset(&g_collection, 0, sizeof g_collection); }

// Entries are joined by one space, so ab and cd give ab cd and return 5; the loop stops at the
// first entry that did not fit whole.
int collection_text(char* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  int n = 0;
  for (int i = 0; i < g_collection.count; i++) {
    if (i > 0) n = append_text(out, n, capacity, " ");
    const char* text = g_collection.entries[i].text;
    int before = n;
    n = append_text(out, n, capacity, text);
    if (n - before < static_cast<int>(strlen(text))) break;  // full: no separator after a cut
  }
  return n;
}

// Texts go in pick order with no separator, and refs that no longer resolve are skipped.
int pick_text(const FragmentTable* t, const FragmentPick* pick, char* out, int capacity) {
  if (capacity <= 0) return 0;
  out[0] = 0;
  int n = 0;
  for (int i = 0; i < pick->count; i++)
    if (const Fragment* f = fragment_at(t, pick->items[i].line, pick->items[i].index))
      n = append_text(out, n, capacity, f->text);
  return n;
}

int copy_collection(bool draft_area_focused) {
  // Outside the draft area an empty text goes on the clipboard in place of the collection.
  if (!draft_area_focused) return put_on_clipboard("", 0);
  int length = 0;
  char* text = collection_buffer(&length);
  if (!text) return -1;
  int r = put_on_clipboard(text, length);
  free(text);
  return r;
}

int explode_copy_fragment(const FragmentTable* t, const FragmentPick* pick, FragmentRef ref) {
  const Fragment* f = fragment_at(t, ref.line, ref.index);
  if (!f) return 0;
  // A click on a marked fragment copies the whole collection; otherwise the current pick's text is
  // copied into a buffer sized for a full pick.
  if (f->marked) return copy_collection(true);
  if (pick->count <= 0) return 0;
  char text[kPickCapacity * kTokenTextCapacity];
  int n = pick_text(t, pick, text, sizeof text);
  return put_on_clipboard(text, n);
}

int explode_copy(TextArea* a, const FragmentTable* t, const FragmentPick* pick, int x, int y) {
  FragmentRef ref;
  // The fragment under the mouse comes first, then a text selection, then a non-empty collection;
  // 0 means nothing was copied.
  if (fragment_under(a, t, x, y, &ref)) return explode_copy_fragment(t, pick, ref);
  if (a && a->selection_to > a->selection_from) return textarea_copy(a) >= 0 ? 1 : -1;
  if (g_collection.count > 0) return copy_collection(true);
  return 0;
}
