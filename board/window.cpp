// What the main window calls on the board: drawing, hover, presses, drags,
// the wheel, the node body's keys, the loader's per-frame step, the node
// menu's questions and the values the tool strip and the top bar show.
//
// [SECTION] FOCUS AND STATE   the window's focus, accessors
// [SECTION] DRAWING, HOVER    board_draw, board_hover, board_animate, previews
// [SECTION] LOADING           board_load_step, board_save_current_frame
// [SECTION] PRESSES, DRAGS    selecting, clicks, pan, node drag, wheel
// [SECTION] NODES             creation, titles, the body's keys, the menu's questions
// [SECTION] STATUS FILTER     the top bar's buttons
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "board/workers.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "text/text.h"

// Turns window events into board actions. Each entry checks its view index through valid(). Window
// coordinates become a card's local ones by subtracting view_x and view_y before they reach that
// card's text area, and the card is marked dirty after any text change. A press inside a card body
// sets g_board.body_press in board_select_node; board_node_drag then drives the text area instead
// of moving the view, until board_node_click or the finished drag clears the flag. g_board_host
// holds the window's focus and menu callbacks, and each one is checked for null before it is
// called.
BoardHost g_board_host;

namespace {

// No open test is needed here: view_record returns null while the board is closed, so every view
// is invalid then.
bool valid(int v) { return v >= 0 && v < g_board.count && view_record(v); }

// The card body's text area under (x, y), or null.
TextArea* body_at(int v, int x, int y) {
  if (!valid(v) || view_rep(v) != kRepCard) return nullptr;
  if (view_record(v)[kNodeDisplayModeOffset] == kDisplayLinks) return nullptr;  // the link list
  TextArea* a = view_area(v);
  if (!a) return nullptr;
  return textarea_contains(a, x - view_x(v), y - view_y(v)) ? a : nullptr;
}

// Keeps the caret in the card that has the keyboard focus, and only there.
void sync_body_focus(int focused) {
  // mine records whether the caret sits in any card's text area, so the caret is only taken from a
  // card and never from a text area elsewhere in the window.
  TextArea* want = valid(focused) && view_rep(focused) == kRepCard ? view_area(focused) : nullptr;
  bool mine = false;
  for (int k = 0; k < g_board.count; k++)
    if (g_board.views[k].area && g_board.views[k].area == g_text.focused) mine = true;
  if (want && g_text.focused != want)
    textarea_focus(want, view_x(focused), view_y(focused));
  else if (!want && mine)
    textarea_focus(nullptr, 0, 0);
}

// First frame after the document opened: show the current frame, and the
// first note of a fresh workspace.
void open_first_frame() {
  int s = g_store.current_section;
  // An out-of-range section is reset to 0 and written back to g_store, so the store and the board
  // agree on the section.
  if (s < 0 || s >= kRootEntryCapacity) s = g_store.current_section = 0;
  int f = g_board.frame;
  // g_board.frame holds the start frame left by board_set_start_frame or load_frame. If that frame
  // has no record, frame 0 is tried. With no frame 0 either, nothing opens, and the next load step
  // tries again.
  if (!frame_record_at(s, f)) f = 0;
  if (!frame_record_at(s, f)) return;
  g_store.selected_frame[s] = f;
  board_open_frame(s, f);
  // The flag is cleared so the first note is created only once.
  if (g_store.fresh_workspace) {
    g_store.fresh_workspace = 0;
    node_create(kFirstNoteTitle, 0, 0);
  }
}

void mark_dirty(int v) { g_board.views[v].area_dirty = true; }

}  // namespace

// [SECTION] FOCUS AND STATE

void board_give_focus(int v) {
  if (g_board_host.focus_view) g_board_host.focus_view(valid(v) ? v : kNoView);
}

void board_set_start_frame(int frame) {
  // While a frame is open, g_board.frame names the shown frame and must not change. An
  // out-of-range start frame falls back to 0.
  if (g_board.open) return;
  g_board.frame = frame >= 0 && frame < kSectionEntryCapacity ? frame : 0;
}

int board_current_frame() { return g_board.frame; }

