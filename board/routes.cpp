// The board's answers to the main window's routing points (ui/routes.h):
// drawing, hover, presses, drags, wheel, node commands, the node body's
// keys, the loader's per-frame step and the status filter buttons.
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "board/board.h"
#include "gfx/gfx.h"
#include "text/text.h"
#include "ui/routes.h"
#include "ui/ui.h"

namespace {

// Named command codes this file treats specially: the delete code goes to node_delete, both link
// codes start the link gesture, the jump code centres on the view, and the show code turns a
// non-card into a card on double-click.
constexpr int kCmdDelete = 4, kCmdLink = 50, kCmdLink2 = 51, kCmdJump = 57;
constexpr int kCmdShow = 11;
constexpr int kLinkSourceDy = 14;  // source point: the middle of the title line

// Every entry point checks this before touching g_board.views. An index outside 0..count-1, such
// as a negative one, or a slot with no record, is rejected.
bool valid(int v) { return v >= 0 && v < g_board.count && view_record(v); }

// The text area's origin is the view's top-left corner, so screen coordinates become area
// coordinates by subtracting these.
int card_area_x(int v) { return view_x(v); }
int card_area_y(int v) { return view_y(v); }

// The card body's text area under (x, y), or null.
TextArea* body_at(int v, int x, int y) {
  // Only the card representation has a body. Titles, photos and maps give null here.
  if (!valid(v) || view_rep(v) != kRepCard) return nullptr;
  TextArea* a = view_area(v);
  if (!a) return nullptr;
  return textarea_contains(a, x - card_area_x(v), y - card_area_y(v)) ? a : nullptr;
}

// Keeps the caret in the card that has the keyboard focus, and only there.
void sync_body_focus() {
  int focus = g_ui.focus;
  // Focus ids at or above kHitNodeBase encode a view index as the offset from that base. Any other
  // focus means no card.
  int v = focus >= kHitNodeBase ? focus - kHitNodeBase : kNoView;
  TextArea* want = valid(v) && view_rep(v) == kRepCard ? view_area(v) : nullptr;
  // This records whether the text focus currently sits in one of the board's own areas. That way,
  // clearing takes the caret only from board cards, never from a text area elsewhere.
  bool mine = false;
  for (int k = 0; k < g_board.count; k++)
    if (g_board.views[k].area && g_board.views[k].area == g_text.focused) mine = true;
  // This runs on every draw, so focus moves only when it differs. Refocusing the same area each
  // frame would reset its caret.
  if (want && g_text.focused != want)
    textarea_focus(want, view_x(v), view_y(v));
  else if (!want && mine)
    textarea_focus(nullptr, 0, 0);
}

// First frame after the document opened: show the current frame, and the
// first note of a fresh workspace.
void open_first_frame() {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  int s = g_store.current_section;
  // An out-of-range current section is reset to 0 and written back to the store.
  if (s < 0 || s >= kRootEntryCapacity) s = g_store.current_section = 0;
  int f = mb->current_frame;
  // This falls back to frame 0 when the main board's frame has no record. If frame 0 has none
  // either, the board stays closed, and loader_advance tries again on its next call.
  if (!frame_record_at(s, f)) f = 0;
  if (!frame_record_at(s, f)) return;
  g_store.selected_frame[s] = f;
  board_open_frame(s, f);
  // The flag is cleared before the note is made, so a fresh workspace gets its first note only
  // once.
  if (g_store.fresh_workspace) {
    g_store.fresh_workspace = 0;
    node_create(kFirstNoteTitle, 0, 0);
  }
}

void note_position(int* x, int* y) {
  // This takes the main board's mouse position, or (0, 0) when there is no main board.
  MainBoardObject* mb = main_board();
  *x = mb ? mb->mouse_x : 0;
  *y = mb ? mb->mouse_y : 0;
}

}  // namespace

// [SECTION] Drawing and hover

void board_draw(bool ctrl_view) {
  // The window size is copied into the board on every draw, before anything is drawn.
  g_board.screen_width = g_app.window_width;
  g_board.screen_height = g_app.window_height;
  board_save_bodies(false);
  sync_body_focus();
  board_draw_all(currenttarget(), ctrl_view);
}

