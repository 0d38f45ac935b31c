// Text area: creation, geometry, the font step, layout (wrapping the text
// into display lines) and caret placement.
//
// Index:
//   [SECTION] RECORD FIELDS
//   [SECTION] LAYOUT
//   [SECTION] CARET PLACEMENT
//   [SECTION] CREATE AND DESTROY
//   [SECTION] OWNER SERVICES
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/window.h"
#include "text/items.h"
#include "text/textarea_internal.h"

TextState g_text;

namespace {

constexpr const char* kPlaceholderAsk = "询问区...，Ctrl+Enter发送";
constexpr const char* kPlaceholderReply = "报告区...";
constexpr const char* kPlaceholderComposition = "正文组合区...";
constexpr const char* kPlaceholderDraftText = "拆分的段落内容...";
constexpr const char* kPlaceholderDraftRewrite = "改写的内容...";
constexpr int kDraftSubKindRewrite = 1;  // the draft panel's second area

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// [SECTION] RECORD FIELDS

int32_t record_i32(const uint8_t* r, int offset) {
  const uint8_t* p = r + offset;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

void record_put_i32(uint8_t* r, int offset, int32_t value) {
  auto v = static_cast<uint32_t>(value);
  uint8_t* p = r + offset;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void write_view_state(TextArea* a) {
  uint8_t* r = a->record;
  record_put_i32(r, kRecCaretOffset, a->caret);
  record_put_i32(r, kRecCaretLineOffset, a->caret_line);
  record_put_i32(r, kRecCaretColumnOffset, a->caret_column);
  record_put_i32(r, kRecRememberedColumnOffset, a->remembered_column);
  record_put_i32(r, kRecTopRowOffset, a->top_row);
  record_put_i32(r, kRecFirstVisibleOffset, a->first_visible_line);
  record_put_i32(r, kRecLastVisibleOffset, a->last_visible_line);
  record_put_i32(r, kRecReservedAOffset, a->reserved[0]);
  record_put_i32(r, kRecReservedBOffset, a->reserved[1]);
  record_put_i32(r, kRecRowStepOffset, a->row_step);
  record_put_i32(r, kRecThumbPositionOffset, a->thumb_position);
  record_put_i32(r, kRecThumbLengthOffset, a->thumb_length);
  record_put_i32(r, kRecDragSumOffset, a->drag_sum);
  record_put_i32(r, kRecDragOriginOffset, a->drag_origin);
  record_put_i32(r, kRecWidthOffset, a->width);
  record_put_i32(r, kRecHeightOffset, a->height);
  r[kRecFontCodeOffset] = static_cast<uint8_t>(a->font_code);
}

namespace {

// Values from a record may come from a damaged file: everything is clamped
// by the layout that follows.
void read_view_state(TextArea* a) {
  const uint8_t* r = a->record;
  a->caret = record_i32(r, kRecCaretOffset);
  a->remembered_column = record_i32(r, kRecRememberedColumnOffset);
  a->top_row = record_i32(r, kRecTopRowOffset);
  a->last_visible_line = record_i32(r, kRecLastVisibleOffset);
  a->reserved[0] = record_i32(r, kRecReservedAOffset);
  a->reserved[1] = record_i32(r, kRecReservedBOffset);
  a->drag_sum = record_i32(r, kRecDragSumOffset);
  a->drag_origin = record_i32(r, kRecDragOriginOffset);
  if (a->caret < 0 || a->caret > kTextBufferSize) a->caret = 0;
  if (a->remembered_column < -1 || a->remembered_column >= kTextBufferSize)
    a->remembered_column = -1;
  a->caret_line = -1;
}

}  // namespace

// [SECTION] LAYOUT

void font_step(TextArea* a) {
  a->font_code = ((a->font_code % kFontCodeCount) + kFontCodeCount) % kFontCodeCount;
  int height = kFontHeights[a->font_code];
  usefont(height, 0, kTextFace, a->canvas);
  int cw = measurewidth("a", a->canvas);
  a->char_width = cw < 1 ? 1 : cw;
  a->font_height = measureheight("a", a->canvas);
  if (a->font_height < 1) a->font_height = height;
  a->line_height = a->font_height + kLineSpacings[a->font_code];
  // Every single-byte character one cell, every double-byte one two.
  usefontex(height, a->char_width, kTextFace, 0, 0, kFontWeightNormal, false, false, false,
            a->canvas);
  a->visible_columns = a->wrap_width / a->char_width;
  a->visible_rows = (a->canvas_height - a->text_inset) / a->line_height;
}

namespace {

// Ensures the text ends with at least three line feeds (the caret's room
// below the last line). Returns the bytes appended.
int pad_text(TextArea* a) {
  int trailing = 0;
  while (trailing < kPaddingLineFeeds && trailing < a->length &&
         a->text[a->length - 1 - trailing] == '\n')
    trailing++;
  int add = kPaddingLineFeeds - trailing;
  for (int i = 0; i < add && a->length < kTextBufferSize - 1; i++) a->text[a->length++] = '\n';
  a->text[a->length] = 0;
  return add;
}

// Cuts one display line starting at `pos`; returns where the next begins.
// Control bytes become spaces, and a first byte with nothing to pair with
// becomes '?', in the text itself.
int cut_line(TextArea* a, int pos, DisplayLine* line) {
  auto* t = reinterpret_cast<unsigned char*>(a->text);
  int remaining = a->wrap_width;
  int cw = a->char_width;
  int p = pos;
  line->kind = kLineText;
  line->rows = 1;
  line->pixel_height = a->line_height;
  while (t[p] != 0) {
    unsigned char c = t[p];
    if (c == '\n') {
      p++;
      break;
    }
    if (c == '*' && a->variant == kVariantNodeBody) {
      int end = items_cut_line(a, pos, p, line);
      if (end > 0) {
        p = end;
        break;
      }
    }
    if (c < 0x20) {
      t[p] = ' ';
      c = ' ';
    } else if (c >= 0x80 && t[p + 1] < 0x20) {
      t[p] = '?';
      c = '?';
    }
    int size = c >= 0x80 ? 2 : 1;
    if (remaining < (size == 2 ? kWrapDoubleNeed : kWrapSingleNeed)) {
      // A canvas too narrow for one character still shows one per line.
      if (p == pos) p += size;
      break;
    }
    p += size;
    remaining -= size * cw;
  }
  line->start = pos;
  line->length = p - pos;
  return p;
}

}  // namespace

void update_scroll(TextArea* a) {
  a->track_length = a->height - 2 * kScrollBarTop;
  if (a->track_length < 0) a->track_length = 0;
  int track = a->track_length;
  int total = a->total_rows > 0 ? a->total_rows : 1;
  int visible = a->visible_rows > 0 ? a->visible_rows : 1;
  a->row_step = track / total;
  if (total <= visible) {
    a->thumb_length = track;
  } else {
    double length = track / (static_cast<double>(total) / visible);
    a->thumb_length = static_cast<int>(length);
    if (a->thumb_length < kMinThumbLength) a->thumb_length = kMinThumbLength;
    if (a->thumb_length > track || a->thumb_length < 0) a->thumb_length = track;
  }
  a->thumb_position = thumb_position_for(a, a->top_row);
}

int thumb_position_for(const TextArea* a, int top_row) {
  long long rows = a->total_rows - a->visible_rows;
  long long room = a->track_length - a->thumb_length;
  if (rows <= 0 || room <= 0 || top_row <= 0) return 0;
  long long pos = top_row * room / rows;
  return static_cast<int>(pos > room ? room : pos);
}

void clamp_top_row(TextArea* a) {
  int last = a->total_rows > 0 ? a->total_rows - 1 : 0;
  a->top_row = clamp_int(a->top_row, 0, last);
}

void layout_all(TextArea* a) {
  pad_text(a);
  int p = 0, row = 0, n = 0;
  while (p < a->length && n < kLineCapacity) {
    DisplayLine* line = &a->lines[n++];
    p = cut_line(a, p, line);
    line->row = row;
    row += line->rows;
  }
  a->line_count = n;
  a->total_rows = row;
  update_scroll(a);
}

namespace {

// An item marker is recognised by what follows it up to the line feed, so
// an edit later on its text line can make or unmake one and change how the
// display lines from the marker on are cut. The first '*' of a node body's
// text line before `at`, or `at` when there is none.
int first_star_on_text_line(const TextArea* a, int at) {
  if (a->variant != kVariantNodeBody || at <= 0) return at;
  const auto* feed = static_cast<const char*>(memrchr(a->text, '\n', at));
  int line_start = feed ? static_cast<int>(feed - a->text) + 1 : 0;
  const auto* star = static_cast<const char*>(memchr(a->text + line_start, '*', at - line_start));
  return star ? static_cast<int>(star - a->text) : at;
}

}  // namespace

void relayout_edit(TextArea* a, int at, int old_end, int new_end) {
  int length_before_pad = a->length;
  if (pad_text(a) > 0) {
    // The padding changed the end too: re-cut everything from the edit on.
    int old_length = length_before_pad - (new_end - old_end);
    old_end = old_length;
    new_end = a->length;
  }
  if (a->line_count == 0) {
    layout_all(a);
    return;
  }
  int delta = new_end - old_end;
  // The line before the edit may take in what now fits at its end.
  int k = textarea_line_of(a, at);
  if (k > 0) k--;
  // So may the line before a marker: a marker at a wrap joins that line.
  int star = first_star_on_text_line(a, at);
  if (star < at) k = std::min(k, std::max(0, textarea_line_of(a, star) - 1));
  int p = a->lines[k].start;
  int row = a->lines[k].row;
  int n = 0;
  int j = k + 1;  // first old line not yet passed
  bool resynced = false;
  while (p < a->length && k + n < kLineCapacity) {
    if (p >= new_end) {
      // Past the edit a line that starts where an old one started (shifted)
      // is cut the same way, and so is everything after it.
      while (j < a->line_count && a->lines[j].start + delta < p) j++;
      if (j < a->line_count && a->lines[j].start + delta == p) {
        resynced = true;
        break;
      }
    }
    DisplayLine* line = &a->scratch[n++];
    p = cut_line(a, p, line);
    line->row = row;
    row += line->rows;
  }
  int tail = resynced ? a->line_count - j : 0;
  if (resynced) {
    int row_delta = row - a->lines[j].row;
    memmove(&a->lines[k + n], &a->lines[j], static_cast<size_t>(tail) * sizeof(DisplayLine));
    for (int i = k + n; i < k + n + tail; i++) {
      a->lines[i].start += delta;
      a->lines[i].row += row_delta;
    }
    a->total_rows += row_delta;
  } else {
    a->total_rows = row;
  }
  memcpy(&a->lines[k], a->scratch, static_cast<size_t>(n) * sizeof(DisplayLine));
  a->line_count = k + n + tail;
  update_scroll(a);
}

void textarea_layout(TextArea* a, bool full) {
  if (!a) return;
  if (full) {
    items_release_previews(a);  // entries may have changed under the cache
    read_view_state(a);
    int code = a->record[kRecFontCodeOffset] % kFontCodeCount;
    if (code != a->font_code) {
      a->font_code = code;
      font_step(a);
    }
  }
  a->text[kTextBufferSize - 1] = 0;
  a->length = static_cast<int>(strlen(a->text));
  if (a->length > kTextLoadLimit) {
    a->length = kTextLoadLimit;
    a->text[a->length] = 0;
  }
  layout_all(a);
  if (full) clamp_top_row(a);
  place_caret(a);
}

namespace {

// The last display line whose field is at most value (lines run in order
// of both start and row); 0 when there are none.
int last_line_up_to(const TextArea* a, int32_t DisplayLine::*field, int value) {
  if (a->line_count <= 0) return 0;
  int lo = 0, hi = a->line_count - 1;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (a->lines[mid].*field <= value)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

int line_of_row(const TextArea* a, int row) { return last_line_up_to(a, &DisplayLine::row, row); }

int textarea_line_of(const TextArea* a, int position) {
  return a ? last_line_up_to(a, &DisplayLine::start, position) : 0;
}

// [SECTION] CARET PLACEMENT

int textarea_char_start(const TextArea* a, int position) {
  const DisplayLine& line = a->lines[textarea_line_of(a, position)];
  int p = line.start;
  int end = line.start + line.length;
  while (p < end) {
    int next = p + char_size_at(a->text, p);
    if (next > position) break;
    p = next;
  }
  return p;
}

int previous_char_start(const TextArea* a, int position) {
  if (position <= 0) return 0;
  // The character before the caret ends at `position`; it starts on the
  // caret's line, or on the line before when the caret is at column 0.
  return textarea_char_start(a, position - 1);
}

void place_caret(TextArea* a) {
  a->caret = clamp_int(a->caret, 0, max_caret(a));
  a->caret = textarea_char_start(a, a->caret);
  a->caret_line = textarea_line_of(a, a->caret);
  // On an item line the caret sits at its start: the item is one unit.
  if (a->lines[a->caret_line].kind != kLineText) a->caret = a->lines[a->caret_line].start;
  a->caret_column = a->caret - a->lines[a->caret_line].start;
  int row = a->lines[a->caret_line].row;
  if (row < a->top_row || row >= a->top_row + a->visible_rows) a->top_row = row;
  clamp_top_row(a);
  a->thumb_position = thumb_position_for(a, a->top_row);
  a->first_visible_line = line_of_row(a, a->top_row);
  write_view_state(a);
  update_ime(a);
}

void update_ime(TextArea* a) {
  if (g_text.focused != a) return;
  int x =
      g_text.focus_origin_x + a->x + kCanvasLeft + a->text_inset + a->caret_column * a->char_width;
  int y = g_text.focus_origin_y + a->y + kCanvasTop + a->text_inset +
          (a->lines[a->caret_line].row - a->top_row) * a->line_height;
  int w = a->char_width, h = a->line_height;
  if (x == g_text.ime_x && y == g_text.ime_y && w == g_text.ime_w && h == g_text.ime_h) return;
  g_text.ime_x = x, g_text.ime_y = y, g_text.ime_w = w, g_text.ime_h = h;
  window_text_input_rect(x, y, w, h);
}

// [SECTION] CREATE AND DESTROY

namespace {

void set_variant_texts(TextArea* a) {
  const char* placeholder = "";
  const char* label = "";
  switch (a->variant) {
    case kVariantAsk:
      placeholder = kPlaceholderAsk, label = "ask:";
      a->area_kind = kAreaKindAsk;
      break;
    case kVariantReply:
      placeholder = kPlaceholderReply, label = "reply:";
      a->area_kind = kAreaKindReply;
      break;
    case kVariantComposition:
      placeholder = kPlaceholderComposition;
      break;
    case kVariantDraft:
      if (a->sub_kind == kDraftSubKindRewrite)
        placeholder = kPlaceholderDraftRewrite, label = "rewrite:";
      else
        placeholder = kPlaceholderDraftText, label = "section:";
      break;
    default:
      break;
  }
  snprintf(a->placeholder, sizeof a->placeholder, "%s", placeholder);
  snprintf(a->label, sizeof a->label, "%s", label);
}

// Sizes the canvas and the frame from the area's width and height.
void set_geometry(TextArea* a) {
  a->canvas_width = a->width - kCanvasWidthLoss;
  a->canvas_height = a->height - kCanvasHeightLoss;
  if (a->canvas_width < 1) a->canvas_width = 1;
  if (a->canvas_height < 1) a->canvas_height = 1;
  a->text_inset = a->variant == kVariantNodeBody ? kNodeBodyInset : 0;
  a->wrap_width = a->canvas_width - a->text_inset;
  if (!a->frame) a->frame = makeimage(a->width, a->height);
  if (!a->canvas) a->canvas = makeimage(a->canvas_width, a->canvas_height);
  resize(a->frame, a->width, a->height);
  resize(a->canvas, a->canvas_width, a->canvas_height);
  fillcolor(kAreaBackground, a->frame);
  fillbox(0, 0, a->width, a->height, a->frame);
}

// Copies at most kTextLoadLimit bytes of `source` into the area's buffer.
void load_text(TextArea* a, const char* source, int capacity) {
  int n = 0;
  if (source)
    while (n < capacity && n < kTextLoadLimit && source[n]) n++;
  if (source != a->text) memcpy(a->text, source ? source : "", static_cast<size_t>(n));
  memset(a->text + n, 0, static_cast<size_t>(kTextBufferSize - n));
  a->length = n;
}

}  // namespace

TextArea* textarea_create(const TextBinding* binding, int x, int y, int width, int height) {
  if (!binding) return nullptr;
  auto* a = static_cast<TextArea*>(calloc(1, sizeof(TextArea)));
  if (!a) return nullptr;
  a->binding = *binding;
  a->variant = binding->variant;
  a->sub_kind = binding->sub_kind;
  a->slot = binding->slot;
  a->x = x, a->y = y;
  a->width = width < 1 ? 1 : width;
  a->height = height < 1 ? 1 : height;
  // Both tables are reserved whole; only the lines in use are touched.
  a->lines = static_cast<DisplayLine*>(calloc(kLineCapacity, sizeof(DisplayLine)));
  a->scratch = static_cast<DisplayLine*>(calloc(kLineCapacity, sizeof(DisplayLine)));
  bool in_place = a->variant == kVariantNodeBody && binding->node_record && binding->text &&
                  binding->text_capacity >= kTextBufferSize && !binding->initial_text;
  if (in_place) {
    a->record = binding->node_record;
    a->text = binding->text;
  } else {
    a->record = static_cast<uint8_t*>(calloc(1, kTextRecordSize));
    a->text = static_cast<char*>(calloc(1, kTextBufferSize));
    a->owns_record = a->owns_text = true;
  }
  if (!a->lines || !a->scratch || !a->record || !a->text) {
    textarea_destroy(a);
    return nullptr;
  }
  set_variant_texts(a);

  if (in_place) {
    load_text(a, a->text, kTextBufferSize);
    a->font_code = a->record[kRecFontCodeOffset];
  } else {
    if (binding->initial_text)
      load_text(a, binding->initial_text, kTextBufferSize);
    else
      load_text(a, binding->text, binding->text_capacity);
    a->font_code = binding->font_code ? *binding->font_code : 0;
    // A fresh record: no caret line, no remembered column yet.
    record_put_i32(a->record, kRecCaretLineOffset, -1);
    record_put_i32(a->record, kRecRememberedColumnOffset, -1);
  }
  a->font_code %= kFontCodeCount;
  a->record[kRecFontCodeOffset] = static_cast<uint8_t>(a->font_code);
  set_geometry(a);
  usefont(kStartFontHeight, kStartFontWidth, kStartFace, a->canvas);
  font_step(a);
  a->first_selected_line = a->last_selected_line = -1;
  textarea_layout(a, true);
  if (a->variant == kVariantNodeBody) {
    a->undo = static_cast<UndoHistory*>(calloc(1, sizeof(UndoHistory)));
    take_snapshot(a);
  }
  textarea_draw(a);
  return a;
}

void textarea_destroy(TextArea* a) {
  if (!a) return;
  if (g_text.focused == a) textarea_focus(nullptr, 0, 0);
  free_undo(a);
  items_release_previews(a);
  if (a->owns_record) free(a->record);
  if (a->owns_text) free(a->text);
  free(a->lines);
  free(a->scratch);
  dropimage(a->frame);
  dropimage(a->canvas);
  free(a);
}

// [SECTION] OWNER SERVICES

void textarea_save_back(TextArea* a) {
  if (!a) return;
  const TextBinding& b = a->binding;
  if (b.font_code) *b.font_code = static_cast<uint8_t>(a->font_code);
  if (a->owns_text && b.text && b.text_capacity > 0) {
    int n = a->length < b.text_capacity - 1 ? a->length : b.text_capacity - 1;
    memcpy(b.text, a->text, static_cast<size_t>(n));
    b.text[n] = 0;
  }
}

char* textarea_text(TextArea* a) { return a ? a->text : nullptr; }

void textarea_move(TextArea* a, int x, int y) {
  if (!a) return;
  a->x = x, a->y = y;
  update_ime(a);
}

void textarea_resize(TextArea* a, int width, int height) {
  if (!a) return;
  a->width = width < 1 ? 1 : width;
  a->height = height < 1 ? 1 : height;
  set_geometry(a);
  font_step(a);
  textarea_clear_selection(a);
  layout_all(a);
  place_caret(a);
  textarea_draw(a);
}

void textarea_focus(TextArea* a, int origin_x, int origin_y) {
  TextArea* previous = g_text.focused;
  if (!a) {
    if (g_text.focused) window_text_input(false);
    g_text.focused = nullptr;
  } else {
    g_text.focused = a;
    g_text.focus_origin_x = origin_x;
    g_text.focus_origin_y = origin_y;
    g_text.ime_w = g_text.ime_h = -1;  // force the rectangle out
    window_text_input(true);
    update_ime(a);
  }
  // Owners such as the board copy an unchanged area's last picture: the
  // area that lost the keyboard must not keep its caret in it.
  if (previous && previous != a) erase_caret(previous);
}

double textarea_count(const TextArea* a) { return a ? (a->length - kPaddingLineFeeds) * 0.5 : 0.0; }

void textarea_count_text(const TextArea* a, char* out, int capacity) {
  if (!out || capacity <= 0) return;
  snprintf(out, static_cast<size_t>(capacity), "%.1f 字", textarea_count(a));
}

bool textarea_line_selection(const TextArea* a, int line, int* from, int* to) {
  if (!a || line < 0 || line >= a->line_count || a->selection_to <= a->selection_from) return false;
  const DisplayLine& l = a->lines[line];
  int s = a->selection_from > l.start ? a->selection_from : l.start;
  int e = a->selection_to < l.start + l.length ? a->selection_to : l.start + l.length;
  if (e <= s) return false;
  if (from) *from = s - l.start;
  if (to) *to = e - l.start;
  return true;
}

void mark_changed(TextArea* a) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  a->changed = 1;
}
