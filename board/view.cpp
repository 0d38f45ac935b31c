// Board view: opening and closing frames, the views and their draw order,
// picking, selecting, moving, panning, zooming and jumping.
//
// [SECTION] STATE        board_reset, accessors
// [SECTION] OPEN/CLOSE   board_open_frame, board_build_view, board_finish_build,
//                        board_close_frame, board_switch_frame
// [SECTION] GEOMETRY     view_refresh_geometry, view_move_to, positions
// [SECTION] ORDER        board_pick, board_select, board_send_to_back, board_renumber
// [SECTION] MOVES        board_move_view, board_pan_by, zoom, jump
// [SECTION] SAVES        board_save_view, board_store_position, board_save_bodies
#include <algorithm>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "text/text.h"

namespace {

// No frame open, scale 1, nothing selected, every status shown.
constexpr BoardState board_start_values() {
  BoardState b{};
  b.scale = kScaleNear;
  b.selected = b.hovered = b.preview_view = kNoView;
  for (bool& shown : b.status_shown) shown = true;
  for (BoardView& view : b.views) view.remembered_rep = -1;
  return b;
}

NodeViewHooks g_own_marks;  // used while no worker is linked (tests of the board alone)

}  // namespace

constinit BoardState g_board = board_start_values();
constinit BoardWorkerLink g_board_workers = {nullptr, nullptr};

NodeViewHooks& board_marks() {
  return g_board_workers.marks ? *g_board_workers.marks : g_own_marks;
}

namespace {

bool valid_view(int v) { return g_board.open && v >= 0 && v < g_board.count; }

NodeViewMark& mark(int v) { return board_marks().views[v]; }

// The closed board names the frame it opens next, so the load step opens
// that one (an empty frame finishes loading without building any view).
// The loader runs on its own thread: progress goes to zero before it
// starts, or the frame loop could take the closed board for a finished
// load and reopen the old frame.
void load_frame(int frame) {
  g_board.frame = frame;
  if (!g_board_workers.load_frame) return;
  set_load_progress(0.0f);
  g_board_workers.load_frame(frame);
}

// The second ticker saves moved views at the board's scale and origin.
void publish_zoom() { board_marks().zoom = g_board.scale; }

void publish_origin() {
  board_marks().origin_x = static_cast<float>(g_board.origin_x);
  board_marks().origin_y = static_cast<float>(g_board.origin_y);
}

// The second ticker walks board_marks().draw_order (bottom first).
void publish_order() {
  int n = g_board.count;
  for (int i = 0; i < n; i++) board_marks().draw_order[i] = g_board.order[n - 1 - i];
  board_marks().draw_count = n;
}

void drop_area(BoardView& view) {
  if (!view.area) return;
  if (g_text.focused == view.area) textarea_focus(nullptr, 0, 0);
  textarea_destroy(view.area);
  view.area = nullptr;
}

void clear_views() {
  for (BoardView& view : g_board.views) {
    drop_area(view);
    view = BoardView{};
    view.remembered_rep = -1;
  }
  for (NodeViewMark& m : board_marks().views) m = NodeViewMark{};
  g_board.count = 0;
  board_marks().draw_count = 0;
  g_board.selected = kNoView;
  g_board.hovered = kNoView;
  g_board.preview_view = kNoView;
}

// The frame the board is about to show: origin from its record, scale 1.
void begin_frame(int section, int frame) {
  clear_views();
  g_board.open = true;
  g_board.section = section;
  g_board.frame = frame;
  const uint8_t* f = frame_record_at(section, frame);
  g_board.origin_x = f ? rec_i32(f, kFrameOriginXOffset) : 0;
  g_board.origin_y = f ? rec_i32(f, kFrameOriginYOffset) : 0;
  g_board.saved_origin_x = g_board.origin_x;
  g_board.saved_origin_y = g_board.origin_y;
  g_board.scale = kScaleNear;
  g_board.zoom = ZoomAnimation{};
  g_board.link.active = false;
  publish_origin();
  publish_zoom();
}

// Screen position of a node from its record at the current scale.
void place_from_record(int v) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  float x = g_board.origin_x + rec_i32(rec, kNodeXOffset) / g_board.scale;
  float y = g_board.origin_y + rec_i32(rec, kNodeYOffset) / g_board.scale;
  view_move_to(v, x, y);
}

