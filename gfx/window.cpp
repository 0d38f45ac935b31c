// [SECTION] WINDOW AND FRAME PACING, INPUT
// The window's image is an ordinary IMAGE; pacefps presents it. SDL must be
// pumped on the main thread, so every input query pumps it first.
#include <cstring>

#include "gfx/gfx.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/window.h"

namespace {

constexpr int kPaceCatchUpPeriods = 11;  // this far behind, the deadline restarts

}  // namespace

void windowflags(int flags, int x, int y) {
  g_gfx.flags = flags;
  g_gfx.pos_x = x;
  g_gfx.pos_y = y;
}

IMAGE* openwindow(int width, int height, int flags) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  g_gfx.flags = flags;
  bool first = !g_window.created;
  window_open(width, height, g_gfx.pos_x, g_gfx.pos_y, (flags & kWindowBorderless) != 0,
              (flags & kWindowTopmost) != 0);
  if (!g_gfx.window_image)
    g_gfx.window_image = makeimage(width, height);
  else
    resize(g_gfx.window_image, width, height);
  if (first) g_gfx.deadline_ms = clock_ms();
  return g_gfx.window_image;
}

int windowflagsnow() { return g_gfx.flags; }

void* windowhandle() { return g_window.sdl_window ? g_window.sdl_window : &g_window; }

void windowtitle(const char* gbk_text) {
  char utf8[1024];
  gbk_to_utf8(gbk_text, strlen(gbk_text), utf8, sizeof utf8);
  window_title_utf8(utf8);
}

bool windowalive() {
  window_pump_events();
  return g_window.created && g_window.alive;
}

void placewindow(int x, int y, bool /*repaint*/) { window_move(x, y); }

void hidewindow() { window_hide(); }

IMAGE* windowimage() { return g_gfx.window_image; }

void presentwindow() {
  IMAGE* w = g_gfx.window_image;
  if (w && w->tag == kImageValidTag) window_present(w->pixels, w->width, w->height);
}

double pace_next_deadline(double deadline, double period, double now) {
  if (now >= deadline + kPaceCatchUpPeriods * period || deadline > now) return now;
  return deadline + period;
}

void pacefps(int rate) {
  if (rate < 1) rate = 1;
  double period = 1000.0 / rate;
  double target = g_gfx.deadline_ms + period;
  // The kernel's timer is precise to a fraction of a millisecond: one sleep,
  // no spinning, so an idle window costs only its frames. Input that came
  // meanwhile is pumped once, just before the frame is shown.
  sleep_until_ms(target);
  window_pump_events();
  presentwindow();
  g_gfx.deadline_ms = pace_next_deadline(g_gfx.deadline_ms, period, clock_ms());
}

void sleepms(int ms) { sleep_ms(ms); }

bool keywaiting() {
  window_pump_events();
  return input_key_waiting();
}

KeyMessage nextkey() {
  KeyMessage m{};
  // The program only calls this after keywaiting(); still, wait rather than
  // invent a message.
  while (!input_pop_key(&m)) {
    window_pump_events();
    if (g_window.created && !g_window.alive) return KeyMessage{};
    sleep_ms(1);
  }
  return m;
}

int keydown(int virtual_key) {
  if (virtual_key < 0 || virtual_key >= kKeyStateCount) return -1;
  window_pump_events();
  bool seen;
  {
    std::lock_guard<std::mutex> hold(g_input.lock);
    seen = g_input.key_state[virtual_key];
  }
  return seen && window_system_key_down(virtual_key) ? 1 : 0;
}

bool mousewaiting() {
  window_pump_events();
  return input_mouse_waiting();
}

MouseMessage nextmouse() {
  MouseMessage m{};
  input_pop_mouse(&m);
  return m;
}

void mouseposition(int* x, int* y) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (x) *x = g_input.mouse_x;
  if (y) *y = g_input.mouse_y;
}
