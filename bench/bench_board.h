// The ground the frame benchmarks draw on: a fresh workspace in a scratch
// folder, shown in a main window with its first frame open.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "board/board.h"
#include "board/workers.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/ui.h"

// The program's state fresh, white theme, the window's size and image.
inline void open_bench_window(int width, int height) {
  app_state_reset();
  settings_reset();
  g_settings.doc[kDocThemeOffset] = kThemeWhite;
  g_app.window_width = width;
  g_app.window_height = height;
  g_app.load_progress = 100.0f;
  openwindow(width, height, kWindowFlagsProgram);
}

// Returns the scratch folder, named after `tag`; aborts when the workspace
// cannot be made, since no figure would mean anything then.
inline std::string open_bench_board(const char* tag, int width, int height) {
  store_reset();
  workers_reset();
  board_reset();
  open_bench_window(width, height);
  std::string dir = std::string("/tmp/brevix-bench-") + tag + "-XXXXXX";
  if (!mkdtemp(dir.data())) abort();
  if (set_workspace((dir + "/case.qdx").c_str()) != 0 || load_workspace() < 0) abort();
  g_store.fresh_workspace = 0;
  mainboard_create();
  board_open_frame(0, 0);
  return dir;
}

inline void close_bench_board(const std::string& dir) {
  board_close_frame();
  mainboard_destroy();
  dropimage(g_app.canvas);  // the main window's canvas outlives its board
  g_app.canvas = nullptr;
  board_reset();
  unload_workspace();
  std::filesystem::remove_all(dir);
}
