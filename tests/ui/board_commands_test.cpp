// Commands on the nodes of a real board, run the way a user runs them: the
// node's context menu opened with a right click and an item clicked or its
// accelerator typed, or a tool-strip button clicked. The board stands on a
// fresh workspace in a temporary directory; what the commands change is
// checked in memory and in the node files.
#include <string>
#include <vector>

#include "board/board.h"
#include "tests/ui/workspace_fixture.h"

namespace {

class BoardUiTest : public WorkspaceUiTest {
 protected:
  std::vector<int> offered() {
    const ContextMenu& m = mb()->menu;
    std::vector<int> out;
    for (int i = 0; i < m.item_count; ++i) out.push_back(m.items[i].command);
    return out;
  }

  std::vector<int> strengths(const uint8_t* rec) {
    std::vector<int> out;
    for (int i = 0; i < node_link_count(rec); ++i)
      out.push_back(rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0));
    return out;
  }

  void click_strip(int button) {
    const Button& b = mb()->strip.buttons[button];
    click(b.x + 5, b.y + 5);
  }
};

// A card A whose body lists its links to B and C; the three do not overlap.
class LinkListTest : public BoardUiTest {
 protected:
  void SetUp() override {
    BoardUiTest::SetUp();
    a_ = node_create("A", 0, 0);  // the first note goes beside the centre
    b_ = node_create("B", 1300, 200);
    c_ = node_create("C", 400, 650);
    ASSERT_GE(c_, 0);
    link_toggle(view_address(a_), view_address(b_), 0);
    link_toggle(view_address(a_), view_address(c_), 0);
    view_record(a_)[kNodeDisplayModeOffset] = kDisplayLinks;
    board_save_view(a_);
  }

  int row_x() const { return view_x(a_) + kCardWidth / 2; }
  int row_y(int row) const {
    return view_y(a_) + kCardHeaderHeight + kLinkListTop + row * kLinkRowHeight +
           kLinkRowHeight / 2;
  }

  int a_ = -1, b_ = -1, c_ = -1;
};

const std::vector<int> kLinkLineItems = {kCmdStatusGrey,   kCmdStatusGreen, kCmdStatusRed,
                                         kCmdStatusYellow, kCmdLinkLoose,   kCmdLinkTight,
                                         kCmdLink,         kCmdJump};

}  // namespace

TEST_F(LinkListTest, LinkLineMenuSetsTheStrengthOfTheLinkUnderIt) {
  struct Step {
    int row;
    CommandId command;
    std::vector<int> after;  // A's links to B and C
  } steps[] = {
      {1, kCmdLinkTight, {kLinkLoose, kLinkTight}},
      {0, kCmdLinkTight, {kLinkTight, kLinkTight}},
      {1, kCmdLinkLoose, {kLinkTight, kLinkLoose}},
      {0, kCmdLinkTight, {kLinkTight, kLinkLoose}},  // already tight: stays
  };
  for (const Step& s : steps) {
    right_click(row_x(), row_y(s.row));
    ASSERT_TRUE(menu_open()) << "row " << s.row;
    EXPECT_EQ(offered(), kLinkLineItems) << "row " << s.row;
    choose(s.command);
    EXPECT_FALSE(menu_open());
    EXPECT_EQ(g_ui.last_command, s.command);
    EXPECT_EQ(strengths(view_record(a_)), s.after) << "row " << s.row;
    EXPECT_EQ(strengths(node_file(a_).data()), s.after) << "row " << s.row << ", on disk";
  }
  // The links back to A are links of their own.
  EXPECT_EQ(strengths(view_record(b_)), std::vector<int>{kLinkLoose});
  EXPECT_EQ(strengths(view_record(c_)), std::vector<int>{kLinkLoose});
}

TEST_F(LinkListTest, LinkLineMenuOnlyOverALinkOfAListingCard) {
  struct Case {
    const char* where;
    int display;
    int y;
    bool link_line;
  } cases[] = {
      {"first row", kDisplayLinks, row_y(0), true},
      {"last row", kDisplayLinks, row_y(1), true},
      {"below the last row", kDisplayLinks, row_y(2), false},
      {"the body's top margin", kDisplayLinks, view_y(a_) + kCardHeaderHeight + 2, false},
      {"a card showing its text", kDisplayText, row_y(0), false},
  };
  for (const Case& c : cases) {
    view_record(a_)[kNodeDisplayModeOffset] = static_cast<uint8_t>(c.display);
    right_click(row_x(), c.y);
    ASSERT_TRUE(menu_open()) << c.where;
    EXPECT_EQ(offered() == kLinkLineItems, c.link_line) << c.where;
    key_command(kKeyEsc);
  }
}