float board_scale() { return g_board.scale; }

int board_selected_view() { return g_board.selected; }

// order is front first, so order[0] is the front view.
int board_topmost_view() { return g_board.open && g_board.count > 0 ? g_board.order[0] : kNoView; }

// [SECTION] DRAWING, HOVER

void board_draw(bool ctrl_view, int focused_view) {
  g_board.screen_width = g_app.window_width;
  g_board.screen_height = g_app.window_height;
  // Not forced: a changed body is written only once kBodySaveIntervalMs has passed since its last
  // save, so drawing every frame does not save on every keystroke.
  board_save_bodies(false);
  sync_body_focus(focused_view);
  board_draw_all(currenttarget(), ctrl_view);
}

void board_hover(int x, int y, int v) {
  g_board.mouse_x = x;
  g_board.mouse_y = y;
  g_board.hovered = valid(v) ? v : kNoView;
  card_hover(g_board.hovered, x, y);
  // For kNoView, body_at fails its valid() test, so no text area gets the move.
  if (TextArea* a = body_at(g_board.hovered, x, y)) {
    textarea_mouse_move(a, x - view_x(g_board.hovered), y - view_y(g_board.hovered));
    mark_dirty(g_board.hovered);
  }
}

void board_animate(int mouse_x, int mouse_y) {
  g_board.mouse_x = mouse_x;
  g_board.mouse_y = mouse_y;
  board_zoom_frame();
}

void board_hover_tooltip_draw() { draw_link_gesture(currenttarget()); }

void board_ctrl_preview(int v, int x, int y) {
  g_board.preview_view = valid(v) ? v : kNoView;
  g_board.preview_x = x;
  g_board.preview_y = y;
}

void board_ctrl_preview_draw() {
  int v = g_board.preview_view;
  if (!valid(v)) return;
  // The copies let the view's place be put back after drawing. Only x, y and the four edges are
  // restored from them.
  NodeViewMark saved = board_marks().views[v];
  BoardView geometry = g_board.views[v];
  // Drawn at the mouse without touching the view's own place.
  board_marks().views[v].x = static_cast<float>(g_board.preview_x);
  board_marks().views[v].y = static_cast<float>(g_board.preview_y);
  draw_view(currenttarget(), v, true);
  board_marks().views[v].x = saved.x.load();
  board_marks().views[v].y = saved.y.load();
  g_board.views[v].left = geometry.left;
  g_board.views[v].top = geometry.top;
  g_board.views[v].right = geometry.right;
  g_board.views[v].bottom = geometry.bottom;
}

void board_rebuild(bool theme_changed) {
  if (theme_changed) board_drop_pictures();
}

// [SECTION] LOADING

void board_save_current_frame() {
  if (!g_board.open) return;
  int s = g_board.section, f = g_board.frame;
  // board_close_frame writes origins, positions and changed bodies and then clears the board, so s
  // and f are read before it runs. Afterwards the frame record and every node, with its body, are
  // saved again under the lock.
  board_close_frame();
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  const uint8_t* rec = frame_record_at(s, f);
  if (!rec) return;
  save_frame_record(s, f);
  for (int k = 0; k < frame_node_count(rec); k++) save_node(kSaveModeWithBody, {0, s, f, k});
}

void board_load_step() {
  if (!g_board.open && g_app.load_progress >= 100.0f) {
    open_first_frame();
    return;
  }
  // Progress from 50 up to but not including 100 means views are still being built, a few per
  // call.
  bool building = g_app.load_progress >= 50.0f && g_app.load_progress < 100.0f;
  if (!building) return;
  build_nodes_step();  // at most five views
  // Progress is read again after the build step, so the call that reaches 100 runs
  // board_finish_build once, before the next call sees an open board.
  if (g_app.load_progress >= 100.0f) board_finish_build();
}

// [SECTION] PRESSES, DRAGS

