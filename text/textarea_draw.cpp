// Text area: drawing the canvas (placeholder, text, selection, caret) and
// the scroll bar into the frame image.
#include "gfx/gfx.h"
#include "text/items.h"
#include "text/textarea_internal.h"

namespace {

// Bytes of a line that are drawn: its line feed is not.
int shown_length(const TextArea* a, const DisplayLine& line) {
  int n = line.length;
  if (n > 0 && a->text[line.start + n - 1] == '\n') n--;
  return n;
}

void draw_line_text(TextArea* a, int index, int y) {
  const DisplayLine& line = a->lines[index];
  if (line.kind != kLineText) {
    items_draw_line(a, index, y);
    return;
  }
  IMAGE* c = a->canvas;
  int x = a->text_inset;
  backmode(kBackTransparent, c);
  textatn(x, y, a->text + line.start, shown_length(a, line), c);
  int from, to;
  if (!textarea_line_selection(a, index, &from, &to)) return;
  // The selected part again on the selection colour; a selected line feed
  // shows as one highlighted cell.
  backmode(kBackOpaque, c);
  textbackcolor(kSelectionColour, c);
  int shown = shown_length(a, line);
  int text_to = to < shown ? to : shown;
  if (text_to > from)
    textatn(x + from * a->char_width, y, a->text + line.start + from, text_to - from, c);
  if (to > shown) {
    fillcolor(kSelectionColour, c);
    int left = x + shown * a->char_width;
    fillbox(left, y, left + a->char_width, y + a->font_height, c);
  }
  backmode(kBackTransparent, c);
}

// Draws the caret only in the focused area during the visible blink phase. Before filling the
// caret box, it saves the pixels it covers into under_caret, so erase_caret can put them back
// without redrawing any text. For that reason it must run after all the text is on the canvas.
void draw_caret(TextArea* a) {
  a->caret_drawn_h = 0;  // the canvas was just filled anew
  if (g_text.focused != a || !g_text.caret_phase) return;
  // Row is counted from the first shown row. Row visible_rows is still accepted because that
  // partly visible row is drawn too.
  int row = a->lines[a->caret_line].row - a->top_row;
  if (row < 0 || row >= a->visible_rows + 1) return;
  int x = a->text_inset + a->caret_column * a->char_width;
  int y = a->text_inset + row * a->line_height;
  // The cap bounds how many rows of pixels are saved into under_caret.
  int h = a->font_height < kMaxFontHeight ? a->font_height : kMaxFontHeight;
  // Clips the caret at the canvas bottom. For example, canvas_height 200, y 190 and h 16 give h
  // 10.
  if (y + h > a->canvas_height) h = a->canvas_height - y;
  if (h <= 0 || x < 0 || x + kCaretWidth > a->canvas_width) return;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < kCaretWidth; i++)
      a->under_caret[j * kCaretWidth + i] = getpixel(x + i, y + j, a->canvas);
  // These three fields tell erase_caret what to restore. The h of 0 set above means there is
  // nothing to restore.
  a->caret_drawn_x = x, a->caret_drawn_y = y, a->caret_drawn_h = h;
  fillcolor(kTextColour, a->canvas);
  fillbox(x, y, x + kCaretWidth, y + h, a->canvas);
}

// Switches the global draw target only for the copy, then restores it, so the caller's target is
// unchanged.
void copy_canvas_to_frame(TextArea* a) {
  IMAGE* previous = g_gfx.target;
  drawto(a->frame);
  putimage(kCanvasLeft, kCanvasTop, a->canvas);
  drawto(previous);
}

void draw_scroll_bar(TextArea* a) {
  IMAGE* f = a->frame;
  // The strip at the right edge is cleared over the full height on every draw, so an old thumb
  // never lingers. No thumb is drawn when the text fits.
  int left = a->width - kScrollBarWidth;
  fillcolor(kAreaBackground, f);
  fillbox(left, 0, a->width, a->height, f);
  if (a->thumb_length >= a->track_length || a->thumb_length <= 0) return;
  uint32_t colour = a->over_thumb || a->thumb_dragging ? kThumbHotColour : kThumbColour;
  // Thumb offsets are measured from kScrollBarTop. on_thumb hit-tests the same box in screen
  // coordinates.
  int top = kScrollBarTop + a->thumb_position;
  int bottom = top + a->thumb_length;
  fillcolor(colour, f);
  fillbox(left, top, a->width, bottom, f);
  // Rounded ends: the corner pixels take the background.
  setpixel(left, top, kAreaBackground, f);
  setpixel(a->width - 1, top, kAreaBackground, f);
  setpixel(left, bottom - 1, kAreaBackground, f);
  setpixel(a->width - 1, bottom - 1, kAreaBackground, f);
}

}  // namespace

// Redraws the whole canvas. The background comes first, then the placeholder, the lines and the
// caret, which samples the finished pixels. The scroll bar goes straight onto the frame, and the
// canvas is then copied over the frame's canvas region.
void textarea_draw(TextArea* a) {
  if (!a || !a->canvas || !a->frame) return;
  IMAGE* c = a->canvas;
  fillcolor(kAreaBackground, c);
  fillbox(0, 0, a->canvas_width, a->canvas_height, c);
  pencolor(kTextColour, c);
  textalign(kAlignLeft, kAlignTop, c);
  // The placeholder shows while the text holds no more bytes than its padding line feeds.
  if (a->length < kPaddingLineFeeds + 1 && a->placeholder[0]) {
    pencolor(kPlaceholderColour, c);
    backmode(kBackTransparent, c);
    textat(a->text_inset, a->text_inset, a->placeholder, c);
    pencolor(kTextColour, c);
  }
  // A line may span several rows, so the loop advances by each line's row count rather than by
  // one.
  int line = line_of_row(a, a->top_row);
  a->first_visible_line = line;
  int last = line;
  // One row more than fits: a partly visible last row is still drawn.
  for (int row = 0; row <= a->visible_rows && line < a->line_count; line++) {
    int y = a->text_inset + row * a->line_height;
    draw_line_text(a, line, y);
    last = line;
    row += a->lines[line].rows;
  }
  draw_caret(a);
  draw_scroll_bar(a);
  copy_canvas_to_frame(a);
  a->last_visible_line = last;
}

// Writes the saved pixels back and refreshes the frame. Zeroing caret_drawn_h makes a second call
// do nothing.
void erase_caret(TextArea* a) {
  if (!a || !a->canvas || !a->frame || a->caret_drawn_h <= 0) return;
  for (int j = 0; j < a->caret_drawn_h; j++)
    for (int i = 0; i < kCaretWidth; i++)
      setpixel(a->caret_drawn_x + i, a->caret_drawn_y + j, a->under_caret[j * kCaretWidth + i],
               a->canvas);
  a->caret_drawn_h = 0;
  copy_canvas_to_frame(a);
}