void board_hover(int x, int y) {
  g_board.mouse_x = x;
  g_board.mouse_y = y;
  int region = hit_test(x, y);
  // This uses the same region-to-view decoding as sync_body_focus. A hit that is not a valid view
  // leaves nothing hovered.
  int v = region >= kHitNodeBase ? region - kHitNodeBase : kNoView;
  g_board.hovered = valid(v) ? v : kNoView;
  // Mouse moves over a card body go to its text area in area coordinates. The area is marked dirty
  // so it is redrawn.
  if (TextArea* a = body_at(g_board.hovered, x, y)) {
    textarea_mouse_move(a, x - card_area_x(g_board.hovered), y - card_area_y(g_board.hovered));
    g_board.views[g_board.hovered].area_dirty = true;
  }
}

void board_animate() {
  MainBoardObject* mb = main_board();
  if (mb) {
    g_board.mouse_x = mb->mouse_x;
    g_board.mouse_y = mb->mouse_y;
  }
  board_zoom_frame();
}

int board_node_at(int x, int y) { return board_pick(x, y); }

// order[0] is the front of the drawing order. The result is -1 when no frame is open or the frame
// has no nodes.
int board_topmost_node() { return g_board.open && g_board.count > 0 ? g_board.order[0] : -1; }

void board_hover_tooltip_draw() { draw_link_gesture(currenttarget()); }

void board_ctrl_preview(int x, int y, bool active) {
  // The preview is only looked up while active. Any result that is not a valid view clears it to
  // kNoView.
  int v = active ? search_result_node(x, y) : -1;
  g_board.preview_view = valid(v) ? v : kNoView;
  g_board.preview_x = x;
  g_board.preview_y = y;
}

void board_ctrl_preview_draw() {
  int v = g_board.preview_view;
  if (!valid(v)) return;
  // The mark position and bounds are saved, the view is drawn at the mouse, and then both are
  // restored. The view's own place and rectangle are left as they were before the preview.
  NodeViewMark saved = board_marks().views[v];
  BoardView geometry = g_board.views[v];
  // Drawn at the mouse without touching the view's own place.
  board_marks().views[v].x = static_cast<float>(g_board.preview_x);
  board_marks().views[v].y = static_cast<float>(g_board.preview_y);
  draw_view(currenttarget(), v, true);
  board_marks().views[v].x = saved.x;
  board_marks().views[v].y = saved.y;
  g_board.views[v].left = geometry.left;
  g_board.views[v].top = geometry.top;
  g_board.views[v].right = geometry.right;
  g_board.views[v].bottom = geometry.bottom;
}

void board_rebuild(bool theme_changed) {
  // Only a theme change drops the cached pictures; otherwise nothing is rebuilt.
  if (theme_changed) board_drop_pictures();
}

void board_save_current_frame() {
  if (!g_board.open) return;
  // Section and frame are captured before the close, because the writes below still need them.
  int s = g_board.section, f = g_board.frame;
  board_close_frame();
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  const uint8_t* rec = frame_record_at(s, f);
  if (!rec) return;
  save_frame_record(s, f);
  // Each node of the frame is written with its body, addressed as {0, section, frame, slot}, from
  // slot 0 up to the record's node count.
  for (int k = 0; k < frame_node_count(rec); k++) save_node(kSaveModeWithBody, {0, s, f, k});
}

void loader_advance(int nodes) {
  (void)nodes;  // the build step takes its own five
  // The loader works in phases by progress. From 50 to below 100, views are built step by step. At
  // 100 the build is finished in that same call. On later calls, while the board is still closed,
  // the first frame is opened.
  if (!g_board.open && g_app.load_progress >= 100.0f) {
    open_first_frame();
    return;
  }
  bool building = g_app.load_progress >= 50.0f && g_app.load_progress < 100.0f;
  if (!building) return;
  if (g_loader_step) g_loader_step();  // at most five views
  if (g_app.load_progress >= 100.0f) board_finish_build();
}

// [SECTION] Presses, drags, wheel

void board_select_node(int node) {
  if (g_board.link.active || !valid(node)) return;
  if (!board_select(node)) return;
  MainBoardObject* mb = main_board();
  // The body-press flag is set only when the press lands on a card body. board_node_click and
  // board_node_drag then route the mouse-up or drag to that text area.
  g_board.body_press = false;
  if (!mb) return;
  if (TextArea* a = body_at(node, mb->press_x, mb->press_y)) {
    g_board.body_press = true;
    textarea_focus(a, view_x(node), view_y(node));
    textarea_mouse_down(a, mb->press_x - view_x(node), mb->press_y - view_y(node));
    g_board.views[node].area_dirty = true;
  }
}

