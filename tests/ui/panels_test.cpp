// Panel stack and focus.
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace {

std::vector<int> stack() { return std::vector<int>(g_ui.stack, g_ui.stack + g_ui.stack_count); }

void fill(std::initializer_list<int> ids) {
  for (int id : ids) append_panel(id);
}

}  // namespace

TEST(PanelStack, AppendRemoveRaiseKeepOrderAndFlags) {
  ui_state_reset();
  fill({4, 7, 8, 12});
  EXPECT_EQ(stack(), (std::vector<int>{4, 7, 8, 12}));

  EXPECT_EQ(append_panel(7), 1) << "an id already there stays where it is";
  EXPECT_EQ(stack(), (std::vector<int>{4, 7, 8, 12}));

  EXPECT_EQ(remove_panel(9), 1) << "removing a missing id changes nothing";
  EXPECT_EQ(stack(), (std::vector<int>{4, 7, 8, 12}));

  EXPECT_EQ(raise_panel(8), 0);
  EXPECT_EQ(stack(), (std::vector<int>{8, 4, 7, 12})) << "ids above shift down by one";
  EXPECT_EQ(raise_panel(8), 0);
  EXPECT_EQ(stack(), (std::vector<int>{8, 4, 7, 12}));
  EXPECT_EQ(raise_panel(2), 1) << "raising a panel that is not open opens nothing";
  EXPECT_EQ(stack(), (std::vector<int>{8, 4, 7, 12}));

  EXPECT_EQ(remove_panel(4), 0);
  EXPECT_EQ(stack(), (std::vector<int>{8, 7, 12})) << "the gap closes";
  EXPECT_EQ(g_ui.rects[4].in_stack, 0);
  EXPECT_EQ(g_ui.rects[7].in_stack, 1);
  EXPECT_EQ(topmost_panel(), 8);
}

TEST(PanelStack, RefusesIdsThatAreNoPanel) {
  ui_state_reset();
  for (int id : {0, 3 - 3, -1, 13, 100}) {
    EXPECT_EQ(append_panel(id), -2) << id;
    EXPECT_EQ(remove_panel(id), -2) << id;
    EXPECT_EQ(raise_panel(id), -2) << id;
  }
  EXPECT_EQ(g_ui.stack_count, 0);
  EXPECT_EQ(topmost_panel(), 0);
}

TEST(PanelStack, ContainsUsesStrictEdgesAndOnlyOpenPanels) {
  ui_state_reset();
  set_panel_rect(4, 100, 200, 300, 400);
  EXPECT_FALSE(panel_contains(4, 150, 250)) << "a closed panel has no area";
  append_panel(4);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{100, 250, false}, {101, 250, true}, {299, 250, true}, {300, 250, false},
               {150, 200, false}, {150, 201, true}, {150, 399, true}, {150, 400, false}};
  for (const Case& c : cases) EXPECT_EQ(panel_contains(4, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(Focus, ClosingAPanelGivesTheFocusBack) {
  ui_state_reset();
  fill({6, 7});
  set_focus(7);
  set_focus(6);
  close_panel(6);
  EXPECT_EQ(g_ui.focus, 7) << "back to the element focused before";

  // Without a kept element the topmost panel takes it.
  ui_state_reset();
  fill({9, 8});
  set_focus(9);
  close_panel(9);
  EXPECT_EQ(g_ui.focus, 8);

  ui_state_reset();
  append_panel(1);
  set_focus(1);
  close_panel(1);
  EXPECT_EQ(g_ui.focus, kNoFocus);
}
