// [SECTION] PANEL STACK AND FOCUS
// The panel table the owners fill in, the floating panels in stack order
// (position 0 topmost), the rectangle each panel publishes, the walks over
// the stack that dispatch and drawing make, and the one focused element.
#include <cstring>

#include "board/board.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/dialogs.h"
#include "ui/leftpanel.h"
#include "ui/ui.h"

UiState g_ui;
// constinit zero-fills the table before any code runs, so every entry starts unregistered with
// null pointers.
constinit PanelTable g_panels = {};

namespace {

// Returned for unbuilt panels, so callers can test a function pointer without checking
// registration first.
constexpr PanelEntry kNoEntry = {};

// Linear scan of the stack; returns -1 when the id is absent.
int stack_position(int id) {
  for (int i = 0; i < g_panels.stack_count; ++i)
    if (g_panels.stack[i] == id) return i;
  return -1;
}

// No range check, so callers must pass ids from 0 to kPanelIdMax.
PanelRect& rect(int id) { return g_panels.panels[id].rect; }

bool real_foreground() { return window_is_foreground(); }

}  // namespace

// Zeroes everything, then sets the sentinels that zero would misread. The registered panel entries
// survive.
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
  // Time and foreground state are read through these pointers.
  g_ui.now_ms = clock_ms;
  g_ui.foreground = real_foreground;
  panel_stack_reset();
}

// [SECTION] TABLE

void register_panel(int id, const PanelEntry& entry) {
  if (!is_panel_id(id)) return;
  g_panels.panels[id].registered = true;
  g_panels.panels[id].entry = entry;
}

// The about box takes drawing, placing, press, release and drag. Its other entries stay null, so
// it gets no keys, wheel or hover.
void ui_register_panels() {
  PanelEntry about = {};
  about.draw = about_box_draw;
  about.place = about_box_place;
  about.press = about_box_press;
  about.release = about_box_release;
  about.drag = about_box_drag;
  register_panel(kPanelAbout, about);
  leftpanel_register();
}

void panel_table_clear() {
  for (PanelRecord& p : g_panels.panels) {
    p.registered = false;
    p.entry = kNoEntry;
  }
}

bool panel_built(int id) { return is_panel_id(id) && g_panels.panels[id].registered; }

const PanelEntry& panel_entry(int id) {
  return panel_built(id) ? g_panels.panels[id].entry : kNoEntry;
}

// A panel without a spot callback reports kNothingThere, so its menus treat every point as empty
// space.
PanelSpot panel_spot(int id, int x, int y) {
  const PanelEntry& e = panel_entry(id);
  return e.spot ? e.spot(x, y) : kNothingThere;
}

void panel_stack_reset() {
  g_panels.stack_count = 0;
  // Slot 0 is reset too. Each rectangle keeps its own index as id and is marked out of the stack.
  for (int id = 0; id <= kPanelIdMax; ++id) rect(id) = PanelRect{0, id, 0, 0, 0, 0};
}

// [SECTION] STACK AND RECTANGLES

bool is_panel_id(int id) { return id >= kPanelAbout && id <= kPanelIdMax; }

// Appends at the bottom, since position 0 is the topmost.
int append_panel(int id) {
  if (!is_panel_id(id)) return -2;
  if (stack_position(id) >= 0) return 1;
  if (g_panels.stack_count >= kPanelStackCapacity) return -1;
  g_panels.stack[g_panels.stack_count++] = id;
  rect(id).in_stack = 1;
  rect(id).id = id;
  return 0;
}

int remove_panel(int id) {
  if (!is_panel_id(id)) return -2;
  int p = stack_position(id);
  if (p < 0) return 1;
  // Closes the gap and keeps the order: removing 1 from [5, 1, 8] leaves [5, 8].
  memmove(g_panels.stack + p, g_panels.stack + p + 1, (g_panels.stack_count - p - 1) * sizeof(int));
  --g_panels.stack_count;
  rect(id).in_stack = 0;
  return 0;
}

