// Text area: mouse (caret, selection, scroll-bar thumb) and wheel.
#include "platform/input.h"
#include "text/textarea_internal.h"

namespace {

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Canvas origin in screen coordinates, using the same kCanvasLeft and kCanvasTop offsets that
// copy_canvas_to_frame uses.
int canvas_left(const TextArea* a) { return a->x + kCanvasLeft; }
int canvas_top(const TextArea* a) { return a->y + kCanvasTop; }

// The comparisons are strict, so a point on the canvas border is outside.
bool in_canvas(const TextArea* a, int x, int y) {
  return x > canvas_left(a) && x < canvas_left(a) + a->canvas_width && y > canvas_top(a) &&
         y < canvas_top(a) + a->canvas_height;
}

bool on_thumb(const TextArea* a, int x, int y) {
  if (a->thumb_length >= a->track_length) return false;  // no scroll bar shown
  int left = a->x + a->width - kScrollBarWidth;
  int top = a->y + kScrollBarTop + a->thumb_position;
  return x > left && x < a->x + a->width && y > top && y < top + a->thumb_length;
}

// Row under a y position; rows above or below the canvas count too, so a
// drag can run past its edges.
int row_at(const TextArea* a, int y) {
  // Division rounds toward minus infinity, so points above the text count as negative rows. With
  // line_height 20, dy -1 and -20 give -1 and dy -21 gives -2, where plain division would give 0
  // for -1.
  int dy = y - canvas_top(a) - a->text_inset;
  int rows = dy >= 0 ? dy / a->line_height : -((-dy + a->line_height - 1) / a->line_height);
  return a->top_row + rows;
}

// Caret position under a point: the clicked cell, kept inside the line and
// snapped to the start of its character.
int position_at(const TextArea* a, int x, int y) {
  int row = row_at(a, y);
  if (row < 0) row = 0;
  const DisplayLine& line = a->lines[line_of_row(a, row)];
  int dx = x - canvas_left(a) - a->text_inset;
  int column = dx > 0 ? dx / a->char_width : 0;
  // Clicking past a line's end lands before its last byte, as move_end does. The position is then
  // snapped to the start of a double-byte character and kept out of the padding.
  if (column > line.length - 1) column = line.length - 1;
  if (column < 0) column = 0;
  int p = textarea_char_start(a, line.start + column);
  return p > max_caret(a) ? max_caret(a) : p;
}

// Keeps the row the drag has reached in view.
void scroll_to_row(TextArea* a, int row) {
  // Scrolls by the least amount. For example, visible_rows 10, top_row 0 and row 12 give top_row
  // 3. Unlike set_top_row, it neither writes the view state nor updates the IME.
  if (row < a->top_row) a->top_row = row;
  if (a->visible_rows > 0 && row >= a->top_row + a->visible_rows)
    a->top_row = row - a->visible_rows + 1;
  clamp_top_row(a);
  a->thumb_position = thumb_position_for(a, a->top_row);
  a->first_visible_line = line_of_row(a, a->top_row);
}

void set_top_row(TextArea* a, int top) {
  a->top_row = top;
  clamp_top_row(a);
  a->thumb_position = thumb_position_for(a, a->top_row);
  a->first_visible_line = line_of_row(a, a->top_row);
  write_view_state(a);
  update_ime(a);
}

// drag_sum totals the y movement since the press. Thumb position maps to rows in proportion: room
// 100, rows 50 and pos 40 give top 20. pos at room gives exactly rows, so the last rows stay
// reachable despite rounding.
void drag_thumb(TextArea* a, int dy) {
  a->drag_sum += dy;
  int room = a->track_length - a->thumb_length;
  int pos = clamp_int(a->drag_origin + a->drag_sum, 0, room > 0 ? room : 0);
  int rows = a->total_rows - a->visible_rows;
  int top = 0;
  if (room > 0 && rows > 0)
    top = pos >= room ? rows : static_cast<int>(static_cast<long long>(pos) * rows / room);
  set_top_row(a, top);
  // Overwrites the thumb_position that set_top_row derived, so the thumb follows the pointer
  // instead of snapping to row steps. The view state is then written again with this value.
  a->thumb_position = pos;
  write_view_state(a);
}

// Steps one place along kFontGrowOrder. Nothing happens when the current code is not in the order
// or already at either end.
void change_font_size(TextArea* a, int direction) {
  int index = 0;
  while (index < kFontCodeCount && kFontGrowOrder[index] != a->font_code) index++;
  int next = index + (direction > 0 ? 1 : -1);
  if (index >= kFontCodeCount || next < 0 || next >= kFontCodeCount) return;
  a->font_code = kFontGrowOrder[next];
  // The selection is cleared because the line layout is rebuilt for the new font.
  textarea_clear_selection(a);
  font_step(a);
  layout_all(a);
  place_caret(a);
  textarea_draw(a);
  mark_changed(a);
}

}  // namespace

