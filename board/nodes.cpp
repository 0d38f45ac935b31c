// Nodes: attribute labels, creation, deletion, the attribute commands of
// the node menu, and single-link edits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/state.h"
#include "text/text.h"

namespace {

int real_today() { return today_date(); }

// Where each attribute lives in the node record: a byte or a u16 word.
struct FieldPlace {
  int offset;
  bool byte;
};
constexpr FieldPlace kFieldPlaces[] = {
    {kNodeStatusOffset, true},      {kNodeTypeOffset, false},      {kNodeImportanceOffset, false},
    {kNodeDifficultyOffset, false}, {kNodeCognitionOffset, false}, {kNodePinnedOffset, true},
};
static_assert(sizeof kFieldPlaces / sizeof kFieldPlaces[0] == kFieldPinned + 1);

bool link_aims_at(const uint8_t* rec, int i, NodeAddress target, int64_t target_time) {
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  NodeAddress a{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
  if (a.selector != target.selector || a.section != target.section || a.frame != target.frame ||
      a.slot != target.slot)
    return false;
  return stamp_time(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize) == target_time;
}

// Calls fn(address, record) for every loaded node of the workspace.
template <typename Fn>
void for_each_loaded_node(Fn fn) {
  for (int s = 0; s < kRootEntryCapacity; s++)
    for (int f = 0; f < kSectionEntryCapacity; f++) {
      if (!g_store.sections[s].frames[f]) continue;
      for (int k = 0; k < kFrameNodeCapacity; k++) {
        uint8_t* rec = g_store.nodes[s][f][k];
        if (rec) fn(NodeAddress{0, s, f, k}, rec);
      }
    }
}

// Removes every link aimed at the node, saving the nodes that held one.
void unlink_everywhere(NodeAddress gone, int64_t gone_time) {
  for_each_loaded_node([&](NodeAddress a, uint8_t* rec) {
    bool changed = false;
    for (int i = 0; i < node_link_count(rec);) {
      if (link_aims_at(rec, i, gone, gone_time)) {
        remove_link_entry(rec, i);
        changed = true;
      } else {
        i++;
      }
    }
    if (changed) save_node(0, a);
  });
}

// Slots above the deleted one move down by one; links aimed at them follow,
// or the load-time link check would drop them as dangling.
void shift_link_targets(int section, int frame, int removed_slot) {
  for_each_loaded_node([&](NodeAddress a, uint8_t* rec) {
    bool changed = false;
    for (int i = 0; i < node_link_count(rec); i++) {
      uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
      if (rec_i32(b, 0) == 0 && rec_i32(b, 4) == section && rec_i32(b, 8) == frame &&
          rec_i32(b, 12) > removed_slot) {
        set_rec_i32(b, 12, rec_i32(b, 12) - 1);
        changed = true;
      }
    }
    if (changed) save_node(0, a);
  });
}

bool spot_taken(int x, int y) {
  for (int v = 0; v < g_board.count; v++) {
    if (!view_shown(v)) continue;
    if (abs(view_x(v) - x) <= kNewNoteSpotSlack && abs(view_y(v) - y) <= kNewNoteSpotSlack)
      return true;
  }
  return false;
}

}  // namespace

void board_free_spot(int w, int h, int* x, int* y) {
  int right = std::max(0, g_app.window_width - w);
  int bottom = std::max(kBoardVisibleTop, g_app.window_height - h);
  *x = std::clamp(*x, 0, right);
  *y = std::clamp(*y, kBoardVisibleTop, bottom);
  // Right and down, or left and up where the board ends first; every node
  // can push the spot once, so one more try than the frame holds ends the
  // walk even on a window too small for any free spot.
  int dx = *x + kNewNoteStep > right ? -kNewNoteStep : kNewNoteStep;
  int dy = *y + kNewNoteStep > bottom ? -kNewNoteStep : kNewNoteStep;
  for (int tries = 0; tries <= kFrameNodeCapacity && spot_taken(*x, *y); tries++) {
    *x += dx;
    *y += dy;
    if (*x > right || *x < 0) *x = dx > 0 ? 0 : right;
    if (*y > bottom || *y < kBoardVisibleTop) *y = dy > 0 ? kBoardVisibleTop : bottom;
  }
}

int (*g_board_today)() = real_today;

const char* const kTypeLabels[] = {"无", "物", "人", "事件", "任务"};
const char* const kImportanceLabels[kImportanceCount] = {"普通", "注意", "关注", "重要", "要命"};
const char* const kDifficultyLabels[kDifficultyCount] = {"简单", "困难", "无法完成"};
const char* const kCognitionLabels[kCognitionCount] = {"未知", "了解", "存疑"};
const char* const kStatusLabels[kStatusCount] = {"灰色", "绿色", "红色", "黄色"};

int type_label_index(int type) {
  switch (type) {
    case kTypeNone:
      return 0;
    case kTypeThing:
      return 1;
    case kTypePerson:
      return 2;
    case kTypeEvent:
      return 3;
    case kTypeTask:
      return 4;
    default:
      return -1;
  }
}

const char* importance_label(int v) {
  return v >= 0 && v < kImportanceCount ? kImportanceLabels[v] : "";
}
const char* difficulty_label(int v) {
  return v >= 0 && v < kDifficultyCount ? kDifficultyLabels[v] : "";
}
const char* cognition_label(int v) {
  return v >= 0 && v < kCognitionCount ? kCognitionLabels[v] : "";
}
const char* status_label(int v) { return v >= 0 && v < kStatusCount ? kStatusLabels[v] : ""; }

// [SECTION] Creating and deleting

bool board_at_full_scale() { return g_board.scale == kScaleNear && !g_board.zoom.running; }

void board_show_new_node(NodeAddress a) {
  board_build_view(a.section, a.frame, a.slot);
  if (!board_at_full_scale()) {
    // Zoomed out every node shows its title; so does a new one.
    uint8_t* rec = node_record_at(a);
    g_board.views[a.slot].remembered_rep = view_rep(a.slot);
    set_rec_u16(rec, kNodeRepresentationOffset, kRepTitle);
    view_refresh_geometry(a.slot);
    save_node(0, a);
  }
  g_board.order[g_board.count - 1] = a.slot;
}

int node_create(const char* title, int screen_x, int screen_y) {
  if (!g_board.open) return -1;
  uint8_t* f = frame_record_at(g_board.section, g_board.frame);
  if (!f) return -1;
  int c = frame_node_count(f);
  int limit = g_app.limits.nodes_per_frame;
  if (c >= limit || c >= kFrameNodeCapacity) return -1;

  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  NodeAddress a = create_node_record(title ? title : "", stamp, g_board.section, g_board.frame);
  if (a.selector == -3) return -1;
  if (a.selector != 0) return -2;
  uint8_t* rec = node_record_at(a);
  rec[kNodeFontSizeOffset] = kNewBodyFontCode;
  int kind = node_kind(rec);
  set_rec_u16(rec, kNodeTypeOffset, kind == kKindStickyNote ? kTypeNone : kind);
  set_rec_u16(rec, kNodeField12Offset, 0);
  if (c == 0) {
    screen_x = g_app.window_width / 2 - kFirstNodeDx;
    screen_y = g_app.window_height / 2 - kFirstNodeDy;
  }
  if (board_at_full_scale())
    board_free_spot(kCardWidth, kCardHeight, &screen_x, &screen_y);
  else
    board_free_spot(kTitleBarWidth, kTitleBarHeight, &screen_x, &screen_y);
  set_rec_i32(rec, kNodeXOffset,
              static_cast<int32_t>((screen_x - g_board.origin_x) * g_board.scale));
  set_rec_i32(rec, kNodeYOffset,
              static_cast<int32_t>((screen_y - g_board.origin_y) * g_board.scale));
  save_node(0, a);

  // At the end of the drawing order, then selected (to the front).
  board_show_new_node(a);
  board_select(a.slot);
  board_give_focus(a.slot);
  board_focus_body(a.slot);
  return a.slot;
}

int node_delete(int v) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  if (view_rep(v) == kRepMap) {
    board_send_to_back(v);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  int section = g_board.section, frame = g_board.frame;
  // Positions and bodies first: the views are rebuilt from the records.
  board_save_bodies(true);
  for (int k = 0; k < g_board.count; k++) {
    if (!board_marks().views[k].moved) continue;
    board_store_position(k);
    save_node(0, view_address(k));
    board_marks().views[k].moved = false;
  }
  // Ctrl+Z brings it back: keep it, with the links aimed at it, first.
  undo_remember_deleted(v);
  uint8_t stamp[kStampSize];
  memcpy(stamp, rec + kNodeCreatedOffset, kStampSize);
  NodeAddress gone = view_address(v);
  unlink_everywhere(gone, stamp_time(stamp));

  // Drop the view's text area before its buffer goes.
  BoardView& dying = g_board.views[v];
  if (dying.area) {
    if (g_text.focused == dying.area) textarea_focus(nullptr, 0, 0);
    textarea_destroy(dying.area);
    dying.area = nullptr;
  }
  // The draw order without the node, in slots as they will be numbered.
  int order[kFrameNodeCapacity];
  int n = 0;
  for (int i = 0; i < g_board.count; i++) {
    int k = g_board.order[i];
    if (k != v) order[n++] = k > v ? k - 1 : k;
  }
  if (delete_node_record(section, frame, stamp) != 0) return -1;
  shift_link_targets(section, frame, v);

  // Views above the slot move down with their records.
  for (int k = v; k + 1 < g_board.count; k++) {
    g_board.views[k] = g_board.views[k + 1];
    board_marks().views[k] = board_marks().views[k + 1];
  }
  int last = g_board.count - 1;
  g_board.views[last] = BoardView{};
  g_board.views[last].remembered_rep = -1;
  board_marks().views[last] = NodeViewMark{};
  g_board.count = last;
  memcpy(g_board.order, order, sizeof(int) * static_cast<size_t>(n));
  for (int k = 0; k < g_board.count; k++) {
    view_refresh_geometry(k);
    g_board.views[k].area_dirty = true;
    // The area's slot follows its node.
    if (g_board.views[k].area) g_board.views[k].area->slot = k;
  }
  g_board.selected = kNoView;
  g_board.hovered = kNoView;
  board_renumber();
  // The keyboard stays with the board, not in a card's text, so that the
  // next Ctrl+Z brings the node back instead of undoing typing.
  if (g_board.count > 0) board_select(g_board.order[0]);
  board_give_focus(kNoView);
  board_focus_body(kNoView);
  // The frame record on disk already has the shorter list; keep the order.
  save_frame_record(section, frame);
  return 0;
}

// [SECTION] Attribute commands

int node_set_field(int v, NodeField field, int value) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  const FieldPlace& at = kFieldPlaces[field];
  if (at.byte)
    rec[at.offset] = static_cast<uint8_t>(value);
  else
    set_rec_u16(rec, at.offset, value);
  if (field == kFieldStatus) set_rec_i32(rec, kNodeStatusDateOffset, g_board_today());
  board_save_view(v);
  return 0;
}

