// The left panel on a real workspace, driven through the input queues as a
// user drives it: the frame list's rows and buttons, double clicks that
// switch frames (and the refusal while a frame loads), scrolling, the page
// toggle with its writing panels, the style buttons and the avatar; and
// the pure rules behind them (weekday, status bar proportions, thumb).
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "gfx/theme.h"
#include "store/store.h"
#include "tests/ui/workspace_fixture.h"
#include "ui/dialogs.h"
#include "ui/leftpanel.h"

namespace {

// [SECTION] RULES

TEST(LeftPanelRules, DateLineNamesTheWeekday) {
  struct Case {
    int y, m, d;
    const char* line;
  } cases[] = {
      {2024, 3, 1, "3 月 1 日，星期五"},
      {2024, 1, 1, "1 月 1 日，星期一"},    // January counts as month 13 of 2023
      {2024, 2, 29, "2 月 29 日，星期四"},  // February of a leap year
      {2023, 1, 1, "1 月 1 日，星期日"},
      {2000, 2, 29, "2 月 29 日，星期二"},  // a century leap year
      {1900, 3, 1, "3 月 1 日，星期四"},    // a century without one
  };
  for (const Case& c : cases) {
    char out[64];
    date_line(c.y, c.m, c.d, out, sizeof out);
    EXPECT_STREQ(out, c.line) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(LeftPanelRules, StatusBarSegmentsFollowTheCounts) {
  struct Case {
    int counts[4];  // by status: grey, green (done), red, yellow (paused)
    int ends[5];
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0, 0}},          // no nodes: no bar
      {{0, 2, 0, 2}, {0, 134, 134, 268, 268}},  // half done, half paused
      {{1, 1, 1, 0}, {0, 89, 178, 178, 268}},   // thirds, truncated
      {{3, 0, 0, 0}, {0, 0, 0, 0, 268}},        // grey only
      {{0, 0, 5, 0}, {0, 0, 268, 268, 268}},
  };
  for (const Case& c : cases) {
    int ends[5];
    status_bar_ends(c.counts, ends);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ends[i], c.ends[i]) << "end " << i;
  }
}

TEST(LeftPanelRules, ThumbMetrics) {
  struct Case {
    int list_height, frames;
    ThumbMetrics m;
  } cases[] = {
      {613, 10, {9, 599, 59, 539}},  // 1800 x 950: 599 / (10 / 9)
      {613, 3, {9, 599, 199, 599}},  // fewer frames than rows: the thumb fills the track
      {613, 0, {9, 599, 0, 599}},    // no frames: no division by zero
      {263, 100, {4, 249, 2, 9}},    // the smallest window: a short thumb
      {20, 5, {0, 6, 1, 6}},         // no whole row fits
  };
  for (const Case& c : cases) {
    ThumbMetrics m = thumb_metrics(c.list_height, c.frames);
    EXPECT_EQ(m.rows_per_page, c.m.rows_per_page) << c.list_height << "/" << c.frames;
    EXPECT_EQ(m.track_height, c.m.track_height) << c.list_height << "/" << c.frames;
    EXPECT_EQ(m.row_step, c.m.row_step) << c.list_height << "/" << c.frames;
    EXPECT_EQ(m.thumb_height, c.m.thumb_height) << c.list_height << "/" << c.frames;
  }
}

// [SECTION] THE PANEL ON A WORKSPACE

int g_loaded_frame = -1;
void record_load(int frame) { g_loaded_frame = frame; }

// Style choices as the prompts keep them, for the hooks.
bool g_options[kStyleGroups][kStyleMaxOptions];
bool option_on(int g, int o) { return g_options[g][o]; }
void clear_group(int g) {
  for (bool& o : g_options[g]) o = false;
}
void toggle_option(int g, int o) { g_options[g][o] = !g_options[g][o]; }

class LeftPanelTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    g_board_workers.load_frame = record_load;
    g_loaded_frame = -1;
    memset(g_options, 0, sizeof g_options);
    g_left_host = LeftPanelHost{};
    g_left_host.style_option_on = option_on;
    g_left_host.style_clear_group = clear_group;
    g_left_host.style_toggle_option = toggle_option;
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    ASSERT_EQ(create_frame("第二个文档", nullptr, -1, 0).selector, 0);
    ASSERT_EQ(create_frame("第三个文档", nullptr, -1, 0).selector, 0);
  }

  void TearDown() override {
    g_left_host = LeftPanelHost{};
    WorkspaceUiTest::TearDown();
  }

  // The panel shown as the document option shows it, built as the first
  // frame builds it.
  void show_panel() {
    int frame = g_board.frame;
    g_settings.doc[kDocLeftPanelOffset] = 1;
    mainboard_destroy();  // closes the frame
    mainboard_create();
    g_ui.now_ms = [] { return g_fake_now_ms; };
    g_ui.foreground = [] { return true; };
    board_open_frame(0, frame);
    ASSERT_TRUE(panel_in_stack(kPanelLeft));
  }

  void click_tab(int tab) {
    int x = g_left.tab_x[tab] + 5, y = g_left.tab_y[tab] + 10;
    move(x, y);
    click(x, y);
  }

  void show_frame_list() {
    show_panel();
    click_tab(kTabFrames);
    ASSERT_EQ(g_left.page, kPageFrames);
  }

  int row_top(int row) { return g_left.list_y + row * kRowPitch; }

  // Presses a second apart: no two of them make a double click.
  void press(int x, int y) {
    g_fake_now_ms += 1000;
    UiTest::press(x, y);
  }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }

  void double_click(int x, int y) {
    click(x, y);
    g_fake_now_ms += 100;
    UiTest::press(x, y);
    release(x, y);
  }

  void wheel(int x, int y, int delta) {
    input_push_mouse(MouseMessage{x, y, kMouseWheel, 0, delta});
    mouse_step();
  }
};

TEST_F(LeftPanelTest, DoubleClickSwitchesToAnotherFrame) {
  show_frame_list();
  int x = g_left.list_x + 40;
  double_click(x, row_top(2) + 20);
  EXPECT_EQ(g_loaded_frame, 2);
  EXPECT_LT(g_app.load_progress, 100.0f) << "the loader starts from zero";
}

TEST_F(LeftPanelTest, SwitchingIsRefusedWhileAFrameLoads) {
  show_frame_list();
  g_app.load_progress = 60.0f;
  double_click(g_left.list_x + 40, row_top(1) + 20);
  EXPECT_EQ(g_loaded_frame, -1);
  EXPECT_FALSE(leftpanel_switch_frame(1));
  EXPECT_EQ(g_loaded_frame, -1);
  g_app.load_progress = 100.0f;
  EXPECT_TRUE(leftpanel_switch_frame(1));
  EXPECT_EQ(g_loaded_frame, 1);
}

TEST_F(LeftPanelTest, DoubleClickOnTheCurrentFrameOrARowButtonDoesNotSwitch) {
  show_frame_list();
  double_click(g_left.list_x + 40, row_top(0) + 20);  // frame 0 is current
  EXPECT_EQ(g_loaded_frame, -1);
  double_click(g_left.origin_x + kRenHitDx + 5, row_top(1) + 10);  // its rename button
  EXPECT_EQ(g_loaded_frame, -1);
}

TEST_F(LeftPanelTest, RenameButtonRunsTheRenameCommandForItsFrame) {
  show_frame_list();
  int x = g_left.origin_x + kRenHitDx + 5, y = row_top(1) + 10;
  move(x, y);
  hover_step();
  EXPECT_EQ(g_left.hovered_row, 1);
  EXPECT_EQ(g_left.ren_state, 1);
  click(x, y);
  EXPECT_EQ(g_ui.last_command, kCmdRename);
  ASSERT_TRUE(rename_box_is_open());
}

TEST_F(LeftPanelTest, NewButtonOnADeletedSlotRunsTheNewFrameHereCommand) {
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    ASSERT_EQ(delete_frame(0, 1), 0);
  }
  show_frame_list();
  int x = g_left.origin_x + kNewHitDx + 10, y = row_top(1) + 10;
  move(x, y);
  hover_step();
  EXPECT_EQ(g_left.new_state, 1);
  EXPECT_EQ(g_left.ren_state, 0) << "a deleted slot has no rename button";
  click(x, y);
  EXPECT_EQ(g_ui.last_command, kCmdNewFrameHere);
  ASSERT_TRUE(box_is_open());
  EXPECT_EQ(g_box.type, kBoxNewFrame);
  EXPECT_EQ(g_box.value, 1);
  // The deleted slot cannot be switched to.
  box_close();
  double_click(g_left.list_x + 40, row_top(1) + 20);
  EXPECT_EQ(g_loaded_frame, -1);
}

TEST_F(LeftPanelTest, ContextMenuOnARowOffersWhatTheRowAllows) {
  show_frame_list();
  PanelSpot first = leftpanel_spot(g_left.list_x + 40, row_top(0) + 20);
  EXPECT_EQ(first.list, kListFrames);
  EXPECT_EQ(first.entry, 0);
  EXPECT_FALSE(first.deletable) << "the first frame stays";
  PanelSpot second = leftpanel_spot(g_left.list_x + 40, row_top(1) + 20);
  EXPECT_EQ(second.entry, 1);
  EXPECT_TRUE(second.deletable);
  EXPECT_EQ(leftpanel_spot(g_left.list_x + 40, row_top(5) + 20).entry, -1) << "below the rows";
}