void place_all_from_records() {
  for (int v = 0; v < g_board.count; v++) place_from_record(v);
}

// Moved views keep their place through a recompute: their position goes
// into the record first (the moved flag stays for the ticker).
void store_moved_positions() {
  for (int v = 0; v < g_board.count; v++)
    if (mark(v).moved) board_store_position(v);
}

void set_rep(int v, int rep) {
  uint8_t* rec = view_record(v);
  if (!rec) return;
  set_rec_u16(rec, kNodeRepresentationOffset, rep);
  view_refresh_geometry(v);
  g_board.views[v].area_dirty = true;
}

// Zooming out of 1.0 and arranging show every node as its title.
void remember_and_show_titles() {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  for (int v = 0; v < g_board.count; v++) {
    BoardView& view = g_board.views[v];
    if (view.remembered_rep < 0) view.remembered_rep = view_rep(v);
    set_rep(v, kRepTitle);
    save_node(0, view_address(v));
  }
}

void restore_remembered() {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  for (int v = 0; v < g_board.count; v++) {
    BoardView& view = g_board.views[v];
    if (view.remembered_rep < 0) continue;
    set_rep(v, view.remembered_rep);
    view.remembered_rep = -1;
    save_node(0, view_address(v));
  }
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The origin that puts the zoom's board point back under its screen point
// at the scale shown now. Rounded, not truncated: the point then never
// drifts by more than half a pixel.
void keep_anchor(const ZoomAnimation& z) {
  int w = g_app.window_width, h = g_app.window_height;
  double ox = z.anchor_x - z.anchor_bx / g_board.scale;
  double oy = z.anchor_y - z.anchor_by / g_board.scale;
  g_board.origin_x =
      clampi(static_cast<int>(ox < 0 ? ox - 0.5 : ox + 0.5), w - kPanLimitX, kPanLimitX);
  g_board.origin_y =
      clampi(static_cast<int>(oy < 0 ? oy - 0.5 : oy + 0.5), h - kPanLimitY, kPanLimitY);
  publish_origin();
}

}  // namespace

// [SECTION] STATE

void board_reset() {
  for (BoardView& view : g_board.views) drop_area(view);
  board_undo_clear();
  g_board = board_start_values();
}

NodeAddress view_address(int v) { return NodeAddress{0, g_board.section, g_board.frame, v}; }

uint8_t* view_record(int v) { return valid_view(v) ? node_record_at(view_address(v)) : nullptr; }

int view_rep(int v) {
  const uint8_t* rec = view_record(v);
  return rec ? rec_u16(rec, kNodeRepresentationOffset) & kRepMask : kRepCard;
}

int view_status(int v) {
  const uint8_t* rec = view_record(v);
  return rec ? rec[kNodeStatusOffset] & 3 : 0;
}

bool view_shown(int v) { return valid_view(v) && g_board.status_shown[view_status(v)]; }

int view_x(int v) { return static_cast<int>(mark(v).x); }
int view_y(int v) { return static_cast<int>(mark(v).y); }

// [SECTION] OPEN/CLOSE

void board_open_frame(int section, int frame) {
  begin_frame(section, frame);
  const uint8_t* f = frame_record_at(section, frame);
  int n = f ? frame_node_count(f) : 0;
  for (int k = 0; k < n; k++) board_build_view(section, frame, k);
  board_finish_build();
}

void board_build_view(int section, int frame, int slot) {
  if (slot < 0 || slot >= kFrameNodeCapacity) return;
  if (!g_board.open || g_board.section != section || g_board.frame != frame)
    begin_frame(section, frame);
  if (!node_record_at(NodeAddress{0, section, frame, slot}) || mark(slot).built) return;
  if (slot >= g_board.count) g_board.count = slot + 1;
  BoardView& view = g_board.views[slot];
  view.built = true;
  view.remembered_rep = -1;
  view.area_dirty = true;
  mark(slot).built = true;
  mark(slot).moved = false;
  place_from_record(slot);
  // Bottom first until the build finishes and sorts by sequence number.
  board_marks().draw_order[board_marks().draw_count++] = slot;
}

