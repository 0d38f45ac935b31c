// Switching frames as the running program does it: the loader works on its
// own thread, so it may start only after the main window has drawn a frame
// or two, and the board opens the new frame from the frame loop. Driven by
// double clicks on the left panel's frame list and by a click on a search
// result in another frame.
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/search.h"
#include "board/workers.h"
#include "tests/ui/workspace_fixture.h"
#include "ui/leftpanel.h"
#include "ui/search_window.h"

namespace {

// The loader as a thread that has not started yet: the request waits until
// the test lets it run.
int g_requested_frame = -1;
void request_load(int frame) { g_requested_frame = frame; }

constexpr int kMaxLoadFrames = 50;

class FrameSwitchTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    search_register_panel();
    g_board_workers.load_frame = request_load;
    g_requested_frame = -1;
    {
      std::lock_guard<std::recursive_mutex> hold(StoreLock);
      ASSERT_EQ(create_frame("空白文档", nullptr, -1, 0).selector, 0);
      ASSERT_EQ(create_frame("现场勘查", nullptr, -1, 0).selector, 0);
    }
    ASSERT_GE(node_create("证人张三", 300, 250), 0);
    // Frame 2 gets two notes; the evidence lies far from the jump spot.
    board_close_frame();
    board_open_frame(0, 2);
    ASSERT_GE(node_create("血迹照片", 300, 250), 0);
    evidence_ = node_create("物证：匕首", 900, 600);
    ASSERT_GE(evidence_, 0);
    board_close_frame();
    board_open_frame(0, 0);
  }
  // The left panel on its frame list page, as the document option shows it.
  void show_frame_list() {
    g_settings.doc[kDocLeftPanelOffset] = 1;
    mainboard_destroy();  // closes the frame
    mainboard_create();
    g_ui.now_ms = [] { return g_fake_now_ms; };
    g_ui.foreground = [] { return true; };
    board_open_frame(0, 0);
    ASSERT_TRUE(panel_in_stack(kPanelLeft));
    int x = g_left.tab_x[kTabFrames] + 5, y = g_left.tab_y[kTabFrames] + 10;
    move(x, y);
    click(x, y);
    ASSERT_EQ(g_left.page, kPageFrames);
  }

  // One pass of the frame loop: input only once the load is done, then the
  // drawing, which runs the board's load step.
  void loop_once() {
    hover_step();
    if (g_app.load_progress >= 100.0f) {
      keyboard_step();
      mouse_step();
    }
    draw_frame();
  }

  // The loader starts after `late` frames, then the loop runs until the
  // board is open again.
  void finish_load(int late) {
    for (int i = 0; i < late; ++i) loop_once();
    ASSERT_GE(g_requested_frame, 0) << "no load was asked for";
    int frame = g_requested_frame;
    g_requested_frame = -1;
    load_frame_now(frame);
    for (int i = 0; i < kMaxLoadFrames && !(g_board.open && g_app.load_progress >= 100.0f); ++i)
      loop_once();
    ASSERT_TRUE(g_board.open);
    ASSERT_GE(g_app.load_progress, 100.0f);
  }

  void double_click_row(int frame) {
    int x = g_left.list_x + 40, y = g_left.list_y + (frame - g_left.top_row) * kRowPitch + 20;
    g_fake_now_ms += 1000;
    move(x, y);
    click(x, y);
    g_fake_now_ms += 100;
    click(x, y);
  }

  int evidence_ = -1;
};

TEST_F(FrameSwitchTest, DoubleClickOnAFrameRowOpensThatFrame) {
  show_frame_list();
  struct Step {
    int frame, views;
  } steps[] = {{1, 0}, {2, 2}, {0, 1}};  // an empty frame, one with notes, back
  for (int late : {0, 1, 3}) {
    for (const Step& s : steps) {
      double_click_row(s.frame);
      finish_load(late);
      EXPECT_EQ(g_board.frame, s.frame) << "loader " << late << " frames late";
      EXPECT_EQ(board_current_frame(), s.frame);
      EXPECT_EQ(g_store.selected_frame[0], s.frame);
      EXPECT_EQ(g_board.count, s.views);
    }
  }
}

TEST_F(FrameSwitchTest, SearchResultInAnotherFrameOpensItAndJumpsToTheNode) {
  key_command(kKeyCtrlF);
  ASSERT_TRUE(panel_in_stack(kPanelSearch));
  draw_frame();
  g_search.scope = kScopeAll;
  for (const char* p = "匕首"; *p; ++p) type(static_cast<unsigned char>(*p));
  type(13);
  while (queued_keys() > 0) keyboard_step();
  ASSERT_EQ(g_search.count, 1);
  EXPECT_EQ(g_search.results[0].node.frame, 2);
  int x = g_search_window.left + 60,
      y = g_search_window.top + kSearchListTop + kSearchRowHeight / 2;
  move(x, y);
  click(x, y);
  finish_load(2);
  EXPECT_EQ(g_board.frame, 2);
  EXPECT_EQ(board_selected_view(), evidence_);
  EXPECT_EQ(view_x(evidence_), kW / 2 - kJumpDx);
  EXPECT_EQ(view_y(evidence_), kH / 2 - kJumpDy);
}

}  // namespace
