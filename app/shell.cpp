// [SECTION] STARTUP, MAIN LOOP, FRAME LOOP, SHUTDOWN
#include "app/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "assist/panels.h"
#include "assist/prompt.h"
#include "assist/settings_box.h"
#include "board/workers.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "net/net.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "store/store.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/leftpanel.h"
#include "ui/startpage.h"
#include "ui/ui.h"

extern char** environ;

namespace {

int theme_index() { return g_settings.doc[kDocThemeOffset]; }

uint32_t colour(ColourRow row) { return theme_colour(row, theme_index()); }

// The first screen, painted on the window before the main board exists.
void paint_bands(IMAGE* image) {
  int w = imagewidth(image), h = imageheight(image);
  fillcolor(colour(kColourWindowBackground), image);
  fillbox(0, 0, w, h, image);
  fillcolor(colour(kColourBand), image);
  fillbox(0, kFirstScreenTopBarBottom, w, kFirstScreenBandBottom, image);
  fillcolor(colour(kColourTopBar), image);
  fillbox(0, 0, w, kFirstScreenTopBarBottom, image);
}

// Canvas takes the theme's window background as background colour (and, for
// a new size, as fill colour) with a transparent text background.
void set_canvas_colours(bool with_fill) {
  if (!g_app.canvas) return;
  uint32_t bg = colour(kColourWindowBackground);
  if (with_fill) fillcolor(bg, g_app.canvas);
  backcolor(bg, g_app.canvas);
  backmode(kBackTransparent, g_app.canvas);
}

void place_main_window() {
  if (g_app.keep_position == 0) {
    g_app.window_x = 0;
    g_app.window_y = 0;
  }
  WindowRect wa = work_area();
  openwindow(g_app.window_width, g_app.window_height, kWindowFlagsProgram);
  placewindow(wa.x + g_app.window_x, wa.y + g_app.window_y, true);
}

// Sizes and places the main window, and paints the first screen on it.
void open_main_window() {
  WindowRect wa = work_area();
  int stored_w = get_u16(g_settings.doc + kDocWidthOffset);
  int stored_h = get_u16(g_settings.doc + kDocHeightOffset);
  WindowPlacement p = place_window(wa.width, wa.height, stored_w, stored_h);
  if (p.rewrite) {
    put_u16(g_settings.doc + kDocWidthOffset, static_cast<uint16_t>(p.width));
    put_u16(g_settings.doc + kDocHeightOffset, static_cast<uint16_t>(p.height));
    write_document_settings();
  }
  if (!p.keep_position) g_app.keep_position = 0;
  g_app.window_x = p.x;
  g_app.window_y = p.y;
  g_app.window_width = p.width;
  g_app.window_height = p.height;
  windowflags(kWindowFlagsProgram, wa.x + p.x, wa.y + p.y);
  IMAGE* w = openwindow(p.width, p.height, kWindowFlagsProgram);
  placewindow(wa.x + p.x, wa.y + p.y, true);
  windowtitle(start_page_document_name());
  backmode(kBackTransparent, w);
  paint_bands(w);
  pacefps(kFirstPaintRate);
}

// Starts Update from the program directory with an empty command line and
// waits for it; a failure to start is silent.
void run_updater() {
  char path[kPathCapacity + 16];
  snprintf(path, sizeof path, "%s/%s", g_app.base_dir, kUpdateProgram);
  char* argv[] = {path, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return;
  int status;
  while (waitpid(pid, &status, 0) < 0) {
  }
}

// Frame loop: returns 3 (relayout or quit for update), 4 (new size), 0 (quit).
int frame_loop() {
  g_app.run_state = kRunRunning;
  window_raise();
  for (;;) {
    int r = frame_step();
    if (r >= 0) return r;
    pacefps(g_app.frame_rate);
  }
}

void main_loop() {
  for (;;) {
    frame_loop();
    int rs = g_app.run_state;
    if (rs == kRunNewSize) {
      mainboard_reset_geometry();
      set_canvas_colours(true);
    } else if (rs == kRunRelayout) {
      mainboard_relayout();
      set_canvas_colours(false);
      recentre_dialog();
    }
    if (rs < 0) break;
    openwindow(g_app.window_width, g_app.window_height, kWindowFlagsProgram);
    place_main_window();
    backmode(kBackTransparent, windowimage());
  }
}

}  // namespace

WindowPlacement place_window(int work_w, int work_h, int stored_w, int stored_h) {
  if (stored_w != 0 && stored_h != 0) {
    if (stored_w > work_w || stored_h > work_h) return {work_w, work_h, 0, 0, true, false};
    return {stored_w, stored_h, (work_w - stored_w) / 2, (work_h - stored_h) / 2, false, true};
  }
  return {work_w, work_h, 0, 0, true, false};
}

void update_foreground_rate(bool foreground) {
  if (g_app.high_rate_option) {
    g_app.foreground_rate = kHighRate;
    g_app.idle_ticks = 0;
  } else if (foreground) {
    g_app.foreground_rate = kForegroundRate;
  }
}

void select_frame_rate(bool foreground, bool minimised) {
  if (g_app.rate_mode == -1) {
    bool idle = g_app.no_key && g_app.no_mouse && g_app.notice_countdown <= 0;
    if (!idle) {
      g_app.idle_ticks = 0;
      g_app.frame_rate = g_app.foreground_rate;
    } else if (!foreground && minimised) {
      g_app.frame_rate = kMinimisedRate;
    } else {
      g_app.frame_rate =
          g_app.idle_ticks > kIdleTicksBeforeIdleRate ? kIdleRate : g_app.foreground_rate;
    }
  } else if (g_app.rate_mode == kRateModeTimedIndex && g_app.mode_countdown <= 0) {
    g_app.rate_mode = -1;  // this frame keeps the previous rate
  } else {
    g_app.frame_rate = g_app.mode_rate;
  }
}

int frame_step() {
  bool foreground = window_is_foreground();
  update_foreground_rate(foreground);
  if (!windowalive()) {
    g_app.run_state = kRunQuit;
    return 0;
  }
  int rs = g_app.run_state;
  if (rs == kRunNewSize) {
    g_app.frame_rate = kNewSizeRate;
    return 4;
  }
  if (rs == kRunRelayout || rs == kRunQuitAndUpdate) return 3;
  if (rs < 0) return 0;
  select_frame_rate(foreground, window_is_minimised());
  if (g_app.active_overlay != kOverlayWindowDrag) hover_step();
  g_text.caret_phase = g_workers.blink;  // the half-second ticker's phase
  g_app.no_mouse = !mousewaiting();
  if (g_app.load_progress >= 100.0f) {
    if (g_app.active_overlay != kOverlayWindowDrag) keyboard_step();
    if (g_app.load_progress >= 100.0f) mouse_step();
  }
  // Sends, and follows a streaming answer even while no panel is drawn.
  assist_frame_step();
  if (g_app.active_overlay != kOverlayWindowDrag) {
    clearimage(g_app.canvas);
    if (draw_frame()) {  // the close button was released
      g_app.run_state = kRunQuit;
      return 0;
    }
  }
  if (!g_app.resize_mode && g_app.relayout_pending) {
    g_app.relayout_pending = false;
    mainboard_relayout();
    set_canvas_colours(false);
    recentre_dialog();
    put_u16(g_settings.doc + kDocWidthOffset, static_cast<uint16_t>(g_app.window_width));
    put_u16(g_settings.doc + kDocHeightOffset, static_cast<uint16_t>(g_app.window_height));
    write_document_settings();
  }
  return -1;
}

void shell_shutdown(int run_state) {
  hidewindow();
  // It writes the document settings record and saves the current board.
  mainboard_destroy();
  if (run_state == kRunQuitAndUpdate) {
    close_document_settings();
    run_updater();
  }
}

// The creation page's style buttons set the assistants' style choices,
// which live above the main window.
static void connect_style_buttons() {
  g_left_host.style_option_on = [](int group, int option) {
    return g_style.option[group][option] == kOptionOn;
  };
  g_left_host.style_clear_group = style_clear_group;
  g_left_host.style_toggle_option = style_toggle_option;
}

int run_program(int /*argc*/, char** /*argv*/) {
  // Every process-wide record gets its start values here, before any
  // worker starts and whatever object files the program happens to link.
  // The command line is ignored.
  app_state_reset();
  store_reset();
  workers_reset();
  // The owners of the floating panels enter them in the panel table.
  ui_register_panels();
  assist_reset();
  assist_register_panels();
  // The AI settings box reads and writes chat.cfg through the assistant side.
  assist_connect_settings_box();
  connect_style_buttons();
  char cwd[kPathCapacity];
  if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
  // The temp folder, and the workspace folder beside the program.
  app_build_paths(cwd);
  g_app.start_tick = tick_count();
  seed_shared_random(g_app.start_tick);
  read_recent();
  prune_recent();
  scan_recent_flags();
  // Written back once to stamp the running version.
  read_options();
  write_options();
  g_app.high_rate_option = option_on(kOptionHighRate);
  // Sockets need no start-up and the locks are static; the asset download
  // starts (silent, and nothing without an asset host).
  net_global_init();
  start_asset_worker();
  // The start page, until a document is open; closing it ends the program.
  if (run_start_page() != 0) return 0;
  open_main_window();
  mainboard_create();
  set_canvas_colours(true);
  // What opening the document found (damage, unsaved settings), told once.
  box_show_posted_notice();
  start_second_ticker();
  main_loop();
  int rs = g_app.run_state;
  shell_shutdown(rs);
  return 0;
}
