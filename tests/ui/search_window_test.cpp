// The search window in a main window over a real board, driven as a user
// drives it: Ctrl+F, typed keys (double-byte characters as their two key
// codes), Enter, clicks on the drop-downs, the button and the result rows,
// Esc.
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/search.h"
#include "tests/ui/workspace_fixture.h"
#include "ui/search_window.h"

namespace {

class SearchWindowTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    search_register_panel();
  }

  void keys(const char* text) {
    for (const char* p = text; *p; ++p) type(static_cast<unsigned char>(*p));
    while (queued_keys() > 0) keyboard_step();
  }
  void key(int code) {
    type(code);
    keyboard_step();
  }
  void open_search() {
    key(kKeyCtrlF);
    ASSERT_TRUE(panel_in_stack(kPanelSearch));
    draw_frame();  // places the window
  }
  void click_in(int dx, int dy) {
    int x = g_search_window.left + dx, y = g_search_window.top + dy;
    move(x, y);
    click(x, y);
  }
  int row_y(int row) { return kSearchListTop + row * kSearchRowHeight + kSearchRowHeight / 2; }
};

TEST_F(SearchWindowTest, TypedTextEnterAndAClickOnAResultSelectsTheNode) {
  int a = node_create("证人张三", 0, 0);
  int b = node_create("物证", 900, 300);
  ASSERT_GE(b, 0);
  open_search();
  keys("张三");
  EXPECT_STREQ(g_search.text, "张三");
  key(13);
  EXPECT_EQ(g_search.count, 1);
  EXPECT_STREQ(g_search.count_text, "1 个结果");
  board_select(b);
  click_in(60, row_y(0));
  EXPECT_EQ(board_selected_view(), a);
  // A right press on the row names the node for the menu's commands.
  int x = g_search_window.left + 60, y = g_search_window.top + row_y(0);
  EXPECT_EQ(panel_spot(kPanelSearch, x, y).node, a);
  EXPECT_EQ(panel_spot(kPanelSearch, x, y).entry, 0);
}

TEST_F(SearchWindowTest, TypingStopsAtTwentyFiveBytesAndEscClearsSelectAllThenCloses) {
  open_search();
  keys("abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(g_search.length, 25);
  keys("证");
  EXPECT_EQ(g_search.length, 25);
  key(1);  // Ctrl+A
  EXPECT_TRUE(g_search.select_all);
  key(kKeyEsc);
  EXPECT_FALSE(g_search.select_all);
  EXPECT_TRUE(panel_in_stack(kPanelSearch));
  key(1);
  key(8);  // Backspace with select-all clears the text
  EXPECT_EQ(g_search.length, 0);
  key(kKeyEsc);
  EXPECT_FALSE(panel_in_stack(kPanelSearch));
}

TEST_F(SearchWindowTest, ScopeAndHistoryDropDownsAndTheSearchButton) {
  node_create("便签一", 0, 0);
  NodeAddress f = create_frame("第二个文档", nullptr, -1, 0);
  ASSERT_EQ(f.selector, 0);
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  NodeAddress other = create_node_record("便签二", stamp, 0, f.frame);
  ASSERT_EQ(other.selector, 0);
  open_search();
  keys("便签");
  click_in(kSearchButtonX + 10, kSearchButtonY + 10);
  EXPECT_EQ(g_search.count, 1) << "the open frame only";
  // The scope drop-down: its second row is "全部".
  click_in(kSearchScopeX + 20, kSearchScopeY + 10);
  click_in(kSearchScopeX + 20, kSearchScopeY + kSearchScopeHeight + kSearchDropRowHeight + 10);
  EXPECT_EQ(g_search.scope, kScopeAll);
  key(13);
  EXPECT_EQ(g_search.count, 2);
  // Another search, then the history's second row brings back "便签".
  key(1);
  keys("没有");
  key(13);
  EXPECT_EQ(g_search.count, 0);
  EXPECT_STREQ(g_search.count_text, "0 个结果");
  click_in(kSearchHistoryX + 5, kSearchBoxY + 10);
  click_in(20, kSearchBoxY + kSearchBoxHeight + kSearchDropRowHeight + 10);
  EXPECT_STREQ(g_search.text, "便签");
  EXPECT_EQ(g_search.count, 2);
  // "跳转(J)" in the menu of the result in the other frame asks the board
  // to open that frame and jump there.
  int x = g_search_window.left + 60, y = g_search_window.top + row_y(1);
  move(x, y);
  input_push_mouse(MouseMessage{x, y, kMouseUp, kButtonRight, 0});
  mouse_step();
  ASSERT_TRUE(menu_open());
  const ContextMenu& m = mb()->menu;
  int jy = m.item_y[kCmdJump] + 5;
  move(m.left + 50, jy);
  press(m.left + 50, jy);
  release(m.left + 50, jy);
  hover_step();
  EXPECT_TRUE(g_board.jump_pending);
  EXPECT_EQ(memcmp(g_board.jump_stamp + kStampRandomOffset, stamp + kStampRandomOffset, 2), 0);
}

TEST_F(SearchWindowTest, TheBottomEdgeResizesNotBelow300AndTheListScrolls) {
  for (int i = 0; i < 30; ++i) node_create("便签", 100 + i * 10, 200);
  open_search();
  keys("便签");
  key(13);
  ASSERT_EQ(g_search.count, 30);
  int x = g_search_window.left + 100, y = g_search_window.top + kSearchMinHeight - 2;
  move(x, y);
  press(x, y);
  move(x, y - 100);
  release(x, y - 100);
  EXPECT_EQ(g_search_window.height, kSearchMinHeight);
  press(x, y);
  move(x, y + 90);
  release(x, y + 90);
  EXPECT_EQ(g_search_window.height, kSearchMinHeight + 90);
  int rows = search_visible_rows();
  input_push_mouse(MouseMessage{x, g_search_window.top + 150, kMouseWheel, 0, -120 * 100});
  mouse_step();
  EXPECT_EQ(g_search_window.first_row, 30 - rows);
}

}  // namespace
