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

int link_toggle(NodeAddress a, NodeAddress b, uint8_t type_byte) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  if (!node_record_at(a) || !node_record_at(b)) return 0;
  const NodeAddress pairs[2][2] = {{a, b}, {b, a}};
  for (const auto& p : pairs) {
    int i = node_find_link(node_record_at(p[0]), p[1]);
    if (i >= 0)
      remove_link(p[0], i);
    else  // refused at the link limit
      append_link(p[0], p[1], false, type_byte, kLinkNoPin, kLinkNoPin);
  }
  return 1;
}

int link_finish(int v) {
  LinkGesture& g = g_board.link;
  if (!g.active) return 0;
  g.active = false;
  if (v == kNoView || !view_record(v) || is_source(v)) return 0;
  // The source may have moved slots since the gesture began (a deletion).
  if (!node_record_at(g.source) ||
      stamp_time(node_record_at(g.source) + kNodeCreatedOffset) != stamp_time(g.stamp))
    return 0;
  return link_toggle(g.source, view_address(v), g.type_byte);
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
  int row = dy / kLinkRowHeight;
  return row < node_link_count(rec) ? row : -1;
}

void board_jump_to_link(int v, int i) {
  const uint8_t* rec = view_record(v);
  if (!rec || i < 0 || i >= node_link_count(rec)) return;
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  NodeAddress target{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
  board_jump(target, rec + kNodeLinksAOffset + i * kNodeLinkEntrySize);
}
