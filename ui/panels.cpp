// [SECTION] PANEL STACK AND FOCUS
// The floating panels in stack order (position 0 topmost), the rectangle
// each panel publishes, and the one focused element.
#include <cstring>

#include "platform/clock.h"
#include "platform/window.h"
#include "ui/dialogs.h"
#include "ui/routes.h"
#include "ui/ui.h"

UiState g_ui;

namespace {

bool valid_panel(int id) { return id >= 1 && id <= kPanelIdMax; }

int stack_position(int id) {
  for (int i = 0; i < g_ui.stack_count; ++i)
    if (g_ui.stack[i] == id) return i;
  return -1;
}

bool real_foreground() { return window_is_foreground(); }

}  // namespace

void ui_state_reset() {
  memset(&g_ui, 0, sizeof g_ui);
  g_ui.focus = kNoFocus;
  g_ui.previous_focus = kNoFocus;
  g_ui.hovered = kHitBoard;
  g_ui.pressed = kHitBoard;
  // Far apart, so the first press is never half of a double click.
  g_ui.click_clock[0] = -1e9;
  g_ui.click_clock[1] = -2e9;
  g_ui.gesture = kGestureNone;
  g_ui.gesture_target = -1;
  g_ui.last_command = -1;
  g_ui.now_ms = clock_ms;
  g_ui.foreground = real_foreground;
  for (int id = 0; id <= kPanelIdMax; ++id) g_ui.rects[id].id = id;
  g_ui.drawn_panels = 1u << kPanelAbout;  // the panels panel_draw draws
}

int append_panel(int id) {
  if (!valid_panel(id)) return -2;
  if (stack_position(id) >= 0) return 1;
  if (g_ui.stack_count >= kPanelStackCapacity) return -1;
  g_ui.stack[g_ui.stack_count++] = id;
  g_ui.rects[id].in_stack = 1;
  g_ui.rects[id].id = id;
  return 0;
}

int remove_panel(int id) {
  if (!valid_panel(id)) return -2;
  int p = stack_position(id);
  if (p < 0) return 1;
  memmove(g_ui.stack + p, g_ui.stack + p + 1, (g_ui.stack_count - p - 1) * sizeof(int));
  --g_ui.stack_count;
  g_ui.rects[id].in_stack = 0;
  return 0;
}

int raise_panel(int id) {
  if (!valid_panel(id)) return -2;
  int p = stack_position(id);
  if (p < 0) return 1;
  memmove(g_ui.stack + 1, g_ui.stack, p * sizeof(int));
  g_ui.stack[0] = id;
  return 0;
}

bool panel_in_stack(int id) { return valid_panel(id) && stack_position(id) >= 0; }

int topmost_panel() { return g_ui.stack_count > 0 ? g_ui.stack[0] : 0; }

void set_panel_rect(int id, int left, int top, int right, int bottom) {
  if (!valid_panel(id)) return;
  PanelRect& r = g_ui.rects[id];
  r.id = id;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
}

bool panel_contains(int id, int x, int y) {
  if (!valid_panel(id) || !g_ui.rects[id].in_stack) return false;
  const PanelRect& r = g_ui.rects[id];
  return inside_strict(x, y, r.left, r.top, r.right, r.bottom);
}

void set_focus(int id) {
  if (id == g_ui.focus) return;
  g_ui.previous_focus = g_ui.focus;
  g_ui.focus = id;
}

void close_panel(int id) {
  remove_panel(id);
  if (g_ui.focus != id) return;
  int back = g_ui.previous_focus;
  bool usable = back != kNoFocus && back != id && (back >= kHitNodeBase || panel_in_stack(back));
  if (!usable) {
    int node = board_topmost_node();
    if (node >= 0)
      back = kHitNodeBase + node;
    else
      back = topmost_panel() ? topmost_panel() : kNoFocus;
  }
  g_ui.focus = back;
  g_ui.previous_focus = kNoFocus;
}

// [SECTION] PANEL ROUTER
// The floating panels by id. The about box is here; the left panel, the
// search panel, the assistant and text panels answer when they exist.

void panel_draw(int id) {
  if (id == kPanelAbout) about_box_draw();
}

void panel_mouse(int id, int x, int y, bool pressed) {
  if (id == kPanelAbout) about_box_mouse(x, y, pressed);
}

void panel_drag(int id, int dx, int dy, bool finished) {
  if (id == kPanelAbout) about_box_drag(dx, dy, finished);
}
