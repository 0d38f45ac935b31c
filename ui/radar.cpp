// [SECTION] NOTE RADAR
#include "ui/radar.h"

#include "board/board.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"

RadarState g_radar;

namespace {

// Opaque alpha over the three components, each truncated from its float.
uint32_t radar_colour(const RadarView& r) {
  return 0xFF000000u | static_cast<uint32_t>(r.red) << 16 | static_cast<uint32_t>(r.green) << 8 |
         static_cast<uint32_t>(r.blue);
}

// Stops once the component reaches kRadarColourCeiling, though the last step may pass it.
void grow_component(float* c, float step, float unit) {
  if (*c < kRadarColourCeiling) *c += step * unit;
}

void start_pulse(RadarView& r) {
  r.radius = kRadarStartRadius;
  r.red = kRadarStartRed;
  r.green = kRadarStartGreen;
  r.blue = kRadarStartBlue;
}

}  // namespace

// front starts at no view, so the first front view always counts as new and gets its pulses.
void radar_reset() {
  g_radar = RadarState{};
  g_radar.owner = kRadarNoOwner;
  g_radar.front = kRadarNoOwner;
  for (RadarView& r : g_radar.views) {
    start_pulse(r);
    r.active = kRadarMarkOff;
  }
}

// Views other than topmost are unmarked and draw nothing. With the option off, the front view is
// marked but the counters stay as they are.
void radar_step(IMAGE* target, int view, int topmost, int centre_x, int centre_y) {
  if (view < 0 || view >= kFrameNodeCapacity) return;
  RadarView& r = g_radar.views[view];
  if (view != topmost) {
    r.active = kRadarMarkOff;
    return;
  }
  r.active = kRadarMarkOn;
  if (!option_on(kOptionNoteRadar)) return;
  if (view != g_radar.front) {
    g_radar.front = view;
    g_radar.pulses_left = kRadarPulsesPerFront;
    g_radar.owner = kRadarNoOwner;
  }
  if (g_radar.pulses_left <= 0) return;
  if (g_radar.owner == kRadarNoOwner) {
    g_radar.owner = view;
    start_pulse(r);
  }
  pencolor(radar_colour(r), target);
  int radius = static_cast<int>(r.radius);
  drawcircle(centre_x, centre_y, radius, target);
  drawcircle(centre_x + 1, centre_y + 1, radius, target);
  if (r.radius > kRadarInnerGap) drawcircle(centre_x, centre_y, radius - kRadarInnerGap, target);
  // At 30 frames per second, u = 60 / 30 = 2, so per frame red gains 2, green 1.16 and blue 0.6. A
  // rate of 0 counts as 1.
  float unit = static_cast<float>(kRadarStepRate) /
               static_cast<float>(g_app.foreground_rate > 0 ? g_app.foreground_rate : 1);
  grow_component(&r.red, kRadarRedStep, unit);
  grow_component(&r.green, kRadarGreenStep, unit);
  grow_component(&r.blue, kRadarBlueStep, unit);
  // In a window 800 wide, a pulse ends at radius 700. It then clears owner and uses up one pulse,
  // and the next frame restarts it from kRadarStartRadius.
  if (r.radius < g_app.window_width / 2 + kRadarRestartBeyond)
    r.radius += g_app.high_rate_option ? kRadarGrowthHighRate : kRadarGrowth;
  else {
    g_radar.owner = kRadarNoOwner;
    g_radar.pulses_left--;
  }
}

void radar_draw_board(IMAGE* target) {
  if (!g_board.open) return;
  int topmost = board_topmost_view();
  for (int v = 0; v < g_board.count && v < kFrameNodeCapacity; ++v) {
    if (!g_board.views[v].built) continue;
    int cx = view_x(v) + g_board.views[v].width / 2, cy = view_y(v) + g_board.views[v].height / 2;
    radar_step(target, v, topmost, cx, cy);
  }
  // A pulse runs on by itself: it keeps the frame rate up and asks for the
  // next frame. A node new at the front gets its pulses on this frame.
  bool new_front = topmost >= 0 && topmost != g_radar.front;
  // Frames are requested only while pulses remain or the front view is still uncounted. At zero
  // pulses the board stops asking.
  if (topmost >= 0 && option_on(kOptionNoteRadar) && (new_front || g_radar.pulses_left > 0)) {
    request_rate_mode(kRateModeTimedIndex);
    request_redraw();
  }
}
