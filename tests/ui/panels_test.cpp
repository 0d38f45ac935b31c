// Panel stack and focus.
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace {

// Copies the open ids in stack order. raise_panel moves an id to index 0, and topmost_panel then
// reports it.
std::vector<int> stack() {
  return std::vector<int>(g_panels.stack, g_panels.stack + g_panels.stack_count);
}

void fill(std::initializer_list<int> ids) {
  for (int id : ids) append_panel(id);
}

}  // namespace

TEST(PanelStack, AppendRemoveRaiseKeepOrderAndFlags) {
  constexpr int kS = kPanelSearch, kA = kPanelAsk, kR = kPanelReply, kRules = kPanelRules;
  ui_state_reset();
  fill({kS, kA, kR, kRules});
  EXPECT_EQ(stack(), (std::vector<int>{kS, kA, kR, kRules}));

  // The return codes are 0 for a change, 1 for a valid id with nothing to do, and -2 for an id
  // that is not a panel.
  EXPECT_EQ(append_panel(kA), 1) << "an id already there stays where it is";
  EXPECT_EQ(stack(), (std::vector<int>{kS, kA, kR, kRules}));

  EXPECT_EQ(remove_panel(kPanelDraftList), 1) << "removing a missing id changes nothing";
  EXPECT_EQ(stack(), (std::vector<int>{kS, kA, kR, kRules}));

  EXPECT_EQ(raise_panel(kR), 0);
  // Raising R from index 2 moves S and A up one index each, and Rules above them stays put.
  EXPECT_EQ(stack(), (std::vector<int>{kR, kS, kA, kRules})) << "ids above shift down by one";
  EXPECT_EQ(raise_panel(kR), 0);
  EXPECT_EQ(stack(), (std::vector<int>{kR, kS, kA, kRules}));
  EXPECT_EQ(raise_panel(kPanelUpdate), 1) << "raising a panel that is not open opens nothing";
  EXPECT_EQ(stack(), (std::vector<int>{kR, kS, kA, kRules}));

  EXPECT_EQ(remove_panel(kS), 0);
  EXPECT_EQ(stack(), (std::vector<int>{kR, kA, kRules})) << "the gap closes";
  // remove_panel clears in_stack only on the panel it removes.
  EXPECT_EQ(g_panels.panels[kS].rect.in_stack, 0);
  EXPECT_EQ(g_panels.panels[kA].rect.in_stack, 1);
  EXPECT_EQ(topmost_panel(), kR);
}

TEST(PanelStack, RefusesIdsThatAreNoPanel) {
  ui_state_reset();
  // 3 - 3 is 0 again; 13 and 100 lie above the panel ids. None of these calls may touch the stack.
  for (int id : {0, 3 - 3, -1, 13, 100}) {
    EXPECT_EQ(append_panel(id), -2) << id;
    EXPECT_EQ(remove_panel(id), -2) << id;
    EXPECT_EQ(raise_panel(id), -2) << id;
  }
  EXPECT_EQ(g_panels.stack_count, 0);
  EXPECT_EQ(topmost_panel(), kPanelNone);
}

TEST(PanelStack, ContainsUsesStrictEdgesAndOnlyOpenPanels) {
  ui_state_reset();
  set_panel_rect(kPanelSearch, 100, 200, 300, 400);
  EXPECT_FALSE(panel_contains(kPanelSearch, 150, 250)) << "a closed panel has no area";
  append_panel(kPanelSearch);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{100, 250, false}, {101, 250, true}, {299, 250, true}, {300, 250, false},
               {150, 200, false}, {150, 201, true}, {150, 399, true}, {150, 400, false}};
  for (const Case& c : cases)
    EXPECT_EQ(panel_contains(kPanelSearch, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(Focus, ClosingAPanelGivesTheFocusBack) {
  ui_state_reset();
  fill({kPanelAssistants, kPanelAsk});
  set_focus(kPanelAsk);
  // Ask was focused before Assistants, so closing Assistants gives the focus back to Ask.
  set_focus(kPanelAssistants);
  close_panel(kPanelAssistants);
  EXPECT_EQ(g_ui.focus, kPanelAsk) << "back to the element focused before";

  // Without a kept element the topmost panel takes it.
  ui_state_reset();
  fill({kPanelDraftList, kPanelReply});
  set_focus(kPanelDraftList);
  // DraftList had no earlier focus to return to, so the focus goes to Reply, the topmost panel
  // left. With no panel left, as in the next case, it becomes kNoFocus.
  close_panel(kPanelDraftList);
  EXPECT_EQ(g_ui.focus, kPanelReply);

  ui_state_reset();
  append_panel(kPanelAbout);
  set_focus(kPanelAbout);
  close_panel(kPanelAbout);
  EXPECT_EQ(g_ui.focus, kNoFocus);
}