void board_select_node(int node, int x, int y) {
  // No selection happens while a link is being drawn. board_select also refuses a map locked to
  // the bottom, and then no body press starts.
  if (g_board.link.active || !valid(node)) return;
  if (!board_select(node)) return;
  // Cleared first so that a press on the card's frame never leaves a later drag driving the text.
  g_board.body_press = false;
  if (TextArea* a = body_at(node, x, y)) {
    g_board.body_press = true;
    textarea_focus(a, view_x(node), view_y(node));
    textarea_mouse_down(a, x - view_x(node), y - view_y(node));
    mark_dirty(node);
  }
}

void board_node_click(int node, int x, int y) {
  if (g_board.link.active) {
    link_finish_at(node, x, y);
    return;
  }
  switch (card_part_at(node, x, y)) {
    case kCardPartNoteTab:
      node_set_display_mode(node, kDisplayText);
      return;
    case kCardPartLinkTab:
      node_set_display_mode(node, kDisplayLinks);
      return;
    case kCardPartMenu:
      if (g_board_host.open_node_menu) g_board_host.open_node_menu(node, x, y);
      return;
    case kCardPartNone:
      break;
  }
  // Tab and menu clicks have returned above. Only a click that began in the body releases the text
  // area's mouse.
  if (!g_board.body_press || !valid(node)) return;
  g_board.body_press = false;
  if (TextArea* a = view_area(node)) {
    textarea_mouse_up(a, x - view_x(node), y - view_y(node));
    mark_dirty(node);
  }
}

void board_node_double_click(int node, int x, int y) {
  if (!valid(node)) return;
  board_select(node);
  board_give_focus(node);
  // Titles, photos and maps show their content on a double-click instead of placing a caret.
  if (view_rep(node) != kRepCard) {
    node_show_content(node, true);
    return;
  }
  if (TextArea* a = body_at(node, x, y)) {
    textarea_focus(a, view_x(node), view_y(node));
    // A down and an up at the same point place the caret without making a selection.
    textarea_mouse_down(a, x - view_x(node), y - view_y(node));
    textarea_mouse_up(a, x - view_x(node), y - view_y(node));
    mark_dirty(node);
  }
}

void board_press(int, int) {
  if (g_board.link.active) {
    // With a link in progress, a press on the empty board ends it with no target.
    link_finish(kNoView);
    return;
  }
  // A click on the empty board takes the keyboard away from the cards.
  board_give_focus(kNoView);
}

void board_pan(int dx, int dy, bool finished) {
  // The finished call carries no move, because the origin already holds every earlier step.
  if (!finished) board_pan_by(dx, dy, nullptr, nullptr);
}

void board_node_drag(int node, int x, int y, int dx, int dy, bool finished) {
  if (g_board.body_press) {
    TextArea* a = valid(node) ? view_area(node) : nullptr;
    if (!a) return;
    int ax = x - view_x(node), ay = y - view_y(node);
    if (finished) {
      textarea_mouse_up(a, ax, ay);
      g_board.body_press = false;
    } else {
      textarea_mouse_drag(a, ax, ay, dx, dy);
    }
    mark_dirty(node);
    return;
  }
  // Only the selected view moves, and only on unfinished steps. A step of +3, +2 moves its mark by
  // 3 and 2 and sets moved, so its position is written later.
  if (finished || g_board.link.active || node != g_board.selected) return;
  board_move_view(node, dx, dy);
}

void board_zoom_wheel(int delta) {
  if (delta != 0) board_zoom_start(delta > 0 ? 1 : -1);
}

void board_zoom_wheel_at(int delta, int x, int y) {
  if (delta != 0) board_zoom_start_at(delta > 0 ? 1 : -1, x, y);
}

void board_node_wheel(int node, int delta) {
  if (!valid(node) || view_rep(node) != kRepCard || delta == 0) return;
  // Wheel up (delta > 0) moves the first shown link row up by one. first is kept in 0..last: with
  // 4 links, last is 3, so wheel down at 3 stays at 3. With no links, last is -1 and the second
  // test sets first to 0.
  if (view_record(node)[kNodeDisplayModeOffset] == kDisplayLinks) {
    int& first = g_board.views[node].link_first_row;
    int last = node_link_count(view_record(node)) - 1;
    first += delta > 0 ? -1 : 1;
    if (first > last) first = last;
    if (first < 0) first = 0;
    return;
  }
  if (TextArea* a = view_area(node)) {
    textarea_wheel(a, delta > 0 ? 1 : -1);
    mark_dirty(node);
  }
}

