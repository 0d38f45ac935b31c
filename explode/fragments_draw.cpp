// [SECTION] DRAWING
// The fragments over an area textarea_draw has just drawn: marked and
// picked boxes behind the text (the text drawn again over them), a thin bar
// under every fragment, the caret kept on top.
#include "explode/explode.h"
#include "gfx/gfx.h"

namespace {

bool picked(const FragmentPick* pick, int line, int index) {
  if (!pick || !pick->active) return false;
  for (int i = 0; i < pick->count; i++)
    if (pick->items[i].line == line && pick->items[i].index == index) return true;
  return false;
}

// Puts back what the caret covered, so the boxes go under it.
void lift_caret(TextArea* a) {
  if (a->caret_drawn_h <= 0) return;
  for (int j = 0; j < a->caret_drawn_h; j++)
    for (int i = 0; i < kCaretWidth; i++)
      setpixel(a->caret_drawn_x + i, a->caret_drawn_y + j, a->under_caret[j * kCaretWidth + i],
               a->canvas);
}

void put_caret_back(TextArea* a) {
  if (a->caret_drawn_h <= 0) return;
  for (int j = 0; j < a->caret_drawn_h; j++)
    for (int i = 0; i < kCaretWidth; i++)
      a->under_caret[j * kCaretWidth + i] =
          getpixel(a->caret_drawn_x + i, a->caret_drawn_y + j, a->canvas);
  fillcolor(kTextColour, a->canvas);
  fillbox(a->caret_drawn_x, a->caret_drawn_y, a->caret_drawn_x + kCaretWidth,
          a->caret_drawn_y + a->caret_drawn_h, a->canvas);
}

void draw_box(TextArea* a, const DisplayLine& line, const Fragment& f, int y, uint32_t colour) {
  IMAGE* c = a->canvas;
  int x = a->text_inset + f.x;
  fillcolor(colour, c);
  fillbox(x, y, x + f.width, y + f.height, c);
  // The characters the box covers, drawn again over it.
  int n = f.cells;
  if (f.start + n > line.length) n = line.length - f.start;
  if (n > 0 && a->text[line.start + f.start + n - 1] == '\n') n--;
  if (n <= 0) return;
  pencolor(kTextColour, c);
  backmode(kBackTransparent, c);
  textatn(x, y, a->text + line.start + f.start, n, c);
}

}  // namespace

void fragments_draw(TextArea* a, const FragmentTable* t, const FragmentPick* pick) {
  if (!a || !a->canvas || !a->frame || !t || t->lines <= 0) return;
  IMAGE* c = a->canvas;
  lift_caret(a);
  int first = a->first_visible_line < 0 ? 0 : a->first_visible_line;
  int last = a->last_visible_line < t->lines - 1 ? a->last_visible_line : t->lines - 1;
  for (int l = first; l <= last && l < a->line_count; l++) {
    const DisplayLine& line = a->lines[l];
    int y = a->text_inset + (line.row - a->top_row) * a->line_height;
    for (int i = 0; i < fragment_count(t, l); i++) {
      const Fragment& f = *fragment_at(t, l, i);
      bool is_picked = picked(pick, l, i);
      if (f.marked) draw_box(a, line, f, y, kMarkedColour);
      if (is_picked) draw_box(a, line, f, y, kPickedBoxColour);
      int x = a->text_inset + f.x;
      fillcolor(is_picked ? kPickedBarColour : kFragmentColour, c);
      fillbox(x, y + f.height + kBarGap, x + f.width, y + f.height + kBarGap + kBarHeight, c);
    }
  }
  put_caret_back(a);
  IMAGE* previous = g_gfx.target;
  drawto(a->frame);
  putimage(kCanvasLeft, kCanvasTop, c);
  drawto(previous);
}
