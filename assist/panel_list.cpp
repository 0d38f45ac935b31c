// [SECTION] PANELS: the assistant list
// One 38-pixel row per assistant with its name; the assistant on screen is
// highlighted, the hovered one half-highlighted, and an asking one shows
// three waiting dots. Its menu offers "新建 assistant(N)" and "删除(X)".
#include "assist/panels.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/font.h"
#include "ui/ui.h"

namespace {

// The rows begin kListRowsTop below the panel top, under the bold title.
int rows_top() { return g_assist.list.top + kListRowsTop; }

int visible_rows() {
  // Always at least 1, so scrolling and drawing work even in a panel shorter than one row.
  int n = (g_assist.list.bottom - rows_top()) / kAssistantRowHeight;
  return n < 1 ? 1 : n;
}

// The assistant whose row holds (x, y), -1 none.
int row_at(int x, int y) {
  const AssistPanels& p = g_assist;
  if (!inside_strict(x, y, p.list.left, rows_top() - 1, p.list.right, p.list.bottom)) return -1;
  // Example: with first_row 2, rows 38 high and y 80 pixels below rows_top(), the row is 2 + 2 =
  // 4. Any index past count gives -1.
  int i = p.first_row + (y - rows_top()) / kAssistantRowHeight;
  return i >= 0 && i < p.count ? i : -1;
}

void clamp_first_row() {
  AssistPanels& p = g_assist;
  // most is negative when all assistants fit. Example: count 3 with 5 visible rows gives -2, which
  // the next test raises to 0.
  int most = p.count - visible_rows();
  if (p.first_row > most) p.first_row = most;
  if (p.first_row < 0) p.first_row = 0;
}

void draw_wait_dots(int i, int row_x, int row_y) {
  const AssistPanels& p = g_assist;
  const Button& dots = p.wait_dots;
  int phase = p.slots[i].wait_phase;
  // The dots are centred vertically in the row.
  int y = row_y + (kAssistantRowHeight - kWaitDotSize) / 2;
  for (int d = 0; d < kWaitDotCount; d++) {
    // Images (p + 2), (p + 1) and p, each mod 3, from left to right.
    int image = (phase + kWaitDotCount - 1 - d + kWaitDotCount) % kWaitDotCount;
    if (image < dots.state_count && dots.images[image])
      putimage_keyblend(currenttarget(), dots.images[image], row_x + kWaitDotX[d], y, kButtonKey,
                        kButtonAlpha);
  }
}

void draw_row(int i, int y) {
  const AssistPanels& p = g_assist;
  int left = p.list.left + 1, right = p.list.right - 1;
  // The current assistant's colour wins over the hover colour when both apply to the same row.
  if (i == p.current || i == p.hovered) {
    fillcolor(i == p.current ? kRowCurrent : kRowHovered);
    fillbox(left, y, right, y + kAssistantRowHeight);
  }
  pencolor(kPanelText);
  usefont(-kAssistantNameHeight, 0, kFontFaces[kFontInterface]);
  textat(p.list.left + kListNameDx, y + (kAssistantRowHeight - kAssistantNameHeight) / 2,
         g_assistant_slots[i].name);
  // The waiting dots show only while the slot's status is kSlotAsking.
  if (g_assistant_slots[i].status.load() == kSlotAsking) draw_wait_dots(i, p.list.left, y);
}

void list_press(int x, int y) {
  int i = row_at(x, y);
  if (i >= 0) assist_select(i);
}

void list_hover(int x, int y) { g_assist.hovered = row_at(x, y); }

void list_wheel(int delta, int, int) {
  // A positive delta scrolls one row toward the top. The clamp then keeps first_row in range.
  g_assist.first_row += delta > 0 ? -1 : 1;
  clamp_first_row();
}

PanelSpot list_spot(int x, int y) {
  PanelSpot s = kNothingThere;
  s.entry = row_at(x, y);
  return s;
}

bool list_command(int command, int x, int y) {
  if (command == kCmdNewAssistant) {
    int i = assist_new_assistant();
    // A new assistant is selected, and the ask and reply panels raised, only when no assistant was
    // on screen before.
    if (i >= 0 && g_assist.current < 0) {
      assist_select(i);
      show_panel_on_top(kPanelAsk);
      show_panel_on_top(kPanelReply);
    }
    return true;
  }
  if (command == kCmdDeleteAssistant) {
    // The row under the menu's position is deleted. That position may hit no row, and then -1 is
    // passed.
    assist_delete_assistant(row_at(x, y));
    return true;
  }
  return false;
}

void on_relayout(int w, int h) { assist_layout(w, h); }
void on_refresh() { assist_rebuild_frame_assistants(); }

}  // namespace

void assist_list_draw() {
  AssistPanels& p = g_assist;
  assist_load_pictures();
  assist_draw_panel_back(p.list);
  backmode(kBackTransparent);
  pencolor(kPanelText);
  usefontex(-kListTitleHeight, 0, kFontFaces[kFontInterface], 0, 0, kFontWeightBold, false, false,
            false);
  textat(p.list.left + kListTitleDx, p.list.top + kListTitleDy, kListTitle);
  // first_row is clamped on every draw, since assistants may have been added or deleted since the
  // last one.
  clamp_first_row();
  int rows = visible_rows();
  for (int r = 0; r < rows && p.first_row + r < p.count; r++)
    draw_row(p.first_row + r, rows_top() + r * kAssistantRowHeight);
}

PanelEntry assist_list_entry() {
  PanelEntry e{};
  e.draw = assist_list_draw;
  e.relayout = on_relayout;
  e.refresh = on_refresh;
  e.press = list_press;
  e.hover = list_hover;
  e.wheel = list_wheel;
  e.spot = list_spot;
  e.command = list_command;
  return e;
}