bool board_link_active() { return g_board.link.active; }

void board_cancel_link() { g_board.link.active = false; }

void board_scroll_to_origin() {
  // board_pan_by clamps to the pan range, so the origin ends at 0 only when 0 lies inside it.
  // Pinned views keep their screen place.
  board_pan_by(-g_board.origin_x, -g_board.origin_y, nullptr, nullptr);
}

// [SECTION] NODES

// Every node Brevix makes is a note (kind 102).
int node_create_titled(const char* title) {
  return node_create(title, g_app.window_width / 2 - kFirstNodeDx,
                     g_app.window_height / 2 - kFirstNodeDy);
}

const char* board_node_title(int node) {
  const uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  return rec ? node_title(rec) : nullptr;
}

void board_node_rename(int node, const char* title) {
  uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  if (!rec || !title) return;
  // copy_text_field is given kNodeTitleSize as the field's size. board_save_view then saves with
  // mode 0, not kSaveModeWithBody.
  copy_text_field(rec + kNodeTitleOffset, kNodeTitleSize, title);
  board_save_view(node);
}

int node_create_note(bool paste_clipboard, int x, int y) {
  int v = node_create("", x, y);
  // A negative v means node_create made no node, and it is returned as is.
  if (v < 0 || !paste_clipboard) return v;
  if (TextArea* a = view_area(v)) {
    textarea_paste(a);
    mark_dirty(v);
  }
  return v;
}

void node_editor_key(int node, int code) {
  if (!valid(node) || view_rep(node) != kRepCard) return;
  TextArea* a = view_area(node);
  if (!a) return;
  // Focus moves to this card before the key, so the key goes to the card the caller names even if
  // the caret was elsewhere.
  if (g_text.focused != a) textarea_focus(a, view_x(node), view_y(node));
  textarea_key(a, code);
  mark_dirty(node);
}

NodeMenuKind board_node_menu_kind(int node, int x, int y) {
  switch (view_rep(node)) {
    case kRepTitle:
      return kNodeMenuTitle;
    case kRepPhoto:
      return kNodeMenuPhoto;
    case kRepMap:
      return kNodeMenuMap;
    default: {
      // Cards test a link row first, then an item, then the body. A body with a finished selection
      // gets its own menu.
      if (board_link_row_at(node, x, y) >= 0) return kNodeMenuLinkLine;
      if (board_item_at(node, x, y)) return kNodeMenuItem;
      TextArea* a = body_at(node, x, y);
      if (a && a->selection_state == kSelectionMade) return kNodeMenuBodySelection;
      return kNodeMenuBody;
    }
  }
}

bool board_node_pinned(int node) {
  const uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  return rec && rec[kNodePinnedOffset];
}

bool board_node_bottom_locked(int node) {
  const uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  return rec && rec[kNodeBottomLockOffset] == kBottomLocked;
}

bool board_node_shows_content(int node) { return valid(node) && view_rep(node) == kRepCard; }

int board_frames_in_section() { return g_board.open ? live_frame_count(g_board.section) : 0; }

int board_nodes_on_frame() { return g_board.open ? g_board.count : 0; }

int board_selected_links() {
  // With nothing selected, view_record gets kNoView and returns null, so the count is 0.
  const uint8_t* rec = view_record(g_board.selected);
  return rec ? node_link_count(rec) : 0;
}

// [SECTION] STATUS FILTER

void board_status_filter_draw(int window_width) {
  draw_status_filter(currenttarget(), window_width);
}

bool board_status_filter_click(int x, int y, int window_width) {
  int s = status_filter_at(x, y, window_width);
  if (s < 0) return false;
  g_board.status_shown[s] = !g_board.status_shown[s];
  // A hovered view whose status was just hidden loses the hover, so hover effects never stay on a
  // view that is no longer drawn.
  if (g_board.hovered != kNoView && !view_shown(g_board.hovered)) g_board.hovered = kNoView;
  return true;
}
