// Map pins: finding the pin under a point, and the straight lines of the
// links tied to them. Pins live in the node record; the board only reads
// them.
#include "board/board.h"
#include "gfx/gfx.h"

namespace {

int pin_count(const uint8_t* rec) {
  int n = rec_u16(rec, kNodePinCountOffset);
  return n > kNodePinCapacity ? kNodePinCapacity : n;
}

const uint8_t* pin_entry(const uint8_t* rec, int i) {
  return rec + kNodePinsOffset + i * kNodePinSize;
}

// Where a pin link leaves the map: the pin's spot, or the map's centre when
// the link was dropped where no pin was.
void pin_link_start(int map, const uint8_t* rec, int i, int* x, int* y) {
  const uint8_t* c = rec + kNodeLinksCOffset + i * kNodeLinkEntrySize;
  int px = rec_u16(c, 0), py = rec_u16(c, 2);
  const BoardView& m = g_board.views[map];
  if (px == kLinkNoPin || py == kLinkNoPin) {
    *x = view_x(map) + m.width / 2;
    *y = view_y(map) + m.height / 2;
    return;
  }
  *x = view_x(map) + px;
  *y = view_y(map) + py;
}

}  // namespace

int pin_hit(const uint8_t* rec, int dx, int dy) {
  if (!rec) return -1;
  for (int i = 0; i < pin_count(rec); i++) {
    const uint8_t* p = pin_entry(rec, i);
    int px = rec_u16(p, kPinXOffset), py = rec_u16(p, kPinYOffset);
    if (dx >= px - kPinHalf && dx < px + kPinHalf && dy >= py - kPinHalf && dy < py + kPinHalf)
      return i;
  }
  return -1;
}

int pin_at(int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec || view_rep(v) != kRepMap) return -1;
  return pin_hit(rec, x - view_x(v), y - view_y(v));
}

bool link_is_pin_link(const uint8_t* rec, int i) {
  if (!rec || i < 0 || i >= node_link_count(rec)) return false;
  return rec[kNodeLinksAOffset + i * kNodeLinkEntrySize + kLinkPinMarkOffset] == kLinkPinMark;
}

void draw_pin_links(IMAGE* target, int map) {
  const uint8_t* rec = view_record(map);
  if (!rec || view_rep(map) != kRepMap || !view_shown(map)) return;
  linestyle(kLineSolid, 0, 2, target);
  pencolor(kPinLinkColour, target);
  for (int i = 0; i < node_link_count(rec); i++) {
    if (!link_is_pin_link(rec, i)) continue;
    const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
    if (rec_i32(b, 0) != 0 || rec_i32(b, 4) != g_board.section || rec_i32(b, 8) != g_board.frame)
      continue;
    int t = rec_i32(b, 12);
    const uint8_t* trec = view_record(t);
    // Cards only: a line between two maps would run under both.
    if (!trec || view_rep(t) == kRepMap || !view_shown(t) ||
        stamp_time(trec + kNodeCreatedOffset) !=
            stamp_time(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize))
      continue;
    int sx, sy;
    pin_link_start(map, rec, i, &sx, &sy);
    const BoardView& d = g_board.views[t];
    drawline(sx, sy, (d.left + d.right) / 2, (d.top + d.bottom) / 2, target);
  }
  linestyle(kLineSolid, 0, 1, target);
}
