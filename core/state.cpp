/*
 * Holds the process-wide application record g_app and four recursive mutexes, and the routines
 * that change that record. app_state_reset returns every field to its start value, and
 * app_build_paths then derives the workspace, recent-list, options and temp-folder paths from the
 * base directory. The request functions only store sizes and a run_state value for the main loop
 * to act on. Rate modes take their frame rate from a table indexed by the high-rate option, and
 * next_random advances one generator state shared across threads.
 */
#include "core/state.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/random.h"
#include "core/settings.h"

AppState g_app;
std::recursive_mutex ProgressLock;
std::recursive_mutex StoreLock;
std::recursive_mutex TickLock;
std::recursive_mutex ChatDataLock;

namespace {

// Mode rates, option off / on.
constexpr int kModeRates[2][kRateModeCount] = {
    {60, 180, 60, 30, 30, 30, 30, 30, 30, 30, 30},
    {60, 180, 60, 60, 60, 60, 60, 60, 60, 60, 60},
};

}  // namespace

// Field by field: the record holds atomics, which memset must not touch.
void app_state_reset() {
  // Only a heap buffer is freed, never the inline one; this must come before temp_folder is
  // cleared or the heap copy would be lost.
  if (g_app.temp_folder && g_app.temp_folder != g_app.temp_folder_inline) free(g_app.temp_folder);
  g_app.base_dir[0] = 0;
  g_app.workspace_dir[0] = 0;
  g_app.recent_path[0] = 0;
  g_app.options_path[0] = 0;
  g_app.temp_folder = nullptr;
  g_app.temp_folder_inline[0] = 0;

  g_app.run_state = 0;
  g_app.window_width = g_app.window_height = 0;
  g_app.window_x = g_app.window_y = 0;
  g_app.keep_position = -1;
  g_app.canvas = nullptr;
  g_app.main_board = nullptr;

  g_app.foreground_rate = 30;
  g_app.frame_rate = 30;
  g_app.rate_mode = -1;
  g_app.mode_rate = 0;
  g_app.mode_countdown = 0;
  g_app.idle_ticks = 0;
  g_app.no_key = g_app.no_mouse = false;
  g_app.notice_countdown = -1;
  g_app.high_rate_option = false;

  g_app.load_progress = 0.0f;

  g_app.active_overlay = kOverlayNone;
  g_app.resize_mode = g_app.relayout_pending = false;
  g_app.start_tick = 0;
  // Non-zero from the start, so next_random gives values even before seed_shared_random runs.
  g_app.shared_random = 1;

  g_app.limits = {kStartLinksPerNode, kStartFramesPerSection, kStartNodesPerFrame,
                  kStartParagraphsPerDraft};
  g_app.update_available = 0;
}

int join_path(char* out, size_t capacity, const char* dir, const char* name) {
  size_t d = strlen(dir), n = strlen(name);
  // Room is needed for dir, '/', name and the NUL: dir "/a" and name "table.cfg" need 2+1+9+1 = 13
  // bytes. Too small a buffer leaves an empty string.
  if (d + 1 + n + 1 > capacity) {
    if (capacity) out[0] = 0;
    return -1;
  }
  memcpy(out, dir, d);
  out[d] = '/';
  memcpy(out + d + 1, name, n + 1);
  return 0;
}

int make_directory(const char* path) {
  // A path that already exists counts as success.
  if (mkdir(path, 0755) == 0 || errno == EEXIST) return 0;
  return -1;
}

int app_build_paths(const char* base_dir) {
  snprintf(g_app.base_dir, sizeof g_app.base_dir, "%s", base_dir);
  size_t n = strlen(g_app.base_dir);
  while (n > 1 && g_app.base_dir[n - 1] == '/') g_app.base_dir[--n] = 0;
  join_path(g_app.workspace_dir, sizeof g_app.workspace_dir, g_app.base_dir, "workspace");
  join_path(g_app.recent_path, sizeof g_app.recent_path, g_app.base_dir, "table.cfg");
  join_path(g_app.options_path, sizeof g_app.options_path, g_app.base_dir, "config.cfg");

  // The system temp path is TMPDIR, else /tmp; a longer one goes to the heap.
  const char* sys = getenv("TMPDIR");
  if (!sys || !*sys) sys = "/tmp";
  // The 3 extra bytes are the optional separator, the closing '/' and the NUL.
  size_t need = strlen(sys) + strlen(kTempFolderName) + 3;
  if (g_app.temp_folder && g_app.temp_folder != g_app.temp_folder_inline) free(g_app.temp_folder);
  g_app.temp_folder = g_app.temp_folder_inline;
  size_t cap = sizeof g_app.temp_folder_inline;
  if (need > cap) {
    // The heap buffer keeps 64 spare bytes; it is freed by app_state_reset or by the next call
    // here.
    cap = need + 64;
    g_app.temp_folder = static_cast<char*>(malloc(cap));
  }
  // No second '/' when TMPDIR already ends with one.
  const char* sep = sys[strlen(sys) - 1] == '/' ? "" : "/";
  snprintf(g_app.temp_folder, cap, "%s%s%s/", sys, sep, kTempFolderName);
  make_directory(g_app.temp_folder);
  make_directory(g_app.workspace_dir);
  return 0;
}

void request_relayout(int width, int height) {
  g_app.window_width = width;
  g_app.window_height = height;
  g_app.run_state = kRunRelayout;
}

void request_window_size(int width, int height) {
  g_app.window_width = width;
  g_app.window_height = height;
  // The size also goes into the document record, cut to 16 bits, so that the next
  // write_document_settings stores it.
  put_u16(g_settings.doc + kDocWidthOffset, static_cast<uint16_t>(width));
  put_u16(g_settings.doc + kDocHeightOffset, static_cast<uint16_t>(height));
  g_app.keep_position = -1;
  g_app.run_state = kRunNewSize;
}

void request_quit() { g_app.run_state = kRunQuit; }
void request_update_and_quit() { g_app.run_state = kRunQuitAndUpdate; }

int rate_mode_rate(int mode, bool high_rate_option) {
  if (mode < 0 || mode >= kRateModeCount) return 30;
  return kModeRates[high_rate_option ? 1 : 0][mode];
}

void request_rate_mode(int mode) {
  if (mode < 0 || mode >= kRateModeCount) return;
  g_app.rate_mode = mode;
  g_app.idle_ticks = 0;
  g_app.mode_rate = rate_mode_rate(mode, g_app.high_rate_option);
  // The timed mode's countdown is written only while TickLock is held.
  if (mode == kRateModeTimedIndex) {
    std::lock_guard<std::recursive_mutex> hold(TickLock);
    g_app.mode_countdown = kRateModeTimedTicks;
  }
}

void end_rate_mode() { g_app.rate_mode = -1; }

void seed_shared_random(uint32_t tick) {
  // The step maps 0 to 0, so a seed of 0 would leave the generator stuck
  // there; 1 keeps it alive.
  int32_t s = static_cast<int32_t>(tick % static_cast<uint32_t>(kRandomModulus));
  g_app.shared_random = s == 0 ? 1 : s;
}

int32_t next_random() {
  int32_t s = g_app.shared_random.load();
  // A failed exchange reloads s with the current state, so each caller advances the state by
  // exactly one step. The value returned is the state that caller stored, so concurrent callers
  // get successive values.
  while (!g_app.shared_random.compare_exchange_weak(s, random_step(s))) {
  }
  return random_step(s);
}
