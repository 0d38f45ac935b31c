// Boxes anchored at a node or at the mouse (the new-note box, the rename
// box) lie wholly inside the window wherever they are anchored, the four
// corners included.
#include "board/board.h"
#include "tests/board/board_workspace.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialogs.h"

namespace {

struct Corner {
  const char* name;
  int x, y;
};
constexpr Corner kCorners[] = {{"top left", 2, 2},
                               {"top right", 1797, 2},
                               {"bottom left", 2, 947},
                               {"bottom right", 1797, 947}};

class AnchorTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workers_reset();
    open_workspace_board(&dir_);
  }
  void TearDown() override {
    close_board(dir_);
    UiTest::TearDown();
  }
  void expect_inside(int l, int t, int r, int b, const char* what, const Corner& c) {
    EXPECT_GE(l, 0) << what << " at the " << c.name;
    EXPECT_GE(t, 0) << what << " at the " << c.name;
    EXPECT_LE(r, kW) << what << " at the " << c.name;
    EXPECT_LE(b, kH) << what << " at the " << c.name;
    EXPECT_GT(r - l, 0) << what;
  }
  std::string dir_;
};

TEST_F(AnchorTest, NewNoteBoxAnchoredAtACornerStaysInside) {
  for (const Corner& c : kCorners) {
    box_open(kBoxNewNote, kNoteKind, c.x, c.y);
    ASSERT_TRUE(box_is_open());
    expect_inside(g_box.left, g_box.top, g_box.right, g_box.bottom, "new-note box", c);
    // Its OK button is inside it, where a click reaches it.
    EXPECT_GE(g_box.ok.x, g_box.left) << c.name;
    EXPECT_LE(g_box.ok.y, g_box.bottom) << c.name;
    box_close();
  }
}

TEST_F(AnchorTest, RenameBoxAtANodeInACornerStaysInside) {
  for (const Corner& c : kCorners) {
    int v = node_create("角落", c.x, c.y);
    ASSERT_GE(v, 0);
    // The node itself lies inside the board; the rename box opens at the
    // mouse on its title.
    int x = view_x(v) + 10, y = view_y(v) + 10;
    rename_box_open(kHitNodeBase + v, x, y);
    ASSERT_TRUE(rename_box_is_open()) << c.name;
    expect_inside(g_rename.left, g_rename.top, g_rename.right, g_rename.bottom, "rename box", c);
    rename_box_close();
    rename_box_open(kHitNodeBase + v, c.x, c.y);
    expect_inside(g_rename.left, g_rename.top, g_rename.right, g_rename.bottom, "rename box", c);
    rename_box_close();
  }
}

}  // namespace