void board_finish_build() {
  if (!g_board.open) return;
  uint8_t* f = frame_record_at(g_board.section, g_board.frame);
  int n = 0;
  for (int v = 0; v < g_board.count; v++)
    if (g_board.views[v].built) g_board.order[n++] = v;
  g_board.count = n;
  // Front first: the highest sequence number is the front view.
  std::stable_sort(g_board.order, g_board.order + n, [f](int a, int b) {
    return stamp_sequence(frame_node_entry(f, a)) > stamp_sequence(frame_node_entry(f, b));
  });
  board_renumber();
  g_board.selected = kNoView;
  if (n > 0) {
    board_select(g_board.order[0]);
    board_give_focus(g_board.order[0]);
    board_focus_body(g_board.order[0]);
  }
  g_board.scale_shown = false;  // until the user selects a view
  if (g_board.jump_pending) {
    g_board.jump_pending = false;
    for (int v = 0; v < n; v++) {
      const uint8_t* rec = view_record(v);
      if (rec && stamp_time(rec + kNodeCreatedOffset) == stamp_time(g_board.jump_stamp) &&
          stamp_random(rec + kNodeCreatedOffset) == stamp_random(g_board.jump_stamp)) {
        board_jump_to_view(v);
        break;
      }
    }
  }
}

void board_close_frame() {
  if (!g_board.open) return;
  // Mid-zoom the views stand at a passing scale: keep what was moved, then
  // end the zoom as its last frame does, so the positions below are read at
  // the end scale and a zoom back to 1 restores the representations.
  if (g_board.zoom.running) {
    store_moved_positions();
    g_board.zoom.frames_left = 0;
    g_board.zoom.anchored = false;  // the origin the user saw is the one kept
    board_zoom_frame();
  }
  if (g_board.scale != kScaleNear) restore_remembered();
  board_save_bodies(true);
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    uint8_t* f = frame_record_at(g_board.section, g_board.frame);
    if (f) {
      set_rec_i32(f, kFrameOriginXOffset, g_board.origin_x);
      set_rec_i32(f, kFrameOriginYOffset, g_board.origin_y);
      // The order (sequence numbers) changes with every selection, so the
      // record goes out whole.
      save_frame_record(g_board.section, g_board.frame);
      g_board.saved_origin_x = g_board.origin_x;
      g_board.saved_origin_y = g_board.origin_y;
    }
    for (int v = 0; v < g_board.count; v++) {
      uint8_t* rec = view_record(v);
      if (!rec) continue;
      int x = static_cast<int>((mark(v).x - g_board.origin_x) * g_board.scale);
      int y = static_cast<int>((mark(v).y - g_board.origin_y) * g_board.scale);
      if (mark(v).moved || x != rec_i32(rec, kNodeXOffset) || y != rec_i32(rec, kNodeYOffset)) {
        set_rec_i32(rec, kNodeXOffset, x);
        set_rec_i32(rec, kNodeYOffset, y);
        save_node(0, view_address(v));
      }
      mark(v).moved = false;
    }
  }
  clear_views();
  g_board.open = false;
  g_board.scale = kScaleNear;
  publish_zoom();
}

void board_switch_frame(int frame) {
  board_close_frame();
  load_frame(frame);
}

void board_jump(NodeAddress a, const uint8_t* stamp) {
  if (a.selector != 0 || !stamp) return;
  if (g_board.open && a.section == g_board.section && a.frame == g_board.frame) {
    for (int v = 0; v < g_board.count; v++) {
      const uint8_t* rec = view_record(v);
      if (rec && stamp_time(rec + kNodeCreatedOffset) == stamp_time(stamp) &&
          stamp_random(rec + kNodeCreatedOffset) == stamp_random(stamp)) {
        board_jump_to_view(v);
        return;
      }
    }
    return;
  }
  if (!frame_record_at(a.section, a.frame)) return;
  memcpy(g_board.jump_stamp, stamp, kStampSize);
  g_board.jump_pending = true;
  board_close_frame();
  if (a.section != g_store.current_section) {
    // The loader saves the current frame of the current section: that is
    // the one just closed, so switch sections only after it is written.
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    int s = g_store.current_section;
    if (s >= 0 && s < kRootEntryCapacity) save_frame_record(s, g_store.selected_frame[s]);
    g_store.current_section = a.section;
  }
  load_frame(a.frame);
}

// [SECTION] GEOMETRY

