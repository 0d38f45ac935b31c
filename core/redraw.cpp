/*
 * Collects redraw reasons in one atomic bit set any thread can raise, and keeps per-id wake
 * deadlines that the main loop polls and clears.
 */
#include "core/redraw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

RedrawState g_redraw;

void redraw_reset() {
  g_redraw.reasons = 0;
  for (double& w : g_redraw.wake_at) w = 0;
  const char* v = getenv(kDrawEveryFrameVariable);
  g_redraw.every_frame = v && v[0] && strcmp(v, "0") != 0;
  const char* t = getenv(kFrameTimesVariable);
  g_redraw.frame_times = t && t[0] && strcmp(t, "0") != 0;
  g_redraw.frames_drawn = 0;
  g_redraw.frames_skipped = 0;
  g_redraw.wake_loop = nullptr;
  g_redraw.blink_shows = false;
}

void request_redraw(unsigned reason) {
  // While no caret can show, the blink bit is recorded but never wakes the loop.
  unsigned waking = g_redraw.blink_shows.load() ? ~0u : ~static_cast<unsigned>(kRedrawBlink);
  // Only the first waking request since the loop last looked needs to wake it.
  unsigned before = g_redraw.reasons.fetch_or(reason);
  // Wakes only when no waking bit was pending before and this request adds one.
  if ((before & waking) != 0 || (reason & waking) == 0) return;
  if (void (*wake)() = g_redraw.wake_loop.load()) wake();
}

unsigned redraw_take_reasons() { return g_redraw.reasons.exchange(0); }

void redraw_wake_at(WakeId id, double deadline_ms) {
  if (id < 0 || id >= kWakeCount) return;
  g_redraw.wake_at[id] = deadline_ms;
}

void redraw_cancel_wake(WakeId id) {
  if (id < 0 || id >= kWakeCount) return;
  g_redraw.wake_at[id] = 0;
}

bool redraw_take_due_wakes(double now_ms) {
  bool due = false;
  for (double& w : g_redraw.wake_at) {
    // 0 means no wake, so a deadline of 0 is never due.
    if (w > 0 && w <= now_ms) {
      w = 0;
      due = true;
    }
  }
  return due;
}

double redraw_next_wake() {
  double next = 0;
  for (double w : g_redraw.wake_at)
    if (w > 0 && (next == 0 || w < next)) next = w;
  return next;
}

double next_period_edge(double now_ms, double period_ms) {
  if (period_ms <= 0) return now_ms;
  // The edge is strictly after now: now 1250, period 500 gives 1500, and now 1500 gives 2000.
  return (std::floor(now_ms / period_ms) + 1.0) * period_ms;
}
