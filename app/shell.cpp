// [SECTION] STARTUP, MAIN LOOP, FRAME LOOP, SHUTDOWN
#include "app/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "assist/chat.h"
#include "assist/panels.h"
#include "assist/prompt.h"
#include "assist/settings_box.h"
#include "board/board.h"
#include "board/items.h"
#include "board/workers.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "explode/drafts.h"
#include "explode/explode.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "net/net.h"
#include "net/version.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "store/store.h"
#include "store/writer.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/leftpanel.h"
#include "ui/radar.h"
#include "ui/search_window.h"
#include "ui/startpage.h"
#include "ui/ui.h"
#include "ui/update_panel.h"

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
// It draws a frame only when one is wanted (loop_turn) and otherwise sleeps
// until input arrives or the next timed change is due. The debug switch
// draws every frame at the frame rate instead, presenting after the sleep.
int frame_loop() {
  g_app.run_state = kRunRunning;
  window_raise();
  loop_reset();
  for (;;) {
    if (g_redraw.every_frame) {
      int r = frame_step();
      if (r >= 0) return r;
      g_redraw.frames_drawn++;
      window_image_catch_up();  // pacing presents the window image
      pacefps(g_app.frame_rate);
      continue;
    }
    int r = loop_turn(clock_ms());
    if (r >= 0) return r;
    window_wait_events(loop_sleep_ms(clock_ms()));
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

// [SECTION] WHEN TO DRAW
// A frame is drawn when input arrived, a window event came, something
// asked through request_redraw(), a timed wake is due, the caret's blink
// phase turned while a caret can show, something changes by itself frame
// by frame (loading, a drag, an animation, a chat job), or the frames
// before it still changed pixels: a change runs until it has come to rest,
// whatever drives it.

namespace {

constexpr int kSettleFrames = 2;       // unchanged frames before the loop rests
constexpr double kBoxBlinkMs = 500;    // a box's caret turns on the clock's half seconds
constexpr double kMinuteMs = 60000;    // the lock screen's clock shows minutes
constexpr double kMinuteMarginMs = 5;  // drawn just after the minute turned

struct LoopState {
  double next_frame_ms;  // the frame rate's earliest next frame
  unsigned events_seen;  // g_window.event_count at the last frame
  int blink_drawn;       // caret phase of the last frame
  int unchanged_frames;  // frames in a row that changed no pixel
  unsigned reasons;      // redraw reasons waiting for a frame
  bool wake_due;         // a timed wake passed, waiting for a frame
};

LoopState g_loop;

bool caret_can_show() { return g_text.focused || box_is_open() || rename_box_is_open(); }

bool screen_locked() {
  MainBoardObject* mb = main_board();
  return mb && mb->locked;
}

// What changes frame by frame without any input, or acts every frame.
bool changing_by_itself() {
  if (!g_window.alive || g_app.run_state != kRunRunning) return true;
  if (g_app.load_progress < 100.0f) return true;
  if (g_app.active_overlay == kOverlayWindowDrag || g_app.resize_mode || g_app.relayout_pending)
    return true;
  if (g_ui.gesture != kGestureNone || g_ui.left_down || g_ui.right_down) return true;
  // Held Ctrl: Ctrl+1, 2, 3 act every frame, Ctrl shows previews.
  if (g_ui.ctrl_held || g_ui.ctrl_alt_held) return true;
  // The zoom animation may move nothing visible for a frame or two; other
  // animations (tooltip fades) change pixels every frame and run on until
  // the frames come to rest.
  if (g_board.zoom.running) return true;
  return chat_busy();
}

bool blink_turned() {
  return g_workers.blink != g_loop.blink_drawn && caret_can_show() && !window_is_minimised();
}

// Milliseconds until the wall clock's next minute.
double until_next_minute() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  double into = static_cast<double>(ts.tv_sec % 60) * 1000.0 + ts.tv_nsec / 1e6;
  return kMinuteMs - into + kMinuteMarginMs;
}

void schedule_wakes(double now) {
  if (box_is_open() || rename_box_is_open())
    redraw_wake_at(kWakeDialogCaret, next_period_edge(now, kBoxBlinkMs));
  else
    redraw_cancel_wake(kWakeDialogCaret);
  if (screen_locked())
    redraw_wake_at(kWakeLockClock, now + until_next_minute());
  else
    redraw_cancel_wake(kWakeLockClock);
}

// Presents the frame (straight from the canvas when it covers the
// window); true when any pixel changed.
bool present_frame() {
  IMAGE* w = windowimage();
  const IMAGE* frame = frame_image();
  if (!w || w->tag != kImageValidTag || !frame) return false;
  return window_present(frame->pixels, w->width, w->height);
}

}  // namespace

void loop_reset() {
  g_loop = LoopState{};
  g_loop.reasons = kRedrawAny;  // the first frame
  g_loop.blink_drawn = -1;
  g_window.full_present = true;
}

namespace {

// Why the next frame is wanted. A frame for a timed edge only (the caret's
// blink, a box caret, the clock's minute) changes what it changes and
// nothing runs on after it; any other frame is followed by more until they
// come to rest.
enum FrameCause { kCauseNone, kCauseTimed, kCauseChange };

FrameCause frame_cause() {
  if (g_redraw.every_frame) return kCauseChange;
  if (g_window.event_count != g_loop.events_seen) return kCauseChange;
  if (input_key_waiting() || input_mouse_waiting()) return kCauseChange;
  if (changing_by_itself()) return kCauseChange;
  // Minimised, nothing shows: what only changes pixels (an animation, a
  // pulse asking for its next frame) waits until the window is restored,
  // which draws a frame.
  if (window_is_minimised()) return kCauseNone;
  if (g_loop.reasons & ~static_cast<unsigned>(kRedrawBlink)) return kCauseChange;
  if (g_loop.unchanged_frames < kSettleFrames) return kCauseChange;
  if (g_loop.wake_due || blink_turned()) return kCauseTimed;
  return kCauseNone;
}

}  // namespace

bool frame_wanted() { return frame_cause() != kCauseNone; }

int loop_turn(double now) {
  window_pump_events();
  g_loop.reasons |= redraw_take_reasons();
  if (redraw_take_due_wakes(now)) g_loop.wake_due = true;
  g_redraw.blink_shows = caret_can_show() && !window_is_minimised();
  FrameCause cause = frame_cause();
  if (cause == kCauseNone) {
    g_loop.reasons = 0;  // a blink edge with no caret on screen, or minimised
    g_redraw.frames_skipped++;
    return -1;
  }
  if (now < g_loop.next_frame_ms) return -1;  // the frame rate's limit
  double started = g_redraw.frame_times ? clock_ms() : 0;
  int r = frame_step();
  if (r >= 0) return r;
  double drawn = g_redraw.frame_times ? clock_ms() : 0;
  bool changed = present_frame();
  if (g_redraw.frame_times)
    fprintf(stderr, "frame at %.2f: %.2f ms, step and draw %.2f, present %.2f, %s\n", started,
            clock_ms() - started, drawn - started, clock_ms() - drawn,
            changed ? "changed" : "unchanged");
  g_redraw.frames_drawn++;
  g_loop.events_seen = g_window.event_count;
  g_loop.blink_drawn = g_text.caret_phase;
  g_loop.reasons = 0;
  g_loop.wake_due = false;
  if (cause == kCauseChange) g_loop.unchanged_frames = changed ? 0 : g_loop.unchanged_frames + 1;
  int rate = g_app.frame_rate > 0 ? g_app.frame_rate : 1;
  g_loop.next_frame_ms = now + 1000.0 / rate;
  schedule_wakes(now);
  return -1;
}

void connect_redraw_wakes() {
  g_redraw.wake_loop = window_wake;
  if (!g_net.title_done_hook.load()) g_net.title_done_hook = [] { request_redraw(); };
}

double loop_sleep_ms(double now) {
  double until;
  if (frame_wanted()) {
    until = g_loop.next_frame_ms;
  } else {
    double wake = redraw_next_wake();
    until = wake > 0 ? wake : now + kLongestSleepMs;
  }
  double ms = until - now;
  return ms < 0 ? 0 : (ms > kLongestSleepMs ? kLongestSleepMs : ms);
}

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
  g_text.caret_phase = g_workers.blink;  // the half-second ticker's phase
  g_app.no_mouse = !mousewaiting();
  if (g_app.load_progress >= 100.0f) {
    if (g_app.active_overlay != kOverlayWindowDrag) keyboard_step();
    if (g_app.load_progress >= 100.0f) mouse_step();
  }
  // After this frame's mouse messages: the frame drawn for a move shows
  // what the mouse is over now, not where it was a frame ago.
  if (g_app.active_overlay != kOverlayWindowDrag) hover_step();
  // Sends, and follows a streaming answer even while no panel is drawn.
  assist_frame_step();
  // Starts pending draft actions and brings their answers into the drafts.
  drafts_frame_step();
  // Files dropped on cards, and link titles fetched since the last frame.
  board_items_frame();
  if (board_items_message()[0]) {
    box_post_notice(board_items_message());
    board_items_clear_message();
    box_show_posted_notice();
  }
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
  // Every record handed to the writer is on disk before the program ends.
  store_writer_stop();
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

int run_program(int /*argc*/, char** /*argv*/) { return run_program_with(nullptr); }

int run_program_with(const VersionEndpoints* version_service) {
  // Every process-wide record gets its start values here, before any
  // worker starts and whatever object files the program happens to link.
  // The command line is ignored.
  app_state_reset();
  window_set_class(kWindowClass);
  redraw_reset();
  store_reset();
  workers_reset();
  // The owners of the floating panels enter them in the panel table.
  ui_register_panels();
  search_register_panel();
  update_register_panel();
  radar_reset();
  assist_reset();
  assist_register_panels();
  explode_register_panels();
  drafts_reset();
  drafts_register_panels();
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
  // The version check runs once, beside the start page; what it finds
  // shows in the update panel and picks the chat client's password entry.
  version_reset();
  if (version_service) g_version.endpoints = *version_service;
  g_version.password_entry = &ServicePasswordIndex;
  start_version_check();
  // The start page, until a document is open; closing it ends the program.
  if (run_start_page() != 0) return 0;
  open_main_window();
  mainboard_create();
  // The rules panel's rule set: bang.cfg and the rule file it names.
  rules_load(g_app.base_dir);
  set_canvas_colours(true);
  // What opening the document found (damage, unsaved settings), told once.
  box_show_posted_notice();
  start_second_ticker();
  // Saves from here on go to disk on the writer thread, never in a frame.
  store_writer_start();
  connect_redraw_wakes();
  main_loop();
  int rs = g_app.run_state;
  shell_shutdown(rs);
  return 0;
}