int node_show_content(int v, bool shown) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  if (!board_at_full_scale()) return 1;
  int want = shown ? kRepCard : kRepTitle;
  if (view_rep(v) == want) return 1;
  set_rec_u16(rec, kNodeRepresentationOffset, want);
  view_refresh_geometry(v);
  g_board.views[v].area_dirty = true;
  if (want == kRepCard && g_board.selected == v) board_focus_body(v);
  board_save_view(v);
  return 0;
}

int node_step_picture_scale(int v, int direction) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  int rep = view_rep(v);
  if (rep != kRepPhoto && rep != kRepMap) return 1;
  int s = rec[kNodePictureScaleOffset];
  if (direction > 0 && s >= kPictureScaleMax) return 1;
  if (direction < 0 && s <= kPictureScaleMin) return 1;
  s += direction > 0 ? kPictureScaleStep : -kPictureScaleStep;
  rec[kNodePictureScaleOffset] = static_cast<uint8_t>(s);
  view_refresh_geometry(v);  // the picture's size on the board follows
  board_save_view(v);
  return 0;
}

int node_send_to_bottom(int v, bool lock) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  board_send_to_back(v);
  if (!lock) return 0;  // only the order changed
  rec[kNodeBottomLockOffset] = kBottomLocked;
  board_save_view(v);
  return 0;
}

int node_release_bottom_lock(int v) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  rec[kNodeBottomLockOffset] = 0;
  board_save_view(v);
  return 0;
}

// [SECTION] Links of one node

int node_find_link(const uint8_t* rec, NodeAddress target) {
  const uint8_t* t = node_record_at(target);
  if (!rec || !t) return -1;
  int64_t time = stamp_time(t + kNodeCreatedOffset);
  for (int i = 0; i < node_link_count(rec); i++)
    if (link_aims_at(rec, i, target, time)) return i;
  return -1;
}

int node_remove_link(NodeAddress a, int i) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  return remove_link(a, i) == 0 ? 0 : -1;
}

int node_set_link_strength(int v, int i, int strength) {
  uint8_t* rec = view_record(v);
  if (!rec || i < 0 || i >= node_link_count(rec)) return -1;
  set_rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0,
              strength ? kLinkTight : kLinkLoose);
  board_save_view(v);
  return 0;
}