TEST_F(LinkListTest, JumpOnALinkLineGoesToItsTarget) {
  board_select(a_);
  right_click(row_x(), row_y(1));
  ASSERT_EQ(offered(), kLinkLineItems);
  key_command('j');
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_board.order[0], c_) << "the target is selected";
  EXPECT_EQ(view_x(c_), kW / 2 - kJumpDx);
  EXPECT_EQ(view_y(c_), kH / 2 - kJumpDy);
}

TEST_F(BoardUiTest, ShowButtonShowsAndHidesTheSelectedNode) {
  int v = node_create("卡", 0, 0);
  ASSERT_EQ(board_selected_view(), v);
  struct Step {
    const char* what;
    int rep;
  } steps[] = {{"hides a card's content", kRepTitle},
               {"shows it again", kRepCard},
               {"hides it again", kRepTitle}};
  for (const Step& s : steps) {
    click_strip(kStripShow);
    EXPECT_EQ(view_rep(v), s.rep) << s.what;
    EXPECT_EQ(rec_u16(node_file(v).data(), kNodeRepresentationOffset), s.rep) << s.what;
  }
  click_strip(kStripShow);
  ASSERT_EQ(view_rep(v), kRepCard);
  // Zoomed out every node is a title bar and the button does nothing; back
  // at scale 1 the card comes back.
  ASSERT_TRUE(board_zoom_start(-1));
  while (board_zoom_frame()) {
  }
  click_strip(kStripShow);
  EXPECT_EQ(view_rep(v), kRepTitle);
  ASSERT_TRUE(board_zoom_start(1));
  while (board_zoom_frame()) {
  }
  EXPECT_EQ(view_rep(v), kRepCard);
}

TEST_F(BoardUiTest, NodeMenuFollowsTheRepresentationAndTheScale) {
  int v = node_create("卡", 0, 0);
  ASSERT_EQ(node_show_content(v, false), 0);  // shown as a title bar
  auto centre = [v](int* x, int* y) {
    const BoardView& view = g_board.views[v];
    *x = (view.left + view.right) / 2;
    *y = (view.top + view.bottom) / 2;
  };
  int x, y;
  centre(&x, &y);
  open_context_menu(kHitNodeBase + v, x, y, kMenuOpen);
  EXPECT_EQ(offered(),
            (std::vector<int>{kCmdStatusGrey, kCmdStatusGreen, kCmdStatusRed, kCmdStatusYellow,
                              kCmdLink, kCmdRename, kCmdPin, kCmdEdit, kCmdDeleteNode}));
  ASSERT_TRUE(board_zoom_start(-1));
  while (board_zoom_frame()) {
  }
  ASSERT_NE(board_scale(), 1.0f);
  centre(&x, &y);
  open_context_menu(kHitNodeBase + v, x, y, kMenuOpen);
  EXPECT_EQ(offered(),
            (std::vector<int>{kCmdStatusGrey, kCmdStatusGreen, kCmdStatusRed, kCmdStatusYellow,
                              kCmdLink, kCmdRename, kCmdPin, kCmdDeleteNode}))
      << "show and hide only at scale 1";
}

// Cards panned up past the board's top edge are cut there: the band above
// the board (the top bar and the corner left of it) looks as it does with
// no card at all.
TEST_F(BoardUiTest, CardsPannedPastTheTopAreCutAtTheBoardEdge) {
  EXPECT_FALSE(draw_frame());
  std::vector<uint32_t> empty_band;
  for (int y = 0; y < kBoardTop; ++y)
    for (int x = 0; x < kW; ++x) empty_band.push_back(getpixel(x, y, g_app.canvas) & 0xFFFFFF);

  node_create("A", 0, 0);
  int v = node_create("B", 150, 300);
  ASSERT_GE(v, 0);
  int ax = 0, ay = 0;
  board_pan_by(60 - view_x(v), kBoardTop / 2 - view_y(v), &ax, &ay);
  ASSERT_LT(view_y(v), kBoardTop - 10) << "the card must reach into the band";
  ASSERT_LT(view_x(v), kTopBarLeft - 60);
  EXPECT_FALSE(draw_frame());

  int differing = 0;
  for (int y = 0, i = 0; y < kBoardTop; ++y)
    for (int x = 0; x < kW; ++x, ++i)
      if ((getpixel(x, y, g_app.canvas) & 0xFFFFFF) != empty_band[i]) differing++;
  EXPECT_EQ(differing, 0);
}
