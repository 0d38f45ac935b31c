// Text area: key codes, editing, selection, clipboard and undo.
//
// Index:
//   [SECTION] EDIT PRIMITIVES
//   [SECTION] SELECTION
//   [SECTION] CLIPBOARD
//   [SECTION] UNDO
//   [SECTION] CARET MOVES
//   [SECTION] KEY DISPATCH
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/message.h"
#include "core/state.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "text/items.h"
#include "text/textarea_internal.h"

namespace {

bool ctrl_held() { return (input_modifier_flags() & kFlagCtrl) != 0; }

// Item markers: a six-byte tag, two decimal digits and a line feed.
constexpr const char* kMarkerTags[] = {kTagFile, kTagPicture, kTagLink};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a whole item marker occupies [at, at + 9).
bool marker_at(const TextArea* a, int at) {
  if (at < 0 || at + kMarkerSize > a->length) return false;
  const char* p = a->text + at;
  bool tag = false;
  for (const char* t : kMarkerTags) tag = tag || memcmp(p, t, kMarkerTagSize) == 0;
  return tag && is_digit(p[6]) && is_digit(p[7]) && p[8] == '\n';
}

}  // namespace

// [SECTION] EDIT PRIMITIVES

int replace_bytes(TextArea* a, int at, int remove, const char* insert, int insert_length) {
  if (at < 0 || remove < 0 || insert_length < 0 || at + remove > a->length) return -1;
  int new_length = a->length - remove + insert_length;
  // Growth must leave room for the padding; shrinking is always possible.
  if (insert_length > remove && new_length > kTextLoadLimit) return -1;
  memmove(a->text + at + insert_length, a->text + at + remove,
          static_cast<size_t>(a->length - at - remove + 1));
  if (insert_length > 0) memcpy(a->text + at, insert, static_cast<size_t>(insert_length));
  a->length = new_length;
  relayout_edit(a, at, at + remove, at + insert_length);
  return 0;
}

namespace {

// Common end of every edit: flag, clear the selection, place the caret.
void finish_edit(TextArea* a) {
  mark_changed(a);
  a->remembered_column = -1;
  textarea_clear_selection(a);
  place_caret(a);
  a->edited_since_snapshot = true;
}

// Removes the selection's bytes without finishing the edit. True when any.
bool remove_selection(TextArea* a) {
  int from = a->selection_from, to = a->selection_to;
  if (to <= from) return false;
  // An item line the selection only touches stays whole in a node body.
  char keep[2 * (kMarkerSize + 1) + 1];
  int kept = a->variant == kVariantNodeBody
                 ? items_selection_keep(a, &from, &to, keep, static_cast<int>(sizeof keep))
                 : 0;
  if (replace_bytes(a, from, to - from, keep, kept) != 0) return false;
  a->caret = from;
  textarea_clear_selection(a);
  return true;
}

// Typing: a byte, a line feed or a double-byte character at the caret.
int insert_typed(TextArea* a, const char* bytes, int n) {
  bool removed = a->selection_state == kSelectionMade && remove_selection(a);
  if (a->length > kInsertLengthLimit || replace_bytes(a, a->caret, 0, bytes, n) != 0) {
    if (removed) finish_edit(a);
    return removed ? 1 : 0;
  }
  a->caret += n;
  finish_edit(a);
  return 1;
}

int remove_at(TextArea* a, int from, int to) {
  if (to <= from || replace_bytes(a, from, to - from, nullptr, 0) != 0) return 0;
  a->caret = from;
  finish_edit(a);
  return 1;
}

}  // namespace

// [SECTION] SELECTION

void refresh_selection(TextArea* a) {
  int lo = a->anchor < a->selection_end ? a->anchor : a->selection_end;
  int hi = a->anchor < a->selection_end ? a->selection_end : a->anchor;
  // The character under the further end is inside the selection.
  if (hi < a->length) hi += char_size_at(a->text, hi);
  int limit = max_caret(a);
  if (hi > limit) hi = limit;
  if (lo > hi) lo = hi;
  a->selection_from = lo;
  a->selection_to = hi;
  if (hi > lo) {
    a->first_selected_line = textarea_line_of(a, lo);
    a->last_selected_line = textarea_line_of(a, hi - 1);
  } else {
    a->first_selected_line = a->last_selected_line = -1;
  }
}

void textarea_select_all(TextArea* a) {
  if (!a) return;
  a->selection_from = 0;
  a->selection_to = max_caret(a);
  a->anchor = 0;
  a->selection_end = a->selection_to;
  a->selection_state = kSelectionMade;
  a->select_all = 1;
  a->first_selected_line = 0;
  a->last_selected_line = a->selection_to > 0 ? textarea_line_of(a, a->selection_to - 1) : 0;
}

