// Update's run: checks for a second copy, fills the client record's
// machine fields, reads the configuration record, then shows the window
// while the update worker runs, until the user closes it.
#include <unistd.h>

#include <cstdio>

#include "gfx/gfx.h"
#include "platform/window.h"
#include "update/update.h"

namespace {

constexpr int kSecondCopy = 2;  // this process included

constexpr int kKeyF4 = VK_F1 + 3;

// Alt is a state, not a message: a quick Alt+F4 can be let go before the
// frame that reads F4, so Alt held at the previous frame counts too.
bool g_alt_at_last_frame = false;

}  // namespace

bool update_window_should_close() {
  bool close = !windowalive();
  bool alt = keydown(VK_MENU) > 0;
  bool alt_recent = alt || g_alt_at_last_frame;
  g_alt_at_last_frame = alt;
  // Without a window manager (or with one that leaves the keys to us) Esc
  // and Alt+F4 arrive as keys.
  while (keywaiting()) {
    KeyMessage m = nextkey();
    if (m.msg != kKeyDown) continue;
    if (m.key == VK_ESCAPE || (m.key == kKeyF4 && alt_recent)) close = true;
  }
  while (mousewaiting()) nextmouse();
  return close;
}

namespace {

void run_window() {
  WindowRect screen = screen_rect();
  windowflags(0, screen.width / 2 - kWindowWidth / 2, screen.height / 2 - kWindowHeight / 2);
  IMAGE* window = openwindow(kWindowWidth, kWindowHeight, 0);
  windowtitle(kWindowCaption);
  window_raise();
  UpdateFrameImages images;
  make_frame_images(&images);
  start_update_worker();
  char status[kStatusCapacity];
  while (!update_window_should_close()) {
    copy_status(status, sizeof status);
    draw_update_frame(window, images, status, g_update.progress.load());
    pacefps(kFrameRate);
  }
  drop_frame_images(&images);
}

}  // namespace

int run_update(const UpdateEndpoints* endpoints) {
  if (count_processes_named(kUpdateProcessName) >= kSecondCopy) return 0;
  update_reset();
  if (endpoints) g_update.endpoints = *endpoints;
  if (!own_program_dir(g_update.program_dir, sizeof g_update.program_dir)) return 0;
  snprintf(g_update.config_path, sizeof g_update.config_path, "%s", kConfigFileName);
  put_machine_fields(g_update.client, measure_machine());
  // A damaged record is treated like a missing one: nothing in it can be
  // trusted to name the product or its version.
  if (load_config() != 0) return 0;
  executable_path_for(g_update.product, g_update.program_dir, g_update.executable_path,
                      sizeof g_update.executable_path);
  run_window();
  // An installation in progress finishes its file steps before we go; a
  // thread stuck in a name lookup is not waited for.
  if (!update_stop(kStopWaitMs)) {
    fflush(stdout);
    _exit(0);
  }
  return 0;
}