TEST_F(LeftPanelTest, StatusBarIsHalfDoneHalfPaused) {
  // Frame 0 has 2 done and 2 paused nodes.
  const int statuses[] = {kStatusGreen, kStatusYellow, kStatusGreen, kStatusYellow};
  for (int i = 0; i < 4; ++i) {
    int v = node_create("便签", 400 + 300 * i, 300);
    ASSERT_GE(v, 0);
    node_set_field(v, kFieldStatus, statuses[i]);
  }
  show_frame_list();
  draw_status_bar(0);
  IMAGE* bar = g_left.status_bars[0];
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(getpixel(10, 3, bar) & 0xFFFFFF, kBarGreen & 0xFFFFFF);
  EXPECT_EQ(getpixel(133, 3, bar) & 0xFFFFFF, kBarGreen & 0xFFFFFF);
  EXPECT_EQ(getpixel(134, 3, bar) & 0xFFFFFF, kBarYellow & 0xFFFFFF);
  EXPECT_EQ(getpixel(260, 3, bar) & 0xFFFFFF, kBarYellow & 0xFFFFFF);
  EXPECT_EQ(getpixel(0, 0, bar) & 0xFFFFFF, 0u) << "corners are cut";
  EXPECT_EQ(getpixel(267, 6, bar) & 0xFFFFFF, 0u);
  // A frame without nodes has no bar at all.
  draw_status_bar(1);
  EXPECT_EQ(getpixel(100, 3, g_left.status_bars[1]) & 0xFFFFFF, 0u);
}

TEST_F(LeftPanelTest, RelayoutPutsTheCurrentFrameNearTheMiddle) {
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    for (int i = 3; i < 10; ++i) ASSERT_EQ(create_frame("文档", nullptr, -1, 0).selector, 0);
  }
  board_close_frame();
  board_open_frame(0, 7);
  g_app.window_height = 700;  // list height 363: 5 rows per page
  show_frame_list();
  EXPECT_EQ(g_left.rows_per_page, 5);
  EXPECT_EQ(g_left.frame_count, 10);
  EXPECT_EQ(g_left.top_row, 5);
  // Wheel up twice, then down past the end: the top row stops at the end.
  int x = g_left.list_x + 40, y = row_top(1);
  wheel(x, y, 120);
  wheel(x, y, 120);
  EXPECT_EQ(g_left.top_row, 3);
  for (int i = 0; i < 20; ++i) wheel(x, y, -120);
  EXPECT_EQ(g_left.thumb_offset, g_left.track_height - g_left.thumb_height);
  EXPECT_LE(g_left.top_row, 10);
}

TEST_F(LeftPanelTest, ThumbDragMovesTheListByRowSteps) {
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    for (int i = 3; i < 30; ++i) ASSERT_EQ(create_frame("文档", nullptr, -1, 0).selector, 0);
  }
  show_frame_list();
  ASSERT_EQ(g_left.frame_count, 30);
  ASSERT_LT(g_left.thumb_height, g_left.track_height);
  int x = g_left.origin_x + kScrollDx + 5, y = g_left.list_y + g_left.thumb_offset + 5;
  move(x, y);
  press(x, y);
  int step = g_left.row_step;
  move(x, y + 3 * step + 1);
  EXPECT_EQ(g_left.top_row, 3);
  EXPECT_EQ(g_left.thumb_offset, 3 * step);
  move(x, y + 2000);  // past the end of the track
  EXPECT_EQ(g_left.top_row, 30 - g_left.rows_per_page);
  EXPECT_EQ(g_left.thumb_offset, g_left.track_height - g_left.thumb_height);
  release(x, y + 2000);
}

TEST_F(LeftPanelTest, F1TogglesThePagesAndTheWritingPanels) {
  show_panel();
  EXPECT_EQ(g_left.page, kPageCreation);
  EXPECT_TRUE(panel_in_stack(kPanelAssistants));
  EXPECT_EQ(g_settings.doc[kDocWritingModeOffset], 1);
  key_command(kKeyF1);
  EXPECT_EQ(g_left.page, kPageFrames);
  EXPECT_FALSE(panel_in_stack(kPanelAssistants));
  EXPECT_EQ(g_settings.doc[kDocWritingModeOffset], 0);
  key_command(kKeyF1);
  EXPECT_EQ(g_left.page, kPageCreation);
  EXPECT_TRUE(panel_in_stack(kPanelAssistants));
}

