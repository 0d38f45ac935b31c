// Boxes anchored at a node or at the mouse (the new-note box, the rename
// box, a card's menu with its colour rows) lie wholly inside the window
// wherever they are anchored, the four corners included, in the largest
// window of the fixture and in the smallest the program allows.
#include <string>
#include <vector>

#include "board/board.h"
#include "tests/ui/workspace_fixture.h"
#include "ui/dialogs.h"

namespace {

struct WindowSize {
  int w, h;
};
constexpr WindowSize kSizes[] = {{1800, 950}, {800, 600}};

struct Corner {
  const char* name;
  int x, y;
};
// Two pixels in from each corner of a window of w x h.
std::vector<Corner> corners(int w, int h) {
  return {{"top left", 2, 2},
          {"top right", w - 3, 2},
          {"bottom left", 2, h - 3},
          {"bottom right", w - 3, h - 3}};
}

class AnchorTest : public WorkspaceUiTest {
 protected:
  void TearDown() override {
    at_size(kW, kH);
    WorkspaceUiTest::TearDown();
  }
  void at_size(int w, int h) {
    g_app.window_width = w;
    g_app.window_height = h;
    relayout(w, h);
  }
  void expect_inside(int l, int t, int r, int b, const char* what, const Corner& c) {
    const int w = g_app.window_width, h = g_app.window_height;
    SCOPED_TRACE(std::string(what) + " at the " + c.name + " of " + std::to_string(w) + " x " +
                 std::to_string(h));
    EXPECT_GE(l, 0);
    EXPECT_GE(t, 0);
    EXPECT_LE(r, w);
    EXPECT_LE(b, h);
    EXPECT_GT(r - l, 0);
    EXPECT_GT(b - t, 0);
  }
};

TEST_F(AnchorTest, NewNoteBoxAnchoredAtACornerStaysInside) {
  for (const WindowSize& s : kSizes) {
    at_size(s.w, s.h);
    for (const Corner& c : corners(s.w, s.h)) {
      box_open(kBoxNewNote, kNoteKind, c.x, c.y);
      ASSERT_TRUE(box_is_open());
      expect_inside(g_box.left, g_box.top, g_box.right, g_box.bottom, "new-note box", c);
      // Its OK button is inside it, where a click reaches it.
      EXPECT_GE(g_box.ok.x, g_box.left) << c.name;
      EXPECT_LE(g_box.ok.x, g_box.right) << c.name;
      EXPECT_LE(g_box.ok.y, g_box.bottom) << c.name;
      box_close();
    }
  }
}

TEST_F(AnchorTest, RenameBoxAtANodeInACornerStaysInside) {
  for (const WindowSize& s : kSizes) {
    at_size(s.w, s.h);
    for (const Corner& c : corners(s.w, s.h)) {
      int v = node_create("角落", c.x, c.y);
      ASSERT_GE(v, 0);
      // The node itself lies inside the board; the rename box opens at the
      // mouse on its title, and at the corner itself.
      int x = view_x(v) + 10, y = view_y(v) + 10;
      rename_box_open(kHitNodeBase + v, x, y);
      ASSERT_TRUE(rename_box_is_open()) << c.name;
      expect_inside(g_rename.left, g_rename.top, g_rename.right, g_rename.bottom, "rename box", c);
      rename_box_close();
      rename_box_open(kHitNodeBase + v, c.x, c.y);
      expect_inside(g_rename.left, g_rename.top, g_rename.right, g_rename.bottom, "rename box", c);
      rename_box_close();
      ASSERT_EQ(node_delete(v), 0);
    }
  }
}

// A card's menu (its colour rows 灰色…黄色 first) opened at the mouse in a
// corner, with every row's place inside it.
TEST_F(AnchorTest, CardMenuWithItsColoursOpenedInACornerStaysInside) {
  for (const WindowSize& s : kSizes) {
    at_size(s.w, s.h);
    for (const Corner& c : corners(s.w, s.h)) {
      int v = node_create("菜单", c.x, c.y);
      ASSERT_GE(v, 0);
      ASSERT_GT(open_context_menu(kHitNodeBase + v, c.x, c.y, kMenuOpen), 4) << c.name;
      const ContextMenu& m = mb()->menu;
      expect_inside(m.left, m.top, m.right, m.bottom, "card menu", c);
      for (int i = 0; i < m.item_count; ++i) {
        int id = m.items[i].command;
        EXPECT_GE(m.item_y[id], m.top) << c.name << " row " << i;
        EXPECT_LE(m.item_y[id] + kMenuItemHeight, m.bottom) << c.name << " row " << i;
      }
      close_context_menu();
      ASSERT_EQ(node_delete(v), 0);
    }
  }
}

// A menu taller than the window keeps its top row reachable.
TEST(MenuPlaceTest, AMenuTallerThanTheWindowStartsAtItsTop) {
  ContextMenu m{};
  m.left = 700;
  m.top = 500;
  m.right = m.left + kMenuWidth;
  m.bottom = m.top + 30 * kMenuItemHeight;
  place_menu(&m, 800, 600);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.right, 800);
  EXPECT_EQ(m.right - m.left, kMenuWidth);
  EXPECT_EQ(m.bottom - m.top, 30 * kMenuItemHeight);
}

}  // namespace
