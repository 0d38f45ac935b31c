// Helpers shared by the text area's source files; not for owners.
#pragma once
#include "text/text.h"

// Bytes of the character that starts at p: a byte 0x80-0xFF pairs with the
// next one unless that one is a control byte or the NUL (layout turns such
// a lone first byte into '?').
inline int char_size_at(const char* text, int p) {
  auto c = static_cast<unsigned char>(text[p]);
  return c >= 0x80 && static_cast<unsigned char>(text[p + 1]) >= 0x20 ? 2 : 1;
}

// Furthest caret position: the end of the text before its padding.
inline int max_caret(const TextArea* a) {
  int m = a->length - kPaddingLineFeeds;
  return m < 0 ? 0 : m;
}

int32_t record_i32(const uint8_t* record, int offset);
void record_put_i32(uint8_t* record, int offset, int32_t value);

// Layout.
void font_step(TextArea* a);
void layout_all(TextArea* a);
// After the bytes [at, old_end) became [at, new_end): pads the text and
// re-cuts only the lines the change can reach.
void relayout_edit(TextArea* a, int at, int old_end, int new_end);
void update_scroll(TextArea* a);
int line_of_row(const TextArea* a, int row);
int thumb_position_for(const TextArea* a, int top_row);
void clamp_top_row(TextArea* a);

// Caret.
void place_caret(TextArea* a);
void write_view_state(TextArea* a);
int previous_char_start(const TextArea* a, int position);

// Edits.
// Replaces `remove` bytes at `at` with `insert_length` bytes; -1 when the
// result would not fit the buffer with its padding.
int replace_bytes(TextArea* a, int at, int remove, const char* insert, int insert_length);
void mark_changed(TextArea* a);
void refresh_selection(TextArea* a);
void update_ime(TextArea* a);
// Takes the caret off the canvas and the frame without reading the text
// (the owner may have let go of it by then).
void erase_caret(TextArea* a);

// Undo (node bodies).
void take_snapshot(TextArea* a);
void free_undo(TextArea* a);