void textarea_clear_selection(TextArea* a) {
  if (!a) return;
  a->selection_state = kSelectionNone;
  a->select_all = 0;
  a->selection_from = a->selection_to = 0;
  a->anchor = a->selection_end = 0;
  a->first_selected_line = a->last_selected_line = -1;
}

int textarea_delete_selection(TextArea* a) {
  if (!a) return 0;
  int n = a->selection_to - a->selection_from;
  if (!remove_selection(a)) return 0;
  finish_edit(a);
  return n;
}

void textarea_set_text(TextArea* a, const char* text, int length) {
  if (!a) return;
  int n = 0;
  if (text)
    while (n < length && n < kTextLoadLimit && text[n]) n++;
  memmove(a->text, text ? text : "", static_cast<size_t>(n));
  a->text[n] = 0;
  a->length = n;
  textarea_clear_selection(a);
  layout_all(a);
  clamp_top_row(a);
  place_caret(a);
}

// [SECTION] CLIPBOARD

int textarea_copy(TextArea* a) {
  if (!a || a->selection_to <= a->selection_from) return -1;
  int n = a->selection_to - a->selection_from;
  if (a->variant == kVariantNodeBody) {
    // Items go out as their addresses.
    char* out = static_cast<char*>(malloc(kSelectionWorkLimit + 1));
    if (!out) return -1;
    int m = items_copy_selection(a, out, kSelectionWorkLimit + 1);
    int r = clipboard_put_text(m, out) == 1 ? m : -1;
    free(out);
    return r;
  }
  return clipboard_put_text(n, a->text + a->selection_from) == 1 ? n : -1;
}

int gbk_char_count(const char* text, int length) {
  int chars = 0;
  for (int p = 0; p < length && text[p]; chars++)
    p += static_cast<unsigned char>(text[p]) >= 0x80 && p + 1 < length && text[p + 1] ? 2 : 1;
  return chars;
}

void text_tell_cut(const char* text, int kept, int offered_chars, bool from_file) {
  char message[kUserMessageCapacity];
  const char* what = from_file ? "文件" : "粘贴的文本";
  if (offered_chars >= 0)
    snprintf(message, sizeof message, "%s太长，已截断：保留了 %d 个字（共 %d 个）", what,
             gbk_char_count(text, kept), offered_chars);
  else
    snprintf(message, sizeof message, "%s太长，已截断：保留了前 %d 个字", what,
             gbk_char_count(text, kept));
  post_user_message(message);
}

// What fits of a paste goes in; the bytes inserted, -1 bad arguments.
static int paste_text_fitting(TextArea* a, const char* text, int length) {
  if (!a || !text || length <= 0) return -1;
  // Never take half of a double-byte character.
  auto cut = [&](int limit) {
    int p = 0;
    while (p < length && text[p]) {
      int size =
          static_cast<unsigned char>(text[p]) >= 0x80 && p + 1 < length && text[p + 1] ? 2 : 1;
      if (p + size > limit) break;
      p += size;
    }
    return p;
  };
  if (a->select_all) {
    int n = cut(kPasteLengthLimit);
    replace_bytes(a, 0, a->length, text, n);
    a->caret = n;
    finish_edit(a);
    return n;
  }
  bool removed = a->selection_state == kSelectionMade && remove_selection(a);
  int room = kPasteLengthLimit - a->length;
  int n = room > 0 ? cut(room) : 0;
  if (n <= 0 || replace_bytes(a, a->caret, 0, text, n) != 0) {
    if (removed) finish_edit(a);
    return 0;
  }
  a->caret += n;
  finish_edit(a);
  return n;
}

int textarea_paste_text(TextArea* a, const char* text, int length) {
  int n = paste_text_fitting(a, text, length);
  int offered =
      text && length > 0 ? static_cast<int>(strnlen(text, static_cast<size_t>(length))) : 0;
  if (a && n >= 0 && n < offered) text_tell_cut(text, n, gbk_char_count(text, offered), false);
  return n;
}

int textarea_paste(TextArea* a) {
  if (!a) return -1;
  ClipboardText clip = clipboard_get_text();
  if (clip.status != kClipboardTextPresent) return -1;
  int n = a->variant == kVariantNodeBody ? items_paste_text(a, clip.text, clip.length)
                                         : textarea_paste_text(a, clip.text, clip.length);
  clipboard_free_text(&clip);
  return n;
}

// [SECTION] UNDO
// A node body keeps up to 100 snapshots of its node record and text. One
// is taken at the first layout, after every Enter and after every
// double-byte character. Typing in between is snapshotted when Ctrl+Z or
// Ctrl+Y arrives, so undo always goes back exactly one step and redo can
// bring that typing back; a new snapshot drops the redo steps after it.