TEST_F(LeftPanelTest, StyleButtonsToggleAndClearTheirGroup) {
  show_panel();
  // Writing style (group 2): "严谨" at x 42, "浪漫" at x 192, row y 336.
  int y = g_left.list_y + 336 + 10;
  click(g_left.list_x + 42 + 10, y);
  click(g_left.list_x + 192 + 10, y);
  EXPECT_TRUE(g_options[2][0]);
  EXPECT_TRUE(g_options[2][3]);
  click(g_left.list_x + 42 + 10, y);
  EXPECT_FALSE(g_options[2][0]) << "a second click takes the choice back";
  click(g_left.list_x + 10, y);  // the group's clear button
  EXPECT_FALSE(g_options[2][3]);
  // A press on one button and a release on another is no click.
  press(g_left.list_x + 42 + 10, y);
  release(g_left.list_x + 84 + 10, y);
  EXPECT_FALSE(g_options[2][0]);
  EXPECT_FALSE(g_options[2][1]);
}

// A window too short for the whole creation page: the wheel brings the
// last style row into the list, where a click chooses its option; the
// wheel stops at the page's ends, and a tall window does not scroll.
TEST_F(LeftPanelTest, TheWheelScrollsTheCreationPageOfAShortWindow) {
  g_app.window_height = 700;  // list height 363, the page needs 443
  show_panel();
  ASSERT_EQ(g_left.page, kPageCreation);
  int x = g_left.list_x + 96 + 10;  // "小红书" of the body style (group 3), row y 409
  int list_bottom = g_left.list_y + g_left.list_height;
  ASSERT_GT(g_left.list_y + 409, list_bottom) << "the row starts below the list";
  click(x, list_bottom - 5);
  EXPECT_FALSE(g_options[3][1]);
  for (int i = 0; i < 10; ++i) wheel(x, g_left.list_y + 100, -120);
  EXPECT_EQ(g_left.creation_scroll, 443 - g_left.list_height) << "stops at the page's end";
  click(x, g_left.list_y + 409 - g_left.creation_scroll + 10);
  EXPECT_TRUE(g_options[3][1]);
  for (int i = 0; i < 10; ++i) wheel(x, g_left.list_y + 100, 120);
  EXPECT_EQ(g_left.creation_scroll, 0);

  g_app.window_height = 950;
  leftpanel_relayout(g_app.window_width, g_app.window_height);
  wheel(x, g_left.list_y + 100, -120);
  EXPECT_EQ(g_left.creation_scroll, 0) << "the whole page fits";
}

TEST_F(LeftPanelTest, AvatarKeepsTheCentredSquare) {
  snprintf(g_app.base_dir, sizeof g_app.base_dir, "%s", dir_.c_str());
  // 200 x 100: 50 red | 100 green | 50 blue.
  IMAGE* wide = makeimage(200, 100);
  fillcolor(0xFFFF0000, wide);
  fillbox(0, 0, 50, 100, wide);
  fillcolor(0xFF00FF00, wide);
  fillbox(50, 0, 150, 100, wide);
  fillcolor(0xFF0000FF, wide);
  fillbox(150, 0, 200, 100, wide);
  std::string source = dir_ + "/wide.png";
  ASSERT_EQ(writepng(wide, source.c_str()), 0);
  dropimage(wide);
  show_panel();
  ASSERT_EQ(set_avatar_from(source.c_str()), 0);
  IMAGE* saved = makeimage();
  ASSERT_EQ(getimage(saved, (dir_ + "/assets/head.png").c_str(), 0, 0), 0);
  EXPECT_EQ(imagewidth(saved), kAvatarSize);
  EXPECT_EQ(imageheight(saved), kAvatarSize);
  const int probes[][2] = {{0, 0}, {89, 0}, {0, 89}, {89, 89}, {45, 45}};
  for (const auto& p : probes)
    EXPECT_EQ(getpixel(p[0], p[1], saved) & 0xFFFFFF, 0x00FF00u) << p[0] << "," << p[1];
  dropimage(saved);
  EXPECT_EQ(set_avatar_from((dir_ + "/missing.png").c_str()), -1);
}

TEST_F(LeftPanelTest, ListItemCommandsSwitchFrames) {
  show_frame_list();
  EXPECT_STREQ(command_text(kCmdListItem + 1), "第二个文档");
  run_command_in(kCmdListItem + 2, kPanelLeft, 0, 0);
  EXPECT_EQ(g_loaded_frame, 2);
}

}  // namespace
