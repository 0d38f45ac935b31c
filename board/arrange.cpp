// The three arrange commands: compact, with spacing, by status. Every view
// becomes a title bar, saved as when zooming out.
#include <mutex>

#include "board/board.h"
#include "core/state.h"

namespace {

// Switches a view to its title bar. While zoomed out, the remembered representation is changed
// too, so the view stays a title bar after zooming back in.
void show_as_title(int v) {
  BoardView& view = g_board.views[v];
  uint8_t* rec = view_record(v);
  // While zoomed out the real representation is the remembered one.
  if (view.remembered_rep >= 0) view.remembered_rep = kRepTitle;
  set_rec_u16(rec, kNodeRepresentationOffset, kRepTitle);
  // This recomputes width and right edge from the title representation; arrange_rows reads `right`
  // right after placing the view.
  view_refresh_geometry(v);
  view.area_dirty = true;
}

void place(int v, int x, int y) {
  view_move_to(v, static_cast<float>(x), static_cast<float>(y));
  // The moved mark is raised only while the position is stored and the record saved, then cleared.
  board_marks().views[v].moved = true;
  board_store_position(v);
  board_save_view(v);
  board_marks().views[v].moved = false;
}

void arrange_rows(int gap) {
  int n = g_board.count;
  // Up to 40 views use 4 columns and 41 or more use 8; for example, 10 views make rows starting at
  // i = 0, 4 and 8.
  int columns = n < kArrangeManyFrom ? kArrangeColumnsFew : kArrangeColumnsMany;
  int x0 = kArrangeRefX + kArrangeStartDx, y = kArrangeRefY + kArrangeStartDy;
  int x = x0;
  for (int i = 0; i < n; i++) {
    int v = g_board.order[i];
    if (i > 0 && i % columns == 0) {
      x = x0;
      y += kArrangeRowPitch + gap;
    }
    place(v, x, y);
    // The next bar starts after this bar's right edge, so the spaced mode widens both column and
    // row gaps by 20.
    x = g_board.views[v].right + kArrangeGapX + gap;
  }
}

struct Group {
  int views[kFrameNodeCapacity];
  int n;
  // n = 6 gives k = 4, so 4*232 + 3*4 = 940.
  int width() const {
    int k = n < kStatusGroupColumns ? n : kStatusGroupColumns;
    return k == 0 ? 0 : k * kTitleBarWidth + (k - 1) * kArrangeGapX;
  }
  // Each full row of four counts 32 and a partial row counts 40; n = 6 gives 32 + 40 = 72.
  int height() const {
    return (n / kStatusGroupColumns) * kArrangeRowPitch +
           (n % kStatusGroupColumns ? kStatusPartialRow : 0);
  }
};

void lay_group(const Group& g, int x0, int y0) {
  for (int i = 0; i < g.n; i++) {
    int col = i % kStatusGroupColumns, row = i / kStatusGroupColumns;
    place(g.views[i], x0 + col * (kTitleBarWidth + kArrangeGapX), y0 + row * kArrangeRowPitch);
  }
}

// Grey goes top-left, green right of grey, red below grey, and yellow right of the wider of grey
// and red, below green.
void arrange_by_status() {
  Group groups[kStatusCount] = {};
  for (int i = 0; i < g_board.count; i++) {
    int v = g_board.order[i];
    Group& g = groups[view_status(v)];
    g.views[g.n++] = v;
  }
  const int rx = kArrangeRefX, ry = kArrangeRefY;
  int w0 = groups[0].width(), w2 = groups[2].width();
  lay_group(groups[0], rx + kArrangeStartDx, ry + kArrangeStartDy);
  lay_group(groups[1], rx + kStatusGroupDx + w0, ry + kArrangeStartDy);
  lay_group(groups[2], rx + kArrangeStartDx, ry + kStatusGroupDy + groups[0].height());
  lay_group(groups[3], rx + kStatusGroupDx + (w0 > w2 ? w0 : w2),
            ry + kStatusGroupDy + groups[1].height());
}

}  // namespace

int board_arrange_views(ArrangeMode mode) {
  // Nothing is arranged without an open frame, with no views, or before loading reaches 100 %.
  if (!g_board.open || g_board.count < 1 || g_app.load_progress < 100.0f) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    for (int v = 0; v < g_board.count; v++) show_as_title(v);
    if (mode == kArrangeByStatus)
      arrange_by_status();
    else
      arrange_rows(mode == kArrangeSpaced ? kArrangeSpacedGap : 0);
  }
  board_select(g_board.order[0]);
  return g_board.count;
}