namespace {

UndoSnapshot* ring_slot(UndoHistory* h, int index) {
  return &h->slots[(h->first + index) % kUndoCapacity];
}

void restore_snapshot(TextArea* a, const UndoSnapshot* s) {
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    memcpy(a->record, s->record, kTextRecordSize);
    memcpy(a->text, s->text, kTextBufferSize);
    a->changed = 1;
  }
  textarea_clear_selection(a);
  textarea_layout(a, true);
  a->caret = s->caret;
  a->remembered_column = s->remembered_column;
  a->top_row = s->top_row;
  clamp_top_row(a);
  place_caret(a);
  a->edited_since_snapshot = false;
}

}  // namespace

void take_snapshot(TextArea* a) {
  UndoHistory* h = a->undo;
  if (!h) return;
  if (h->count > 0) h->count = h->current + 1;  // a new step ends the redo branch
  if (h->count == kUndoCapacity) {
    h->first = (h->first + 1) % kUndoCapacity;
    h->count--;
  }
  UndoSnapshot* s = ring_slot(h, h->count);
  if (!s->record) s->record = static_cast<uint8_t*>(malloc(kTextRecordSize));
  if (!s->text) s->text = static_cast<char*>(malloc(kTextBufferSize));
  if (!s->record || !s->text) return;  // no memory: this step is not undoable
  memcpy(s->record, a->record, kTextRecordSize);
  memcpy(s->text, a->text, kTextBufferSize);
  s->length = a->length;
  s->caret = a->caret;
  s->caret_line = a->caret_line;
  s->caret_column = a->caret_column;
  s->remembered_column = a->remembered_column;
  s->top_row = a->top_row;
  h->current = h->count;
  h->count++;
  a->edited_since_snapshot = false;
}

void free_undo(TextArea* a) {
  if (!a->undo) return;
  for (UndoSnapshot& s : a->undo->slots) {
    free(s.record);
    free(s.text);
  }
  free(a->undo);
  a->undo = nullptr;
}

namespace {

int undo_step(TextArea* a, int direction) {
  UndoHistory* h = a->undo;
  if (!h || h->count == 0) {
    layout_all(a);
    place_caret(a);
    return 0;
  }
  if (a->edited_since_snapshot) take_snapshot(a);
  int target = h->current + direction;
  if (target < 0 || target >= h->count) return 0;
  h->current = target;
  restore_snapshot(a, ring_slot(h, target));
  return 1;
}

}  // namespace

// [SECTION] CARET MOVES

namespace {

// Moves to the caret line + `step` at the remembered column. False when the
// line does not change.
bool move_vertical(TextArea* a, int step) {
  int target = a->caret_line + step;
  if (step < 0 && a->caret_line == 0) return false;
  if (step > 0 && a->caret_line >= a->line_count - kPaddingLineFeeds) return false;
  if (target < 0 || target >= a->line_count) return false;
  if (a->remembered_column < 0) a->remembered_column = a->caret_column;
  const DisplayLine& line = a->lines[target];
  int column = a->remembered_column;
  if (column > line.length - 1) column = line.length - 1;
  if (column < 0) column = 0;
  int before = a->caret_line;
  a->caret = textarea_char_start(a, line.start + column);
  place_caret(a);
  return a->caret_line != before;
}

void move_home(TextArea* a) {
  if (ctrl_held())
    while (a->caret_line > 0 && move_vertical(a, -1)) {
    }
  a->caret = a->lines[a->caret_line].start;
  place_caret(a);
  a->remembered_column = 0;
}

void move_end(TextArea* a) {
  // Ctrl+End walks down to the last line however long the text is.
  if (ctrl_held())
    while (move_vertical(a, 1)) {
    }
  const DisplayLine& line = a->lines[a->caret_line];
  // Stop before the line feed, or before the last character of a wrapped
  // line (the position after it is the next line's start).
  int end = line.start + line.length;
  a->caret = end > line.start ? textarea_char_start(a, end - 1) : end;
  place_caret(a);
  a->remembered_column = kEndRememberedColumn;
  write_view_state(a);
}

void page_up(TextArea* a) {
  if (a->caret_line == 0) return;
  int vr = a->visible_rows;
  int n = std::abs(a->caret_line + vr - a->top_row);
  if (n > vr) n = vr;
  if (n == 0) {
    a->top_row = a->top_row > 3 ? a->top_row - 3 : 0;
    n = vr + a->caret_line - a->top_row;
  }
  for (int i = 0; i < n && move_vertical(a, -1); i++) {
  }
}

void page_down(TextArea* a) {
  int vr = a->visible_rows > 0 ? a->visible_rows : 1;
  for (int i = 0; i < vr; i++) {
    if (!move_vertical(a, 1)) break;
    if ((a->caret_line - a->top_row) % vr == 0 && a->caret_line != 0) break;
  }
}

// Right steps over an item line whole.
int next_caret_position(const TextArea* a) {
  const DisplayLine& line = a->lines[a->caret_line];
  if (line.kind != kLineText) return line.start + line.length;
  return a->caret + char_size_at(a->text, a->caret);
}

// Moves that are not Up, Down, Home or End forget the remembered column.
void plain_move(TextArea* a, int to) {
  a->caret = to;
  a->remembered_column = -1;
  place_caret(a);
}

}  // namespace

