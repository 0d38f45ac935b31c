// [SECTION] FIELD EDITOR
// Editing a single-line GBK field byte by byte while the caret moves by
// whole characters.
//
//   state ........ field_reset, field_set_text, field_refresh
//   keys ......... field_key and its edits
//   clipboard .... copy, paste, field_insert_text
//   mouse, draw .. field_place_caret, field_contains, field_draw
#include "ui/fieldedit.h"

#include <cstring>

#include "gfx/gfx.h"
#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "ui/ui.h"

namespace {

// Control codes as the keyboard step delivers them: Ctrl+A, Ctrl+C and Ctrl+V arrive as 1, 3 and
// 22.
constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlV = 22;
constexpr int kBackspace = 8, kTab = 9, kEnter = 13;
constexpr int kFirstPrintable = 32, kLastPrintable = 126;
// The second byte of a double-byte character lies from 0x40 to 0xFE, and 0x7F is left out.
constexpr int kFirstTrail = 0x40, kLastTrail = 0xFE, kNotATrail = 0x7F;
constexpr int kCaretLines = 2;  // two one-pixel lines side by side

bool lead_byte(int c) { return gbk_lead(static_cast<unsigned char>(c)); }

bool trail_byte(int c) { return c >= kFirstTrail && c <= kLastTrail && c != kNotATrail; }

// Room for `bytes` more: the text stays below max_length - 1 bytes before
// the insertion, for one byte, and below max_length - 2 for two.
bool has_room(const TextField* f, int bytes) { return f->length < f->max_length - bytes; }

// Ends the select-all state as well. The refresh leaves no glyph starts and an empty masked copy.
void clear_text(FieldEditState* st, TextField* f) {
  f->text[0] = 0;
  f->length = 0;
  f->caret = 0;
  st->all_selected = false;
  field_refresh(st, f);
}

// Moves the tail to open a gap of n bytes at the caret. The NUL moves with it, hence the + 1. The
// caret ends after the new bytes, and callers check the room first. Example: with "ab|c" and n =
// 2, "c" and its NUL move two bytes right.
void insert_bytes(FieldEditState* st, TextField* f, const char* bytes, int n) {
  memmove(f->text + f->caret + n, f->text + f->caret, f->length - f->caret + 1);
  memcpy(f->text + f->caret, bytes, n);
  f->length += n;
  f->caret += n;
  field_refresh(st, f);
}

// Removes bytes [from, to) by pulling the tail and its NUL left, and puts the caret at from. An
// empty or reversed range changes nothing and skips the refresh.
void delete_range(FieldEditState* st, TextField* f, int from, int to) {
  if (to <= from) return;
  memmove(f->text + from, f->text + to, f->length - to + 1);
  f->length -= to - from;
  f->caret = from;
  field_refresh(st, f);
}

// Typed characters replace the whole field while it is all selected.
void take_selection(FieldEditState* st, TextField* f) {
  // Runs before the room check in type_byte and type_pair. A selected full field is therefore
  // emptied first and then takes the new character.
  if (st->all_selected) clear_text(st, f);
  st->all_selected = false;
}

void type_byte(FieldEditState* st, TextField* f, int c) {
  take_selection(st, f);
  if (!has_room(f, 1)) return;
  char b = static_cast<char>(c);
  insert_bytes(st, f, &b, 1);
}

void type_pair(FieldEditState* st, TextField* f, int lead, int trail) {
  take_selection(st, f);
  if (!has_room(f, 2)) return;
  char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  insert_bytes(st, f, b, 2);
}

// Returns the last character start before the caret, or 0 at the start; it relies on glyph_starts
// rising. With "a", a double-byte character and "b", the starts are 0, 1 and 3 and the length is
// 4. A caret at 4 steps back to 3, and one at 3 steps back to 1.
int glyph_before(const FieldEditState* st, int caret) {
  int best = 0;
  for (int i = 0; i < st->glyph_count && st->glyph_starts[i] < caret; ++i)
    best = st->glyph_starts[i];
  return best;
}

// Returns the first character start after the caret, or the length when there is none. In the same
// example a caret at 1 goes to 3, and one at 3 goes to 4.
int glyph_after(const FieldEditState* st, const TextField* f, int caret) {
  for (int i = 0; i < st->glyph_count; ++i)
    if (st->glyph_starts[i] > caret) return st->glyph_starts[i];
  return f->length;
}

// Removes the whole character that ends at the caret, both bytes of a pair. Under select-all it
// empties the field instead.
void backspace(FieldEditState* st, TextField* f) {
  if (st->all_selected) {
    clear_text(st, f);
    return;
  }
  if (f->caret > 0) delete_range(st, f, glyph_before(st, f->caret), f->caret);
}

void delete_forward(FieldEditState* st, TextField* f) {
  if (st->all_selected) {
    clear_text(st, f);
    return;
  }
  if (f->caret < f->length) delete_range(st, f, f->caret, glyph_after(st, f, f->caret));
}

// Copies the whole text, since there is no partial selection. An empty field leaves the clipboard
// as it was.
void copy_field(const TextField* f) {
  if (f->length > 0) clipboard_put_text(f->length, f->text);
}

// Unless the clipboard holds text, nothing changes, not even select-all.
void paste_field(FieldEditState* st, TextField* f) {
  ClipboardText clip = clipboard_get_text();
  if (clip.status != kClipboardTextPresent || !clip.text) return;
  take_selection(st, f);
  field_insert_text(st, f, clip.text, clip.length);
  clipboard_free_text(&clip);
}

}  // namespace

