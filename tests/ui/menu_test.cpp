// Context menu: contents, placement, hover, accelerators, pictures.
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace {

std::vector<int> commands() {
  const ContextMenu& m = g_app.main_board->menu;
  std::vector<int> out;
  for (int i = 0; i < m.item_count; ++i) out.push_back(m.items[i].command);
  return out;
}

}  // namespace

TEST_F(UiTest, MenuContentsPerRegion) {
  EXPECT_EQ(open_context_menu(kHitTopBar, 600, 40, -1), 3);
  EXPECT_EQ(commands(), (std::vector<int>{10, 7, 33}));

  mb()->current_frame = 0;
  open_context_menu(kHitBoard, 900, 500, -1);
  EXPECT_EQ(commands(), (std::vector<int>{3, 8, 7}));
  mb()->current_frame = 2;
  g_settings.doc[kDocPasswordOffset] = 'x';
  open_context_menu(kHitBoard, 900, 500, -1);
  EXPECT_EQ(commands(), (std::vector<int>{9, 7})) << "no note off frame 0; password set";

  open_context_menu(kHitStrip, 511, 108, 2);
  EXPECT_EQ(commands(), (std::vector<int>{99, 100, 101}));
  open_context_menu(kHitStrip, 694, 108, 6);
  EXPECT_EQ(commands(), (std::vector<int>{31, 28, 29, 30}));
  open_program_menu(10, 10);
  EXPECT_EQ(commands(), (std::vector<int>{103, 102}));
  open_context_menu(kPanelDraftText, 900, 500, -1);
  EXPECT_EQ(commands(), (std::vector<int>{104}));
  // Node menus depend on the node: the board's tests check them.
}

TEST_F(UiTest, RegionsWithoutItemsOpenNoMenu) {
  EXPECT_EQ(open_context_menu(kPanelRules, 900, 500, -1), 0);
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(open_context_menu(kHitGrip, 900, 500, -1), 0);
  EXPECT_FALSE(menu_open());
}

TEST_F(UiTest, ModeOneOnlyAsksForTheLinkCommand) {
  EXPECT_EQ(open_context_menu(kHitNodeBase + 1, 900, 500, 1), 50);
  EXPECT_EQ(open_context_menu(kHitTopBar, 600, 40, 1), -1);
  EXPECT_EQ(open_context_menu(kHitBoard, 900, 500, 1), -1);
  EXPECT_FALSE(menu_open()) << "mode 1 leaves no menu open";
}

TEST_F(UiTest, MenuPlacementKeepsItInsideTheWindow) {
  // Three items: 186 x 77.
  struct Case {
    int x, y, left, top, right, bottom;
  } cases[] = {
      {100, 100, 100, 100, 286, 177},
      {kW - 186, 100, kW - 186, 100, kW, 177},            // exactly fits
      {kW - 50, 100, kW - 186, 100, kW, 177},             // right edge moved to W
      {100, kH - 77, 100, kH - 77, 286, kH},              // bottom at H does not pass it
      {100, kH - 20, 100, kH - 80, 286, kH - 3},          // moved up to H - 3
      {kW - 10, kH - 10, kW - 186, kH - 80, kW, kH - 3},  // corner
  };
  for (const Case& c : cases) {
    open_context_menu(kHitTopBar, c.x, c.y, -1);
    const ContextMenu& m = mb()->menu;
    EXPECT_EQ(m.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(m.top, c.top) << c.x << "," << c.y;
    EXPECT_EQ(m.right, c.right) << c.x << "," << c.y;
    EXPECT_EQ(m.bottom, c.bottom) << c.x << "," << c.y;
    EXPECT_EQ(m.item_x[10], m.left + 3);
    EXPECT_EQ(m.item_y[7], m.top + 4 + 23);
  }
}

TEST_F(UiTest, AcceleratorIsCaseInsensitiveAndSkipsDisabledItems) {
  open_program_menu(10, 10);
  mb()->menu.enabled[102] = false;
  key_command('A');
  EXPECT_TRUE(menu_open()) << "a disabled item ignores its accelerator";
  EXPECT_EQ(g_ui.last_command, -1);
  mb()->menu.enabled[102] = true;
  key_command('A');
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, 102);
  EXPECT_TRUE(panel_in_stack(kPanelAbout));
  EXPECT_EQ(topmost_panel(), kPanelAbout);
}

TEST_F(UiTest, UnknownAcceleratorKeepsTheMenuAndEscClosesIt) {
  open_context_menu(kHitTopBar, 600, 40, -1);
  key_command('z');
  EXPECT_TRUE(menu_open());
  key_command(27);
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, -1);
}

TEST_F(UiTest, HoverHighlightsAndReleaseRunsTheItem) {
  input_push_mouse(MouseMessage{600, 40, kMouseUp, kButtonRight, 0});
  mouse_step();
  ASSERT_TRUE(menu_open());
  const ContextMenu& m = mb()->menu;
  int y33 = m.item_y[33];
  move(m.left + 50, y33 + 22);
  hover_step();
  EXPECT_TRUE(m.highlight[33]);
  EXPECT_FALSE(m.highlight[7]);
  move(m.left + 50, y33 + 23);  // past the last item, still inside the frame
  hover_step();
  EXPECT_FALSE(m.highlight[33]);
  move(m.left + 50, y33 + 5);
  press(m.left + 50, y33 + 5);
  release(m.left + 50, y33 + 5);
  EXPECT_TRUE(menu_open()) << "the hover step hands the release to the menu";
  hover_step();
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, 33);
  EXPECT_EQ(g_app.run_state, kRunQuit);
}

TEST_F(UiTest, EveryOfferedCommandIsEnabledAndSilentIdsAreNot) {
  for (int id : {0,  1,  2,  3,  4,   7,   10,  13,  15,  26,  31, 33,
                 50, 57, 74, 99, 102, 103, 104, 109, 120, 121, 151})
    EXPECT_TRUE(mb()->menu.enabled[id]) << id;
  for (int id : {6, 21, 22, 36, 49, 52, 53, 58, 64, 76, 81, 89, 98, 107, 108})
    EXPECT_FALSE(mb()->menu.enabled[id]) << id;
}

TEST_F(UiTest, ItemPicturesExistForAllIds) {
  for (int id = 0; id < kCommandCount; ++id) {
    for (int k = 0; k < 2; ++k) {
      IMAGE* p = mb()->menu.pictures[id][k];
      ASSERT_NE(p, nullptr) << id;
      EXPECT_EQ(imagewidth(p), 180);
      EXPECT_EQ(imageheight(p), 23);
    }
  }
  // Highlighted pictures are rounded with three normal-coloured pixels per corner.
  IMAGE* h = mb()->menu.pictures[7][1];
  EXPECT_EQ(getpixel(0, 0, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(1, 0, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(0, 1, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(1, 1, h) & 0xFFFFFF, 0xDDE3E7u);
  EXPECT_EQ(getpixel(179, 22, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_STREQ(command_text(7), "锁定(L)");
  EXPECT_STREQ(command_text(120), "译：日文");
  EXPECT_EQ(command_text(121), nullptr) << "list items come from the left panel";
  EXPECT_EQ(command_text(152), nullptr);
}

TEST_F(UiTest, RunCommandIgnoresUnknownIds) {
  for (int id : {-1, 152, 40961}) run_command(id);
  EXPECT_EQ(g_ui.last_command, -1);
  run_command(6);
  EXPECT_EQ(g_ui.last_command, 6) << "a known id without an action runs as nothing";
  EXPECT_EQ(g_app.run_state, 0);
}