void board_bring_to_front(int) {}  // selecting did it

void board_node_click(int node, int x, int y) {
  // During a link gesture, a click on a node ends the link at that node.
  if (g_board.link.active) {
    link_finish(node);
    return;
  }
  // A mouse-up reaches the text only if the press began in the body. Clearing the flag makes one
  // press give exactly one mouse-up.
  if (!g_board.body_press || !valid(node)) return;
  g_board.body_press = false;
  if (TextArea* a = view_area(node)) {
    textarea_mouse_up(a, x - view_x(node), y - view_y(node));
    g_board.views[node].area_dirty = true;
  }
}

void board_node_double_click(int node, int x, int y) {
  if (!valid(node)) return;
  board_select(node);
  set_focus(kHitNodeBase + node);
  // A double-click on a title, photo or map shows its content. On a card body, a down and up at
  // the same point places the caret.
  if (view_rep(node) != kRepCard) {
    node_command(kCmdShow, node);
    return;
  }
  if (TextArea* a = body_at(node, x, y)) {
    textarea_focus(a, view_x(node), view_y(node));
    textarea_mouse_down(a, x - view_x(node), y - view_y(node));
    textarea_mouse_up(a, x - view_x(node), y - view_y(node));
    g_board.views[node].area_dirty = true;
  }
}

void board_press(int x, int y) {
  (void)x;
  (void)y;
  // A press on empty board during a link gesture ends it with no target.
  if (g_board.link.active) {
    link_finish(kNoView);
    return;
  }
  // A click on the empty board takes the keyboard away from the cards.
  set_focus(kNoFocus);
}

void board_pan(int dx, int dy, bool finished) {
  // Only in-progress drag steps pan the board; the final event moves nothing.
  if (!finished) board_pan_by(dx, dy, nullptr, nullptr);
}

void board_node_drag(int node, int dx, int dy, bool finished) {
  // While a body press is active, the drag extends a text selection. Coordinates come from the
  // main board's mouse relative to the view origin, and the final event sends the mouse-up.
  if (g_board.body_press) {
    TextArea* a = valid(node) ? view_area(node) : nullptr;
    MainBoardObject* mb = main_board();
    if (!a || !mb) return;
    int x = mb->mouse_x - view_x(node), y = mb->mouse_y - view_y(node);
    if (finished) {
      textarea_mouse_up(a, x, y);
      g_board.body_press = false;
    } else {
      textarea_mouse_drag(a, x, y, dx, dy);
    }
    g_board.views[node].area_dirty = true;
    return;
  }
  // Otherwise only the selected node moves, never on the final event and never during a link
  // gesture.
  if (finished || g_board.link.active || node != g_board.selected) return;
  board_move_view(node, dx, dy);
}

void board_zoom_wheel(int delta, int, int) {
  // Only the sign matters, so each wheel event gives one zoom step. For example, delta 120 gives
  // +1 and delta -240 gives -1.
  if (delta != 0) board_zoom_start(delta > 0 ? 1 : -1);
}

void board_node_wheel(int node, int delta, int, int) {
  // The wheel scrolls card text by one step in the delta's direction. Other representations ignore
  // it.
  if (!valid(node) || view_rep(node) != kRepCard || delta == 0) return;
  if (TextArea* a = view_area(node)) {
    textarea_wheel(a, delta > 0 ? 1 : -1);
    g_board.views[node].area_dirty = true;
  }
}

// [SECTION] Link gesture

bool board_link_active() { return g_board.link.active; }
void board_cancel_link() { g_board.link.active = false; }
bool board_link_menu_open() { return false; }
void board_link_menu_hover(int, int, bool) {}
void board_clear_selection_rect() {}

void board_scroll_to_origin() {
  // This pans by the negated origin offsets.
  board_pan_by(-g_board.origin_x, -g_board.origin_y, nullptr, nullptr);
}

void board_arrange(int command) { board_arrange_views(command); }

// [SECTION] Node commands

