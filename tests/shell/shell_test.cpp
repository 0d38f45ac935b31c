// Frame-rate selection and window placement.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "core/state.h"

namespace {

// One table row: what g_app holds before one frame, and the frame_rate expected after it.
struct RateCase {
  const char* name;
  bool high_rate_option;
  bool foreground, minimised;
  bool idle_input;  // no key, no mouse
  int idle_ticks;
  int notice_countdown;
  int expected;
  int start_rate = 30;  // the foreground rate before this frame
};

class FrameRate : public ::testing::TestWithParam<RateCase> {};

// update_foreground_rate runs before select_frame_rate in every case, so the selection sees the
// foreground rate just set.
TEST_P(FrameRate, Selection) {
  const RateCase& c = GetParam();
  app_state_reset();
  g_app.high_rate_option = c.high_rate_option;
  // Input counts as idle only when both key and mouse are quiet. Mouse input alone resets the
  // count, as the IdleTicksResetWhenInputArrives test shows.
  g_app.no_key = g_app.no_mouse = c.idle_input;
  g_app.idle_ticks = c.idle_ticks;
  g_app.notice_countdown = c.notice_countdown;
  g_app.foreground_rate = c.start_rate;
  update_foreground_rate(c.foreground);
  select_frame_rate(c.foreground, c.minimised);
  EXPECT_EQ(g_app.frame_rate, c.expected);
}

// Reading the table: 5 idle ticks are still fresh and 6 pass the threshold. Minimised without the
// option falls to 6, while the option gives 60 everywhere except minimised. A running notice
// countdown keeps a minimised window at 30.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameRate,
    ::testing::Values(RateCase{"busy_foreground", false, true, false, false, 9, -1, 30},
                      RateCase{"idle_foreground_fresh", false, true, false, true, 5, -1, 30},
                      RateCase{"idle_foreground_long", false, true, false, true, 6, -1, 30},
                      RateCase{"idle_minimised", false, false, true, true, 0, -1, 6},
                      RateCase{"idle_background_visible", false, false, false, true, 0, -1, 30},
                      RateCase{"high_foreground", true, true, false, true, 50, -1, 60},
                      RateCase{"high_background", true, false, false, true, 50, -1, 60},
                      RateCase{"high_minimised", true, false, true, true, 50, -1, 6},
                      RateCase{"high_busy", true, true, false, false, 0, -1, 60},
                      RateCase{"notice_keeps_minimised_busy", false, false, true, true, 9, 20, 30},
                      // The high rate just switched off, the window behind
                      // another: the rate it had holds until the idle
                      // threshold (5 half-seconds) is passed.
                      RateCase{"idle_background_fresh", false, false, false, true, 5, -1, 60, 60},
                      RateCase{"idle_background_long", false, false, false, true, 6, -1, 30, 60}),
    [](const auto& info) { return std::string(info.param.name); });

// Mouse activity alone counts as input and clears 9 idle ticks to 0.
TEST(FrameRate, IdleTicksResetWhenInputArrives) {
  app_state_reset();
  g_app.idle_ticks = 9;
  g_app.no_key = true;
  g_app.no_mouse = false;
  select_frame_rate(true, false);
  EXPECT_EQ(g_app.idle_ticks, 0);
}

TEST(FrameRate, ModeRatesFollowTheOption) {
  // The loop reads off[mode] for each mode below kRateModeCount, so this array needs that many
  // entries. With the option on, mode 1 stays at 180 and every other mode becomes 60.
  const int off[] = {60, 180, 60, 30, 30, 30, 30, 30, 30, 30, 30};
  for (int mode = 0; mode < kRateModeCount; mode++) {
    EXPECT_EQ(rate_mode_rate(mode, false), off[mode]) << mode;
    EXPECT_EQ(rate_mode_rate(mode, true), mode == 1 ? 180 : 60) << mode;
  }
}

// Mode 8 starts a countdown of 5. The loop lowers it by hand in place of the half-second tick. It
// writes 45 between frames to show that the frame ending the mode leaves frame_rate alone.
// ASSERT_LT stops a mode that never ends.
TEST(FrameRate, TimedModeEndsAfterFiveTicksKeepingThePreviousRate) {
  app_state_reset();
  g_app.high_rate_option = false;
  g_app.frame_rate = 30;
  request_rate_mode(8);
  EXPECT_EQ(g_app.mode_countdown, 5);
  int ticks = 0;
  for (;;) {
    select_frame_rate(true, false);
    if (g_app.rate_mode == -1) break;
    EXPECT_EQ(g_app.frame_rate, 30);                  // the key rate with the option off
    g_app.frame_rate = 45;                            // what a frame in between may leave
    g_app.mode_countdown = g_app.mode_countdown - 1;  // one half-second tick
    ticks++;
    ASSERT_LT(ticks, 10);
  }
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(g_app.frame_rate, 45) << "the last frame keeps the previous rate";
  // Once ended, the mode stays off on later frames.
  select_frame_rate(true, false);
  EXPECT_EQ(g_app.rate_mode, -1);
}

// Mode 1 sets 180 even for a minimised background window, overriding the minimised rate.
TEST(FrameRate, OtherModesUseTheirRate) {
  app_state_reset();
  request_rate_mode(1);
  select_frame_rate(false, true);
  EXPECT_EQ(g_app.frame_rate, 180);
  end_rate_mode();
  EXPECT_EQ(g_app.rate_mode, -1);
}

// A stored size that is zero or larger than the work area gives the full work area at 0,0 with
// rewrite set. A fitting size is centred with integer division: (1920-1800)/2 = 60 and
// (1040-950)/2 = 45, and an odd 1921 gives 121/2 = 60.
TEST(WindowPlacement, Table) {
  struct Case {
    int work_w, work_h, stored_w, stored_h;
    WindowPlacement expected;
  } cases[] = {
      {1920, 1040, 0, 0, {1920, 1040, 0, 0, true, false}},
      {1920, 1040, 1800, 0, {1920, 1040, 0, 0, true, false}},
      {1920, 1040, 2000, 950, {1920, 1040, 0, 0, true, false}},
      {1920, 1040, 1800, 1100, {1920, 1040, 0, 0, true, false}},
      {1920, 1040, 1800, 950, {1800, 950, 60, 45, false, true}},
      {1921, 1041, 1800, 950, {1800, 950, 60, 45, false, true}},  // odd: towards zero
      {1920, 1040, 1920, 1040, {1920, 1040, 0, 0, false, true}},
  };
  for (const Case& c : cases) {
    WindowPlacement p = place_window(c.work_w, c.work_h, c.stored_w, c.stored_h);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.rewrite, c.expected.rewrite);
    EXPECT_EQ(p.keep_position, c.expected.keep_position);
  }
}

}  // namespace
