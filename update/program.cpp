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
  while (windowalive()) {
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
