// The board on a fresh workspace in a temporary directory, opened as the
// program opens it, for the board's tests and the main window's tests of
// commands on nodes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/workers.h"
#include "core/state.h"
#include "store/files.h"
#include "store/store.h"

constexpr int kBoardW = 1800, kBoardH = 950;

// Makes a fresh workspace in a new temporary directory (returned in *dir)
// and opens frame 0 of section 0, on the program's state as it stands.
inline void open_workspace_board(std::string* dir) {
  char pattern[] = "/tmp/brevix-board-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  *dir = pattern;
  ASSERT_EQ(set_workspace((*dir + "/case.qdx").c_str()), 0);
  ASSERT_EQ(load_workspace(), kStoreFresh);
  g_store.fresh_workspace = 0;
  board_open_frame(0, 0);
  ASSERT_TRUE(g_board.open);
}

// Resets the program's state, then opens a fresh workspace's board as above.
inline void open_fresh_board(std::string* dir, int32_t shared_random, CapacityLimits limits,
                             int (*today)()) {
  app_state_reset();
  workers_reset();
  board_reset();
  g_app.shared_random = shared_random;
  g_app.limits = limits;
  g_app.window_width = kBoardW;
  g_app.window_height = kBoardH;
  g_app.load_progress = 100.0f;
  g_board_today = today;
  open_workspace_board(dir);
}

// The node record of a view as its file holds it.
inline std::vector<uint8_t> node_file(int view) {
  char path[kStorePathCapacity];
  const uint8_t* rec = view_record(view);
  if (!rec || build_existing_path(path, node_kind(rec), rec + kNodeCreatedOffset, false) != 0)
    return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void close_board(const std::string& dir) {
  board_close_frame();
  board_reset();
  unload_workspace();
  std::filesystem::remove_all(dir);
}
