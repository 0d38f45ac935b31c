// The link gesture: start, labels while it runs, and the toggle in both
// directions when it ends over another node.
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/state.h"

namespace {

bool is_source(int v) {
  const uint8_t* rec = view_record(v);
  if (!rec) return false;
  const LinkGesture& g = g_board.link;
  return stamp_time(rec + kNodeCreatedOffset) == stamp_time(g.stamp) &&
         stamp_random(rec + kNodeCreatedOffset) == stamp_random(g.stamp);
}

}  // namespace

void link_start(NodeAddress source, const uint8_t* stamp, int x, int y) {
  if (!node_record_at(source) || !stamp) return;
  LinkGesture& g = g_board.link;
  g.active = true;
  memcpy(g.stamp, stamp, kStampSize);
  g.source = source;
  g.x = x;
  g.y = y;
  g.type_byte = 0;
}

int link_label_kind(int v) {
  if (!g_board.link.active || v == kNoView) return 0;
  if (is_source(v)) return 1;
  return node_find_link(view_record(v), g_board.link.source) >= 0 ? 2 : 0;
}

namespace {

// Both directions: an existing link goes, a missing one comes (refused at
// the link limit). Pin links carry the pin mark and the pin's spot.
int toggle_both(NodeAddress a, NodeAddress b, uint8_t type_byte, bool pin_end, uint16_t pin_x,
                uint16_t pin_y) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  if (!node_record_at(a) || !node_record_at(b)) return 0;
  const NodeAddress pairs[2][2] = {{a, b}, {b, a}};
  for (const auto& p : pairs) {
    int i = node_find_link(node_record_at(p[0]), p[1]);
    if (i >= 0)
      remove_link(p[0], i);
    else
      append_link(p[0], p[1], pin_end, type_byte, pin_x, pin_y);
  }
  return 1;
}

bool in_open_frame(NodeAddress a) {
  return g_board.open && a.selector == 0 && a.section == g_board.section &&
         a.frame == g_board.frame;
}

}  // namespace

int link_toggle(NodeAddress a, NodeAddress b, uint8_t type_byte) {
  return toggle_both(a, b, type_byte, false, kLinkNoPin, kLinkNoPin);
}

int link_finish(int v) { return link_finish_at(v, g_board.mouse_x, g_board.mouse_y); }

int link_finish_at(int v, int x, int y) {
  LinkGesture& g = g_board.link;
  if (!g.active) return 0;
  g.active = false;
  if (v == kNoView || !view_record(v) || is_source(v)) return 0;
  // The source may have moved slots since the gesture began (a deletion).
  const uint8_t* src = node_record_at(g.source);
  if (!src || stamp_time(src + kNodeCreatedOffset) != stamp_time(g.stamp)) return 0;
  bool source_map = (rec_u16(src, kNodeRepresentationOffset) & kRepMask) == kRepMap;
  bool target_map = view_rep(v) == kRepMap;
  if (source_map == target_map) return link_toggle(g.source, view_address(v), g.type_byte);
  // A card and a map: both must lie on this board, and the links remember
  // the map's pin under the drop point (none when the drop is on the card).
  if (!in_open_frame(g.source)) return 0;
  int map = target_map ? v : g.source.slot;
  int pin = pin_at(map, x, y);
  uint16_t px = kLinkNoPin, py = kLinkNoPin;
  if (pin >= 0) {
    const uint8_t* p = view_record(map) + kNodePinsOffset + pin * kNodePinSize;
    px = static_cast<uint16_t>(rec_u16(p, kPinXOffset));
    py = static_cast<uint16_t>(rec_u16(p, kPinYOffset));
  }
  return toggle_both(g.source, view_address(v), g.type_byte, true, px, py);
}

void board_start_link(int v) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  link_start(view_address(v), rec + kNodeCreatedOffset, view_x(v) + g_board.views[v].width / 2,
             view_y(v) + kLinkSourceDy);
}

int board_link_row_at(int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec || view_rep(v) != kRepCard || rec[kNodeDisplayModeOffset] != kDisplayLinks) return -1;
  // The list fills the body panel, below the card's title line.
  int left = view_x(v) + kCardBodyInset, top = view_y(v) + kCardHeaderHeight;
  int right = view_x(v) + kCardWidth - kCardBodyInset;
  int bottom = view_y(v) + kCardHeight - kCardBodyInset;
  if (!(x > left && x < right && y > top && y < bottom)) return -1;
  int dy = y - (top + kLinkListTop);
  if (dy < 0) return -1;
  int row = dy / kLinkRowHeight + g_board.views[v].link_first_row;
  return row < node_link_count(rec) ? row : -1;
}

void board_jump_to_link(int v, int i) {
  const uint8_t* rec = view_record(v);
  if (!rec || i < 0 || i >= node_link_count(rec)) return;
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  NodeAddress target{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
  board_jump(target, rec + kNodeLinksAOffset + i * kNodeLinkEntrySize);
}