// [SECTION] KEY DISPATCH

namespace {

// The character path: printable bytes, Esc, and the two halves of a
// double-byte character, whose first half may arrive in another area.
int character_key(TextArea* a, int code) {
  if (g_text.pending_count == 1) {
    g_text.pending[1] = static_cast<uint8_t>(code);
    g_text.pending_count = 0;
    int changed = insert_typed(a, reinterpret_cast<const char*>(g_text.pending), 2);
    if (changed) take_snapshot(a);
    return changed;
  }
  if (code >= 0x81 && code <= 0xFE) {
    g_text.pending[0] = static_cast<uint8_t>(code);
    g_text.pending_count = 1;
    return 0;
  }
  // 127 is what Ctrl+Backspace sends: not a character anyone means to type.
  if (code >= 0x20 && code < 0x7F) {
    char byte = static_cast<char>(code);
    return insert_typed(a, &byte, 1);
  }
  return 0;
}

bool moves_caret(int code) { return code <= kCodeHome && code >= kCodeDown; }

}  // namespace

int textarea_key(TextArea* a, int code) {
  if (!a) return 0;
  if (a->caret < 0 || a->caret > kTextBufferSize) a->caret = 0;
  if (code == kCodeEsc || (code >= 0x20 && code <= 0xFF)) return character_key(a, code);
  // Moving the caret ends the selection: typing then goes where the caret is.
  if (moves_caret(code) && a->selection_state != kSelectionDragged) textarea_clear_selection(a);
  switch (code) {
    case kCodeDelete: {
      if (a->selection_to > a->selection_from) return textarea_delete_selection(a) > 0;
      if (a->caret >= max_caret(a)) return 0;
      // Never join a text line with the item marker that follows it.
      if (a->variant == kVariantNodeBody && a->text[a->caret] == '\n' && marker_at(a, a->caret + 1))
        return 0;
      return remove_at(a, a->caret, a->caret + char_size_at(a->text, a->caret));
    }
    case kCodeBackspace: {
      if (a->selection_to > a->selection_from) return textarea_delete_selection(a) > 0;
      if (a->caret <= 0) return 0;
      // An item marker ending at the caret takes its entry with it.
      if (a->variant == kVariantNodeBody && marker_at(a, a->caret - kMarkerSize))
        return items_backspace(a);
      return remove_at(a, previous_char_start(a, a->caret), a->caret);
    }
    case kCodeEnter: {
      int changed = insert_typed(a, "\n", 1);
      if (changed) take_snapshot(a);
      return changed;
    }
    case kCodeHome:
      move_home(a);
      return 0;
    case kCodeEnd:
      move_end(a);
      return 0;
    case kCodePageUp:
      page_up(a);
      return 0;
    case kCodePageDown:
      page_down(a);
      return 0;
    case kCodeLeft:
      if (a->caret > 0) plain_move(a, previous_char_start(a, a->caret));
      return 0;
    case kCodeRight:
      if (a->caret < max_caret(a)) plain_move(a, next_caret_position(a));
      return 0;
    case kCodeUp:
      move_vertical(a, -1);
      return 0;
    case kCodeDown:
      move_vertical(a, 1);
      return 0;
    case kCodeCtrlA:
      textarea_select_all(a);
      return 0;
    case kCodeCtrlC:
      textarea_copy(a);
      return 0;
    case kCodeCtrlV:
      return textarea_paste(a) > 0 ? 1 : 0;
    case kCodeCtrlZ:
      return undo_step(a, -1);
    case kCodeCtrlY:
      return undo_step(a, 1);
    case kCodeCtrlEnter:
      if (a->area_kind == kAreaKindAsk || a->area_kind == kAreaKindReply) {
        g_text.send_request = 1;
        g_text.send_request_slot = a->slot;
      }
      return 0;
    default:
      return 0;  // Tab, Ctrl+X and the other control codes do nothing
  }
}
