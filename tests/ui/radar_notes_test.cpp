// Sticky notes made in one step, as the user makes them: the board's menu,
// Ctrl+N and the tool strip's note button, with and without the quick-note
// option; and the note radar drawn on the board of a main window.
#include <string>

#include "board/board.h"
#include "core/settings.h"
#include "tests/ui/workspace_fixture.h"
#include "ui/dialogs.h"
#include "ui/radar.h"

namespace {

class NotesTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    radar_reset();
    first_ = node_create("第一个", 0, 0);
    ASSERT_GE(first_, 0);
  }
  int first_ = -1;
};

TEST_F(NotesTest, AQuickNoteFromTheMenuLandsWhereTheMenuWasOpened) {
  set_option(kOptionQuickNote, true);
  right_click(1300, 700);
  ASSERT_TRUE(menu_open());
  int before = g_board.count;
  choose(kCmdNewNote);
  ASSERT_EQ(g_board.count, before + 1);
  int v = g_board.count - 1;
  EXPECT_EQ(view_x(v), 1300);
  EXPECT_EQ(view_y(v), 700);
  EXPECT_EQ(node_kind(view_record(v)), kKindStickyNote);
  EXPECT_STREQ(node_title(view_record(v)), "");
}

TEST_F(NotesTest, WithoutTheOptionCtrlNAsksForTheTitleFirst) {
  set_option(kOptionQuickNote, false);
  int before = g_board.count;
  move(900, 600);
  type(kKeyCtrlN);
  keyboard_step();
  EXPECT_EQ(g_board.count, before);
  EXPECT_TRUE(box_is_open());
}

TEST_F(NotesTest, TheToolStripButtonPutsAQuickNoteBesideTheCentre) {
  set_option(kOptionQuickNote, true);
  // The first note leaves the spot, where a new note would otherwise step aside.
  view_move_to(first_, 300.0f, 600.0f);
  const Button& b = mb()->strip.buttons[kStripAddCase];
  move(b.x + 5, b.y + 5);
  click(b.x + 5, b.y + 5);
  hover_step();
  int v = g_board.count - 1;
  ASSERT_NE(v, first_);
  EXPECT_EQ(view_x(v), kW / 2 - kFirstNodeDx);
  EXPECT_EQ(view_y(v), kH / 2 - kFirstNodeDy);
}

// Pixels of the radar's start colour on the canvas below the tool strip.
int radar_pixels() {
  int n = 0;
  for (int y = 150; y < 900; ++y)
    for (int x = 0; x < 1800; ++x) n += (getpixel(x, y, g_app.canvas) & 0xFFFFFF) == 0x1E84D2;
  return n;
}

TEST_F(NotesTest, TheRadarCirclesTheFrontNodeOnlyWithTheOptionOn) {
  set_option(kOptionNoteRadar, false);
  g_app.foreground_rate = 30;
  draw_frame();
  int without = radar_pixels();  // the colour shows elsewhere in the window too
  EXPECT_EQ(g_radar.owner, kRadarNoOwner);
  set_option(kOptionNoteRadar, true);
  draw_frame();
  EXPECT_EQ(g_radar.owner, board_topmost_view());
  EXPECT_EQ(g_app.rate_mode, kRateModeTimedIndex) << "the pulse keeps the frame rate up";
  EXPECT_GT(radar_pixels(), without) << "the first circle, in the start colour";
  EXPECT_FLOAT_EQ(g_radar.views[board_topmost_view()].radius, 1.0f + kRadarGrowth);
}

}  // namespace