int raise_panel(int id) {
  if (!is_panel_id(id)) return -2;
  int p = stack_position(id);
  if (p < 0) return 1;
  // Shifts the panels above it down one place: raising 8 in [5, 1, 8] gives [8, 5, 1].
  memmove(g_panels.stack + 1, g_panels.stack, p * sizeof(int));
  g_panels.stack[0] = id;
  return 0;
}

bool panel_in_stack(int id) { return is_panel_id(id) && stack_position(id) >= 0; }

int topmost_panel() { return g_panels.stack_count > 0 ? g_panels.stack[0] : kPanelNone; }

// When the stack is full, the append fails and the raise finds nothing, so the panel stays out.
void show_panel_on_top(int id) {
  append_panel(id);
  raise_panel(id);
}

void set_panel_rect(int id, int left, int top, int right, int bottom) {
  if (!is_panel_id(id)) return;
  PanelRect& r = rect(id);
  r.id = id;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
}

bool panel_contains(int id, int x, int y) {
  if (!is_panel_id(id) || !rect(id).in_stack) return false;
  const PanelRect& r = rect(id);
  return inside_strict(x, y, r.left, r.top, r.right, r.bottom);
}

// Walks top to bottom. Unbuilt panels are skipped, so the point falls to the panel below.
int panel_at(int x, int y) {
  for (int i = 0; i < g_panels.stack_count; ++i) {
    int id = g_panels.stack[i];
    if (panel_built(id) && panel_contains(id, x, y)) return id;
  }
  return kPanelNone;
}

// [SECTION] WALKS OF THE TABLE

void panels_draw() {
  // Bottom first, so the topmost panel draws last, over the others.
  for (int i = g_panels.stack_count - 1; i >= 0; --i) {
    const PanelEntry& e = panel_entry(g_panels.stack[i]);
    if (e.draw) e.draw();
  }
}

// These walks go by id over every built panel, whether it is in the stack or not.
void panels_relayout(int width, int height) {
  for (int id = kPanelAbout; id <= kPanelIdMax; ++id)
    if (const PanelEntry& e = panel_entry(id); e.relayout) e.relayout(width, height);
}

void panels_rebuild(bool theme_changed) {
  for (int id = kPanelAbout; id <= kPanelIdMax; ++id)
    if (const PanelEntry& e = panel_entry(id); e.rebuild) e.rebuild(theme_changed);
}

void panels_refresh() {
  for (int id = kPanelAbout; id <= kPanelIdMax; ++id)
    if (const PanelEntry& e = panel_entry(id); e.refresh) e.refresh();
}

void panels_escape() {
  for (int id = kPanelAbout; id <= kPanelIdMax; ++id)
    if (const PanelEntry& e = panel_entry(id); e.escape) e.escape();
}

// [SECTION] FOCUS

void set_focus(int id) {
  // Setting the same focus again keeps previous_focus from becoming the current element.
  if (id == g_ui.focus) return;
  g_ui.previous_focus = g_ui.focus;
  g_ui.focus = id;
}

void close_panel(int id) {
  remove_panel(id);
  if (g_ui.focus != id) return;
  int back = g_ui.previous_focus;
  // The earlier focus is usable if it is a node or a panel still in the stack. Otherwise focus
  // goes to the topmost node view, then the topmost panel; kPanelNone from an empty stack becomes
  // kNoFocus.
  bool usable = back != kNoFocus && back != id && (back >= kHitNodeBase || panel_in_stack(back));
  if (!usable) {
    int node = board_topmost_view();
    if (node >= 0)
      back = kHitNodeBase + node;
    else
      back = topmost_panel() ? topmost_panel() : kNoFocus;
  }
  g_ui.focus = back;
  // Cleared so a later close cannot hand focus back to the element just left.
  g_ui.previous_focus = kNoFocus;
}
