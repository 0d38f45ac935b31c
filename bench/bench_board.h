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

// Returns the scratch folder, named after `tag`; aborts when the workspace
// cannot be made, since no figure would mean anything then.
inline std::string open_bench_board(const char* tag, int width, int height) {
  app_state_reset();
  settings_reset();
  store_reset();
  workers_reset();
  board_reset();
  g_settings.doc[kDocThemeOffset] = kThemeWhite;
  g_app.window_width = width;
  g_app.window_height = height;
  g_app.load_progress = 100.0f;
  std::string dir = std::string("/tmp/brevix-bench-") + tag + "-XXXXXX";
  if (!mkdtemp(dir.data())) abort();
  if (set_workspace((dir + "/case.qdx").c_str()) != 0 || load_workspace() < 0) abort();
  g_store.fresh_workspace = 0;
  openwindow(width, height, kWindowFlagsProgram);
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