// max_length is held between 1 and kFieldCapacity. A limit of 0 or less gives 1, which leaves room
// for the NUL only.
void field_reset(TextField* f, int max_length) {
  memset(f->text, 0, sizeof f->text);
  memset(f->masked, 0, sizeof f->masked);
  f->caret = 0;
  f->length = 0;
  if (max_length > kFieldCapacity) max_length = kFieldCapacity;
  f->max_length = max_length > 1 ? max_length : 1;
}

// A throwaway edit state serves the insertion. A FieldEditState the caller keeps for this field
// still holds the old glyph starts until field_refresh or field_edit_reset rebuilds it.
void field_set_text(TextField* f, const char* text) {
  FieldEditState st{};
  f->text[0] = 0;
  f->length = 0;
  f->caret = 0;
  // insert_bytes carries the caret along, so it ends after the text. The text stops at the first
  // control byte or broken pair, or at the limit.
  if (text) field_insert_text(&st, f, text, static_cast<int>(strnlen(text, kPasteLimit)));
  field_refresh(&st, f);
}

// Zeroes the pending lead and select-all, then rebuilds the glyph starts. The cast is needed
// because the refresh also rewrites the masked copy.
void field_edit_reset(FieldEditState* st, const TextField* f) {
  memset(st, 0, sizeof *st);
  field_refresh(st, const_cast<TextField*>(f));
}

// Walks from the first byte, so each pair is read from its lead. A lead byte in the last position
// counts as a character of one byte. glyph_starts[glyph_count] holds the length, which
// field_place_caret reads as the end of the last character.
void field_refresh(FieldEditState* st, TextField* f) {
  int n = 0;
  for (int i = 0; i < f->length;) {
    st->glyph_starts[n++] = i;
    i += lead_byte(static_cast<unsigned char>(f->text[i])) && i + 1 < f->length ? 2 : 1;
  }
  st->glyph_starts[n] = f->length;
  st->glyph_count = n;
  memset(f->masked, kMaskChar, f->length);
  f->masked[f->length] = 0;
}