void view_refresh_geometry(int v) {
  BoardView& view = g_board.views[v];
  switch (view_rep(v)) {
    case kRepTitle:
      view.width = kTitleBarWidth;
      view.height = kTitleBarHeight;
      break;
    case kRepPhoto:
    case kRepMap:
      if (look_picture_size(v, &view.width, &view.height)) break;
      [[fallthrough]];  // no picture to show: the card's size
    default:
      view.width = kCardWidth;
      view.height = kCardHeight;
      break;
  }
  view.left = view_x(v);
  view.top = view_y(v);
  view.right = view.left + view.width;
  view.bottom = view.top + view.height;
}

void view_move_to(int v, float x, float y) {
  mark(v).x = x;
  mark(v).y = y;
  view_refresh_geometry(v);
}

// [SECTION] ORDER

int board_pick(int x, int y) {
  for (int i = 0; i < g_board.count; i++) {
    int v = g_board.order[i];
    if (!view_shown(v)) continue;
    const BoardView& view = g_board.views[v];
    if (x > view.left && x < view.right && y > view.top && y < view.bottom) return v;
  }
  return kNoView;
}

bool board_select(int v) {
  uint8_t* rec = view_record(v);
  if (!rec) return false;
  if (view_rep(v) == kRepMap && rec[kNodeBottomLockOffset] == kBottomLocked) return false;
  int prev = g_board.selected;
  if (prev != v && valid_view(prev) && mark(prev).moved) {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    board_store_position(prev);
    save_node(0, view_address(prev));
    mark(prev).moved = false;
  }
  int at = 0;
  while (at < g_board.count && g_board.order[at] != v) at++;
  if (at == g_board.count) return false;
  memmove(g_board.order + 1, g_board.order, static_cast<size_t>(at) * sizeof(int));
  g_board.order[0] = v;
  g_board.selected = v;
  g_board.scale_shown = true;
  board_renumber();
  return true;
}

void board_send_to_back(int v) {
  int at = 0;
  while (at < g_board.count && g_board.order[at] != v) at++;
  if (at >= g_board.count) return;
  memmove(g_board.order + at, g_board.order + at + 1,
          static_cast<size_t>(g_board.count - 1 - at) * sizeof(int));
  g_board.order[g_board.count - 1] = v;
  if (g_board.selected == v) g_board.selected = g_board.order[0];
  board_renumber();
}

void board_renumber() {
  uint8_t* f = frame_record_at(g_board.section, g_board.frame);
  if (f) {
    for (int i = 0; i < g_board.count; i++)
      set_stamp_sequence(frame_node_entry(f, g_board.order[i]), g_board.count - i);
  }
  publish_order();
}

// [SECTION] MOVES

void board_move_view(int v, int dx, int dy) {
  if (!valid_view(v)) return;
  view_move_to(v, mark(v).x + dx, mark(v).y + dy);
  mark(v).moved = true;
}

void board_pan_by(int dx, int dy, int* applied_x, int* applied_y) {
  int w = g_app.window_width, h = g_app.window_height;
  int nx = clampi(g_board.origin_x + dx, w - kPanLimitX, kPanLimitX);
  int ny = clampi(g_board.origin_y + dy, h - kPanLimitY, kPanLimitY);
  int ax = nx - g_board.origin_x, ay = ny - g_board.origin_y;
  g_board.origin_x = nx;
  g_board.origin_y = ny;
  publish_origin();
  for (int v = 0; v < g_board.count; v++) {
    const uint8_t* rec = view_record(v);
    if (!rec) continue;
    if (rec[kNodePinnedOffset]) {
      // It keeps its screen place, so its board position changed: keep
      // that too, or it would come back elsewhere after reopening.
      if (ax || ay) mark(v).moved = true;
      continue;
    }
    view_move_to(v, mark(v).x + ax, mark(v).y + ay);
  }
  if (applied_x) *applied_x = ax;
  if (applied_y) *applied_y = ay;
}

bool board_zoom_start(int direction) {
  return board_zoom_start_at(direction, g_app.window_width / 2, g_app.window_height / 2);
}