bool textarea_contains(const TextArea* a, int x, int y) {
  return a && x > a->x && x < a->x + a->width && y > a->y && y < a->y + a->height;
}

void textarea_mouse_down(TextArea* a, int x, int y) {
  if (!a) return;
  // Reset first, so a press outside the canvas, such as on the bar's track, never starts a
  // selection drag.
  a->pressed_in_canvas = false;
  if (on_thumb(a, x, y)) {
    a->thumb_dragging = true;
    a->drag_origin = a->thumb_position;
    a->drag_sum = 0;
    a->drag_top_row = a->top_row;
    return;
  }
  if (!in_canvas(a, x, y)) return;
  a->pressed_in_canvas = true;
  // A click moves the caret but leaves any selection alone. textarea_mouse_up clears it.
  a->caret = position_at(a, x, y);
  a->remembered_column = -1;
  place_caret(a);
}

void textarea_mouse_drag(TextArea* a, int x, int y, int /*dx*/, int dy) {
  if (!a) return;
  if (a->thumb_dragging) {
    drag_thumb(a, dy);
    return;
  }
  if (!a->pressed_in_canvas) return;
  // On the first drag event, the caret placed by textarea_mouse_down becomes the anchor.
  if (a->selection_state != kSelectionDragged) {
    // The selection runs from where the button went down.
    a->selection_state = kSelectionDragged;
    a->select_all = 0;
    a->anchor = a->caret;
    a->anchor_x = x, a->anchor_y = y;
  }
  a->selection_end = position_at(a, x, y);
  // Rows above the text are clamped to 0 so the view never scrolls above the top.
  scroll_to_row(a, row_at(a, y) < 0 ? 0 : row_at(a, y));
  refresh_selection(a);
}

void textarea_mouse_up(TextArea* a, int, int) {
  if (!a) return;
  if (a->thumb_dragging) {
    a->thumb_dragging = false;
    a->drag_sum = 0;
    write_view_state(a);
    return;
  }
  // A finished drag keeps its selection. A plain click in the canvas while a selection exists
  // clears it.
  if (a->selection_state == kSelectionDragged)
    a->selection_state = kSelectionMade;
  else if (a->selection_state == kSelectionMade && a->pressed_in_canvas)
    textarea_clear_selection(a);
  a->pressed_in_canvas = false;
}

void textarea_mouse_move(TextArea* a, int x, int y) {
  // Sets the hover flag that draw_scroll_bar turns into the hot thumb colour.
  if (a) a->over_thumb = on_thumb(a, x, y);
}

void textarea_wheel(TextArea* a, int direction) {
  if (!a || direction == 0) return;
  // With Ctrl held, the wheel changes the font size instead of scrolling.
  if (input_modifier_flags() & kFlagCtrl) {
    change_font_size(a, direction);
    return;
  }
  int top = a->top_row;
  int notches = direction > 0 ? direction : -direction;
  // Each notch moves one row, and positive directions scroll up. With top 8, total_rows 20 and
  // visible_rows 10, direction -3 stops at 10.
  for (int i = 0; i < notches; i++) {
    if (direction > 0 && top > 0) top--;
    if (direction < 0 && top < a->total_rows - a->visible_rows) top++;
  }
  if (top != a->top_row) set_top_row(a, top);
}
