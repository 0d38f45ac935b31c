// Stand-in for the spine while it does not call run_start_page() yet: the
// startup steps before the start page, the page itself, then a plain window
// holding the opened document until it is closed. Prints one line when a
// document was opened, for the end-to-end script.
#include <unistd.h>

#include <cstdio>

#include "app/settings.h"
#include "app/state.h"
#include "app/workers.h"
#include "gfx/gfx.h"
#include "platform/clock.h"
#include "ui/startpage.h"

namespace {

constexpr uint32_t kHeldColour = 0xFF406080;
constexpr int kRate = 30;

}  // namespace

int main() {
  app_state_reset();
  workers_reset();
  char cwd[kPathCapacity];
  if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
  app_build_paths(cwd);
  g_app.start_tick = tick_count();
  seed_shared_random(g_app.start_tick);
  read_recent();
  prune_recent();
  scan_recent_flags();
  read_options();
  write_options();
  g_app.high_rate_option = option_on(kOptionHighRate);
  if (run_start_page() != 0) return 0;
  printf("opened %s\n", start_page_document_name());
  fflush(stdout);
  while (windowalive()) {
    IMAGE* w = windowimage();
    fillcolor(kHeldColour, w);
    fillbox(0, 0, imagewidth(w), imageheight(w), w);
    pacefps(kRate);
  }
  close_document_settings();
  return 0;
}
