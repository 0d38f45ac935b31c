// A main window of 1800 x 950 on the headless window, with a fake clock
// and a window that always counts as the foreground window. Input goes
// through the same queues the real window fills.
#pragma once
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/input.h"
#include "ui/ui.h"

extern double g_fake_now_ms;

// Enters the program's own panels in the panel table, and for every panel
// whose owner is not built yet an entry that takes the mouse and does
// nothing else.
void register_every_panel();

class UiTest : public ::testing::Test {
 protected:
  static constexpr int kW = 1800, kH = 950;
  void SetUp() override;
  void TearDown() override;

  MainBoardObject* mb() { return g_app.main_board; }
  void press(int x, int y, int button = kButtonLeft);
  void release(int x, int y, int button = kButtonLeft);
  void move(int x, int y);
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }
  void type(int c);
  // A right click as the window delivers it: the move, then the release
  // that opens the menu.
  void right_click(int x, int y);
  // Clicks an item of the open menu; the next hover step runs it.
  void choose(CommandId id);
  // The keyboard, mouse and hover steps, in the frame loop's order.
  void frame() {
    keyboard_step();
    mouse_step();
    hover_step();
  }
  int queued_keys();
  void release_all_keys();
};
