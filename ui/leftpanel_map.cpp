// [SECTION] OVERVIEW MAP
// A small picture of the whole board (3840 x 2400 board pixels in 268 x 160)
// with the visible part marked and a dot per node in its status colour; a
// press or drag on it moves the board there.
#include "board/board.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/leftpanel.h"
#include "ui/ui.h"

namespace {

constexpr int kDotSize = 2;

int view_rect_width() {
  return static_cast<int>((g_app.window_width - kMapViewInsetX) / kMapScaleX);
}
int view_rect_height() {
  return static_cast<int>((g_app.window_height - kMapViewInsetY) / kMapScaleY);
}

}  // namespace

bool map_hit(int x, int y) {
  const LeftPanel& p = g_left;
  return inside_strict(x, y, p.map_x, p.map_y, p.map_x + kMapWidth, p.map_y + kMapHitHeight);
}

void map_pan_to(int x, int y) {
  const LeftPanel& p = g_left;
  int mx = x - p.map_x, my = y - p.map_y;
  int dx = static_cast<int>(kMapSpanX - mx * kMapScaleX - g_board.origin_x);
  int dy = static_cast<int>(kMapSpanY - (my - kMapPressDy) * kMapScaleY - g_board.origin_y);
  board_pan(dx, dy, false);
  board_pan(0, 0, true);
}

void map_draw() {
  const LeftPanel& p = g_left;
  IMAGE* map = p.map_picture;
  if (!map) return;
  fillcolor(kMapBack, map);
  fillbox(0, 0, kMapWidth, kMapHeight, map);
  int vx = static_cast<int>((kMapSpanX - g_board.origin_x) / kMapScaleX);
  int vy = static_cast<int>((kMapSpanY - g_board.origin_y - kBoardTop) / kMapScaleY);
  int vw = view_rect_width(), vh = view_rect_height();
  fillcolor(kMapView, map);
  fillbox(vx, vy, vx + vw, vy + vh, map);
  if (g_app.load_progress >= kProgressFullScale && g_board.open) {
    // Back of the draw order first, so the front view's dot lies on top.
    for (int i = g_board.count - 1; i >= 0; --i) {
      int v = g_board.order[i];
      if (v < 0 || !view_record(v) || !view_shown(v)) continue;
      int status = view_status(v);
      if (status < 0 || status >= kStatusCount) continue;
      int dx = static_cast<int>((view_x(v) - g_board.origin_x + kMapDotDx) / kMapScaleX);
      int dy = static_cast<int>((view_y(v) - g_board.origin_y + kMapDotDy) / kMapScaleY);
      fillcolor(kMapDotColours[status], map);
      fillbox(dx, dy, dx + kDotSize, dy + kDotSize, map);
    }
  }
  pencolor(kMapOutline, map);
  framebox(vx, vy, vx + vw, vy + vh, map);
  putimage(p.map_x, p.map_y, map);
}
