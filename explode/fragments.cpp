// [SECTION] FRAGMENTS
// Every display line of a draft area cut into fragments with the
// tokenizer, with the box each one covers on the canvas and whether its
// sentence goes on across the line's wrap.
#include <cstdlib>
#include <cstring>

#include "explode/explode.h"

namespace {

// Doubles from 256 until `need` fits, so need 300 on an empty table gives 512; on failure the old
// array and capacity stay as they were.
bool grow_items(FragmentTable* t, int need) {
  if (need <= t->capacity) return true;
  int capacity = t->capacity > 0 ? t->capacity : 256;
  while (capacity < need) capacity *= 2;
  void* p = realloc(t->items, static_cast<size_t>(capacity) * sizeof(Fragment));
  if (!p) return false;
  t->items = static_cast<Fragment*>(p);
  t->capacity = capacity;
  return true;
}

// Line tables for `need` lines; the marks of the lines already there stay.
bool grow_lines(FragmentTable* t, int need) {
  if (need <= t->line_capacity) return true;
  int capacity = t->line_capacity > 0 ? t->line_capacity : 64;
  while (capacity < need) capacity *= 2;
  size_t n = static_cast<size_t>(capacity);
  void* first = realloc(t->line_first, n * sizeof(int32_t));
  if (first) t->line_first = static_cast<int32_t*>(first);
  void* count = realloc(t->line_count, n * sizeof(int32_t));
  if (count) t->line_count = static_cast<int32_t*>(count);
  void* start = realloc(t->line_start, n * sizeof(int32_t));
  if (start) t->line_start = static_cast<int32_t*>(start);
  void* marks = realloc(t->line_marks, n * sizeof t->line_marks[0]);
  if (marks) t->line_marks = static_cast<uint64_t(*)[2]>(marks);
  if (!first || !count || !start || !marks) return false;
  // Only slots past the old capacity are zeroed, so marks already set stay on their line and slot;
  // the other three tables are filled by explode_lines.
  memset(t->line_marks + t->line_capacity, 0,
         static_cast<size_t>(capacity - t->line_capacity) * sizeof t->line_marks[0]);
  t->line_capacity = capacity;
  return true;
}

// Each line has two 64-bit mark words: index >> 6 picks the word and index & 63 the bit, so slot
// 70 is bit 6 of the second word.
bool slot_marked(const FragmentTable* t, int line, int index) {
  return (t->line_marks[line][index >> 6] >> (index & 63)) & 1;
}

// Only the counts reset: buffers and the mark bitmap survive into the next explode.
void empty(FragmentTable* t) {
  t->count = 0;
  t->lines = 0;
}

}  // namespace

void fragments_init(FragmentTable* t) { memset(t, 0, sizeof *t); }

void fragments_free(FragmentTable* t) {
  free(t->items);
  free(t->line_first);
  free(t->line_count);
  free(t->line_start);
  free(t->line_marks);
  // Zeroing after the frees leaves the table ready for reuse.
  fragments_init(t);
}

// Returns the fragments made, 0 for no lines, or -1 when a table cannot grow, with the table left
// empty; the metrics are stored even when there are no lines.
int explode_lines(FragmentTable* t, const char* text, const DisplayLine* lines, int line_count,
                  int char_width, int line_height, int font_height) {
  empty(t);
  t->char_width = char_width;
  t->line_height = line_height;
  t->font_height = font_height;
  if (line_count <= 0) return 0;
  if (!grow_lines(t, line_count)) return -1;
  int made = 0;
  int previous = -1;  // the fragment made last, across lines
  Token token;
  for (int l = 0; l < line_count; l++) {
    const DisplayLine& line = lines[l];
    t->line_first[l] = made;
    t->line_count[l] = 0;
    t->line_start[l] = line.start;
    // Non-text lines keep an empty range, and previous is not reset, so the next text line's first
    // fragment can still join a fragment before this line.
    if (line.kind != kLineText) continue;
    const char* s = text + line.start;
    int n = 0;
    for (int p = 0; p < line.length && n < kFragmentsPerLine; p = token.end) {
      next_token(s, line.length, p, &token);
      if (token.length == 0) continue;
      if (!grow_items(t, made + 1)) {
        empty(t);
        return -1;
      }
      Fragment& f = t->items[made];
      Fragment* prev = previous >= 0 ? &t->items[previous] : nullptr;
      bool prev_open = prev && prev->open;
      bool closed_prev = false;
      f.start = token.start;
      f.last = token.end - 1;
      f.code = static_cast<uint16_t>(token.code);
      memcpy(f.text, token.text, static_cast<size_t>(token.length) + 1);
      // A word cut at the token's capacity consumed nothing after its text.
      int cells = token.cut ? token.length : f.last - f.start;
      // With start 4 and end 9, last is 8 and cells 4, so x and width are 4 character widths each;
      // a span giving 0 is raised to 1 and clears the open flag of the fragment before it.
      if (cells < 1) {
        cells = 1;
        closed_prev = prev_open;
      } else if (token.code > kWideCodeAbove) {
        cells--;
        closed_prev = prev_open && cells < 2;
      }
      if (closed_prev) prev->open = 0;
      f.cells = cells;
      f.x = char_width * f.start;
      f.y = line_height * l;
      f.width = char_width * cells;
      f.height = font_height;
      // A fragment joins only a still-open predecessor, which is the chain pick_sentence walks
      // across wrapped lines.
      f.joins_previous = prev_open && !closed_prev ? 1 : 0;
      f.open = token.code == kCodeNone ? 1 : 0;
      // Marks come from the bitmap by line and slot, so whatever lands in a marked slot after
      // re-exploding is marked.
      f.marked = slot_marked(t, l, n) ? 1 : 0;
      previous = made;
      made++;
      n++;
    }
    t->line_count[l] = n;
  }
  t->count = made;
  t->lines = line_count;
  return made;
}

int explode_area(FragmentTable* t, const TextArea* area) {
  if (!area) {
    empty(t);
    return 0;
  }
  return explode_lines(t, area->text, area->lines, area->line_count, area->char_width,
                       area->line_height, area->font_height);
}

// Lines out of range count as zero fragments, so fragment_at and the neighbour walks find nothing
// past either end.
int fragment_count(const FragmentTable* t, int line) {
  return line >= 0 && line < t->lines ? t->line_count[line] : 0;
}

const Fragment* fragment_at(const FragmentTable* t, int line, int index) {
  if (index < 0 || index >= fragment_count(t, line)) return nullptr;
  return &t->items[t->line_first[line] + index];
}

Fragment* fragment_at(FragmentTable* t, int line, int index) {
  return const_cast<Fragment*>(fragment_at(static_cast<const FragmentTable*>(t), line, index));
}
