// The window layer without a display (SDL's dummy driver): sizes, close,
// wheel positions in client coordinates, key state, and the pacing rule.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>

#include <cstdlib>

#include "gfx/gfx.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openwindow(320, 200, kWindowFlagsProgram);
    input_clear();
  }
  Uint32 window_id() { return SDL_GetWindowID(static_cast<SDL_Window*>(g_window.sdl_window)); }
};

TEST_F(WindowTest, OpenThenReopenResizesWindowAndImage) {
  IMAGE* w = openwindow(400, 300, kWindowFlagsProgram);
  EXPECT_EQ(w, windowimage());
  EXPECT_EQ(imagewidth(w), 400);
  EXPECT_EQ(imageheight(w), 300);
  EXPECT_EQ(g_window.width, 400);
  EXPECT_EQ(windowflagsnow(), kWindowFlagsProgram);
}

TEST_F(WindowTest, WheelMessageCarriesClientCoordinates) {
  ASSERT_NE(g_window.sdl_window, nullptr) << "dummy video driver expected";
  SDL_WarpMouseInWindow(static_cast<SDL_Window*>(g_window.sdl_window), 123, 45);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window_id();
  e.wheel.y = -2;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  ASSERT_TRUE(mousewaiting());
  MouseMessage m = nextmouse();
  while (m.msg == kMouseMove && mousewaiting()) m = nextmouse();  // the warp's move
  EXPECT_EQ(m.msg, kMouseWheel);
  EXPECT_EQ(m.wheel, -240);
  EXPECT_EQ(m.x, 123);
  EXPECT_EQ(m.y, 45);
  int x, y;
  mouseposition(&x, &y);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
}

TEST_F(WindowTest, KeyDownStateFollowsTheWindowsMessages) {
  EXPECT_EQ(keydown(VK_A), 0);
  input_key_event(VK_A, true);
  EXPECT_EQ(keydown(VK_A), 1);
  input_key_event(VK_A, false);
  EXPECT_EQ(keydown(VK_A), 0);
  EXPECT_EQ(keydown(256), -1);
  EXPECT_EQ(keydown(-1), -1);
}

TEST(Pacing, NextDeadline) {
  struct Case {
    double deadline, period, now, expected;
  } cases[] = {
      {1000, 10, 1012, 1010},  // on time: advance one period
      {1000, 10, 1109, 1010},  // 10.9 periods behind: still catching up
      {1000, 10, 1110, 1110},  // 11 periods behind: restart from now
      {1000, 10, 990, 990},    // clock went backwards: restart
      {1000, 1000.0 / 6, 1100, 1000 + 1000.0 / 6},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(pace_next_deadline(c.deadline, c.period, c.now), c.expected)
        << c.deadline << " " << c.now;
}

// Logout, `kill` or Ctrl+C close the window like its close box: the program
// then shuts down normally. In a child process, so the window of the other
// tests stays open. The child starts afresh (threadsafe style): a forked
// copy of a process whose video is already up does not see the window close.
TEST(WindowSignals, TerminationRequestsCloseTheWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          openwindow(320, 200, kWindowFlagsProgram);
          bool open_before = windowalive();
          raise(signal_number);
          exit(open_before && !windowalive() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << signal_number;
  }
}

// Last: closing ends windowalive for the rest of the process.
TEST_F(WindowTest, ZClosingTheWindowOnlyEndsWindowAlive) {
  EXPECT_TRUE(windowalive());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = window_id();
  SDL_PushEvent(&e);
  EXPECT_FALSE(windowalive());
}

}  // namespace