void node_attribute_command(int command, int node) {
  if (!valid(node)) return;
  // node_delete itself only sends a map to the back instead of deleting it.
  if (command == kCmdDelete)
    node_delete(node);
  else
    node_command(command, node);
}

void board_view_command(int command, int node) {
  if (!valid(node)) return;
  switch (command) {
    case kCmdLink:
    case kCmdLink2: {
      const BoardView& v = g_board.views[node];
      // The link starts at the horizontal middle of the view, kLinkSourceDy below its top. It
      // carries the node's creation stamp, which link_aims_at later compares against the target's.
      link_start(view_address(node), view_record(node) + kNodeCreatedOffset,
                 view_x(node) + v.width / 2, view_y(node) + kLinkSourceDy);
      break;
    }
    case kCmdJump:
      board_jump_to_view(node);
      break;
    default:
      node_command(command, node);
      break;
  }
}

// The new-note box's OK: every node Brevix makes is a note (kind 102).
void node_create_titled(int kind, const char* title) {
  (void)kind;
  // The kind is ignored. The note is placed off the window centre like the first note, and
  // board_free_spot moves it off any occupied spot.
  node_create(title, g_app.window_width / 2 - kFirstNodeDx, g_app.window_height / 2 - kFirstNodeDy);
}

const char* board_node_title(int node) {
  const uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  return rec ? node_title(rec) : nullptr;
}

void board_node_rename(int node, const char* title) {
  uint8_t* rec = valid(node) ? view_record(node) : nullptr;
  if (!rec || !title) return;
  // The title is copied into the fixed-size field of kNodeTitleSize bytes. A null title changes
  // nothing.
  copy_text_field(rec + kNodeTitleOffset, kNodeTitleSize, title);
  board_save_view(node);
}

void node_create_note(bool paste_clipboard) {
  int x, y;
  note_position(&x, &y);
  // From the tool strip the mouse is over the strip: use the window centre.
  if (y < kStripBottom) {
    x = g_app.window_width / 2 - kFirstNodeDx;
    y = g_app.window_height / 2 - kFirstNodeDy;
  }
  int v = node_create("", x, y);
  // node_create returns the new slot or a negative code, such as a closed board or a full frame.
  // The clipboard is pasted only into a card that was actually created.
  if (v < 0 || !paste_clipboard) return;
  if (TextArea* a = view_area(v)) {
    textarea_paste(a);
    g_board.views[v].area_dirty = true;
  }
}

void node_editor_key(int node, int code) {
  if (!valid(node) || view_rep(node) != kRepCard) return;
  TextArea* a = view_area(node);
  if (!a) return;
  // The focus moves to this card's area if needed before the key is applied.
  if (g_text.focused != a) textarea_focus(a, view_x(node), view_y(node));
  textarea_key(a, code);
  g_board.views[node].area_dirty = true;
}

int board_node_menu_kind(int node, int x, int y) {
  switch (view_rep(node)) {
    case kRepTitle:
      return kNodeMenuTitle;
    case kRepPhoto:
      return kNodeMenuPhoto;
    case kRepMap:
      return kNodeMenuMap;
    default: {
      TextArea* a = body_at(node, x, y);
      // A card whose body has a made selection under the point gets the selection menu instead of
      // the plain body menu.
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

int board_frames_in_section() { return g_board.open ? live_frame_count(g_board.section) : 0; }

int board_nodes_on_frame() { return g_board.open ? g_board.count : 0; }

int board_selected_links() {
  const uint8_t* rec = view_record(g_board.selected);
  // This gives 0 when the selection has no record, for example when nothing is selected.
  return rec ? node_link_count(rec) : 0;
}

// [SECTION] Status filter buttons (top bar)

void board_status_filter_draw(int window_width) {
  draw_status_filter(currenttarget(), window_width);
}

bool board_status_filter_click(int x, int y, int window_width) {
  // A negative result means the click missed every filter button, so the caller can handle it
  // elsewhere.
  int s = status_filter_at(x, y, window_width);
  if (s < 0) return false;
  g_board.status_shown[s] = !g_board.status_shown[s];
  // When hovered, the view is dropped from hover if the toggle just hid it.
  if (g_board.hovered != kNoView && !view_shown(g_board.hovered)) g_board.hovered = kNoView;
  return true;
}