FieldKeyResult field_key(FieldEditState* st, TextField* f, int code, bool clipboard) {
  // A lead byte waits for its trail byte; anything else drops it.
  if (st->pending_lead) {
    // The lead is cleared before the test. A code that is not a trail drops it and then goes
    // through the switch as an ordinary key.
    int lead = st->pending_lead;
    st->pending_lead = 0;
    if (trail_byte(code)) {
      type_pair(st, f, lead, code);
      return kFieldKeyHandled;
    }
  }
  switch (code) {
    case kCtrlA:
      // On an empty field Ctrl+A selects nothing.
      if (f->length > 0) st->all_selected = true;
      return kFieldKeyHandled;
    case kCtrlC:
      // When clipboard is false these keys are swallowed without effect.
      if (clipboard) copy_field(f);
      return kFieldKeyHandled;
    case kCtrlV:
      if (clipboard) paste_field(st, f);
      return kFieldKeyHandled;
    case kBackspace:
      backspace(st, f);
      return kFieldKeyHandled;
    case kKeyDelete:
      delete_forward(st, f);
      return kFieldKeyHandled;
    case kKeyArrowLeft:
      // Moving the caret ends select-all without emptying the field.
      st->all_selected = false;
      f->caret = glyph_before(st, f->caret);
      return kFieldKeyHandled;
    case kKeyArrowRight:
      st->all_selected = false;
      f->caret = glyph_after(st, f, f->caret);
      return kFieldKeyHandled;
    case kKeyHome:
      st->all_selected = false;
      f->caret = 0;
      return kFieldKeyHandled;
    case kKeyEnd:
      st->all_selected = false;
      f->caret = f->length;
      return kFieldKeyHandled;
    // These keys leave the text, caret and select-all alone for the box to act on.
    case kKeyArrowUp:
      return kFieldKeyUp;
    case kKeyArrowDown:
      return kFieldKeyDown;
    case kTab:
      return kFieldKeyNext;
    case kEnter:
      return kFieldKeyOk;
    case kKeyEsc:
      return kFieldKeyCancel;
    default:
      break;
  }
  // Printable ASCII is inserted. A lead byte outside that range waits in pending_lead for its
  // trail. Any other code is ignored.
  if (code >= kFirstPrintable && code <= kLastPrintable)
    type_byte(st, f, code);
  else if (code > 0 && code <= 0xFF && lead_byte(code))
    st->pending_lead = code;
  return kFieldKeyHandled;
}

int field_insert_text(FieldEditState* st, TextField* f, const char* text, int length) {
  // A null or empty input returns here, and this is the only path that keeps select-all.
  if (!text || length <= 0) return 0;
  if (length > kPasteLimit) length = kPasteLimit;
  int take = 0;
  while (take < length) {
    int c = static_cast<unsigned char>(text[take]);
    int step;
    if (c >= kFirstPrintable && c <= kLastPrintable)
      step = 1;
    else if (lead_byte(c) && take + 1 < length &&
             trail_byte(static_cast<unsigned char>(text[take + 1])))
      step = 2;
    else
      break;  // a line end, a control byte or half a character ends the field's text
    // This is the same limit as has_room. With max_length 10 and length 8, one byte fits (8 + 1 ≤
    // 9) but a pair does not (8 + 2 > 9), so the scan stops before the pair.
    if (f->length + take + step > f->max_length - 1) break;
    take += step;
  }
  if (take > 0) insert_bytes(st, f, text, take);
  // Select-all ends even when nothing fit.
  st->all_selected = false;
  return take;
}

void field_place_caret(FieldEditState* st, TextField* f, int x) {
  st->all_selected = false;
  // The column is the pixel offset divided by 7. With f->x 100 and x 118 it is 2. A click at or
  // left of f->x gives 0, and one past the text puts the caret at the end.
  int column = x > f->x ? (x - f->x) / kFieldCharWidth : 0;
  if (column >= f->length) {
    f->caret = f->length;
    return;
  }
  f->caret = column;
  // Before the character under the mouse: its first byte.
  for (int i = 0; i < st->glyph_count; ++i) {
    int start = st->glyph_starts[i];
    // A column on the trail byte of a pair sends the caret to its lead. Reading glyph_starts[i +
    // 1] at the last character is valid because that slot holds the length.
    if (start <= column && column < st->glyph_starts[i + 1]) {
      f->caret = start;
      break;
    }
  }
}

bool field_contains(const TextField* f, int x, int y) {
  constexpr int kPadTop = 6, kPadBottom = 20, kPadLeft = 6;
  // The clickable area reaches 6 pixels left of and above the text's position and 20 pixels below
  // it.
  return inside_strict(x, y, f->x - kPadLeft, f->y - kPadTop, f->x + f->width, f->y + kPadBottom);
}

void field_draw(const TextField* f, bool masked, bool caret, unsigned int colour) {
  pencolor(colour);
  // The masked copy has one byte per text byte, so both draw the same width.
  textatn(f->x, f->y, masked ? f->masked : f->text, f->length);
  if (!caret) return;
  fillcolor(colour);
  // The caret x follows the byte index at kFieldCharWidth per byte, so a double-byte character
  // spans two widths.
  int cx = f->x + f->caret * kFieldCharWidth;
  fillbox(cx, f->y, cx + kCaretLines, f->y + kFieldCaretHeight);
}

void field_place_ime(const TextField* f) {
  // Gives the candidate window a rectangle one character wide and one pixel taller than the caret.
  window_text_input_rect(f->x + f->caret * kFieldCharWidth, f->y, kFieldCharWidth,
                         kFieldCaretHeight + 1);
}