bool board_zoom_start_at(int direction, int x, int y) {
  if (!g_board.open || g_board.zoom.running || direction == 0) return false;
  float s = g_board.scale;
  ZoomAnimation z{};
  if (direction > 0) {
    if (s >= kScaleFar) {
      z.end = kScaleMid;
      z.step = -kZoomStepFar;
    } else if (s >= kScaleMid) {
      z.end = kScaleNear;
      z.step = -kZoomStepNear;
    } else {
      return false;
    }
  } else {
    if (s <= kScaleNear) {
      z.end = kScaleMid;
      z.step = kZoomStepNear;
    } else if (s <= kScaleMid) {
      z.end = kScaleFar;
      z.step = kZoomStepFar;
    } else {
      return false;
    }
  }
  store_moved_positions();
  if (s == kScaleNear) remember_and_show_titles();
  z.running = true;
  z.value = s;
  z.frames_left = kZoomFrames;
  z.anchored = true;
  z.anchor_x = x;
  z.anchor_y = y;
  z.anchor_bx = static_cast<double>(x - g_board.origin_x) * s;
  z.anchor_by = static_cast<double>(y - g_board.origin_y) * s;
  g_board.zoom = z;
  request_rate_mode(kRateAnimation);
  return true;
}

bool board_zoom_frame() {
  ZoomAnimation& z = g_board.zoom;
  if (!z.running) return false;
  if (z.frames_left > 0) {
    g_board.scale = z.value;
    z.value += z.step;
    z.frames_left--;
  } else {
    g_board.scale = z.end;
    z.running = false;
    if (g_board.scale == kScaleNear) restore_remembered();
    if (g_app.rate_mode == kRateAnimation) end_rate_mode();
  }
  if (z.anchored) keep_anchor(z);
  publish_zoom();
  place_all_from_records();
  return true;
}

void board_jump_to_view(int v) {
  if (!valid_view(v)) return;
  int tx = g_app.window_width / 2 - kJumpDx, ty = g_app.window_height / 2 - kJumpDy;
  board_pan_by(tx - view_x(v), ty - view_y(v), nullptr, nullptr);
  // A pinned view does not follow a pan: put it there itself.
  if (view_record(v)[kNodePinnedOffset]) {
    view_move_to(v, static_cast<float>(tx), static_cast<float>(ty));
    mark(v).moved = true;
  }
  board_select(v);
  board_give_focus(v);
  board_focus_body(v);
}

// [SECTION] SAVES

void board_store_position(int v) {
  uint8_t* rec = view_record(v);
  if (!rec) return;
  set_rec_i32(rec, kNodeXOffset,
              static_cast<int32_t>((mark(v).x - g_board.origin_x) * g_board.scale));
  set_rec_i32(rec, kNodeYOffset,
              static_cast<int32_t>((mark(v).y - g_board.origin_y) * g_board.scale));
}

void board_save_view(int v) {
  if (!view_record(v)) return;
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  save_node(0, view_address(v));
}

void board_save_bodies(bool force) {
  double now = clock_ms();
  for (int v = 0; v < g_board.count; v++) {
    BoardView& view = g_board.views[v];
    if (!view.area || !view.area->changed) continue;
    if (!force && now - view.body_saved_ms < kBodySaveIntervalMs) continue;
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    view.area->changed = 0;
    save_node(kSaveModeWithBody, view_address(v));
    view.body_saved_ms = now;
  }
}

TextArea* view_area(int v) {
  if (!valid_view(v)) return nullptr;
  BoardView& view = g_board.views[v];
  if (view.area) return view.area;
  uint8_t* rec = view_record(v);
  TextBinding b{};
  b.variant = kVariantNodeBody;
  b.slot = v;
  b.text = reinterpret_cast<char*>(node_body(rec));
  b.text_capacity = kNodeBodySize;
  b.font_code = rec + kNodeFontSizeOffset;
  b.node_record = rec;
  view.area =
      textarea_create(&b, kCardBodyInset, kCardHeaderHeight, kCardWidth - 2 * kCardBodyInset,
                      kCardHeight - kCardHeaderHeight - kCardBodyInset);
  view.area_dirty = true;
  return view.area;
}

void board_focus_body(int v) {
  if (valid_view(v) && view_rep(v) == kRepCard) {
    TextArea* a = view_area(v);
    if (a) {
      textarea_focus(a, view_x(v), view_y(v));
      g_board.views[v].area_dirty = true;
      return;
    }
  }
  // Take the caret away from a card that lost the focus.
  for (int k = 0; k < g_board.count; k++)
    if (g_board.views[k].area && g_text.focused == g_board.views[k].area)
      textarea_focus(nullptr, 0, 0);
}
