// Context menu: contents, placement, hover, accelerators, pictures.
#include <vector>

#include "board/board.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Collects the command ids of the open menu in display order, items[0] up to item_count, so a test
// can compare a whole menu with one vector.
std::vector<int> commands() {
  const ContextMenu& m = g_app.main_board->menu;
  std::vector<int> out;
  for (int i = 0; i < m.item_count; ++i) out.push_back(m.items[i].command);
  return out;
}

}  // namespace

TEST_F(UiTest, MenuContentsPerRegion) {
  // On the top bar open_context_menu returns the number of items it placed, three here.
  EXPECT_EQ(open_context_menu(kHitTopBar, 600, 40, kMenuOpen), 3);
  EXPECT_EQ(commands(), (std::vector<int>{kCmdWindowSize, kCmdLock, kCmdQuit}));

  // The board's menu depends on the start frame and on the stored password: on frame 0 with no
  // password it offers a new note and setting a password.
  board_set_start_frame(0);
  open_context_menu(kHitBoard, 900, 500, kMenuOpen);
  EXPECT_EQ(commands(), (std::vector<int>{kCmdNewNote, kCmdSetPassword, kCmdLock}));
  board_set_start_frame(2);
  // A non-zero byte at the password offset counts as a stored password, so Set Password becomes
  // Change Password, and on frame 2 no new-note item appears.
  g_settings.doc[kDocPasswordOffset] = 'x';
  open_context_menu(kHitBoard, 900, 500, kMenuOpen);
  EXPECT_EQ(commands(), (std::vector<int>{kCmdChangePassword, kCmdLock}))
      << "no note off frame 0; password set";

  // On the strip the last argument picks the group whose menu opens, and the x picks the button
  // under the press.
  open_context_menu(kHitStrip, 511, 108, kMenuArrangeGroup);
  EXPECT_EQ(commands(),
            (std::vector<int>{kCmdArrangeCompact, kCmdArrangeSpaced, kCmdArrangeByStatus}));
  open_context_menu(kHitStrip, 694, 108, kMenuStatusGroup);
  EXPECT_EQ(commands(),
            (std::vector<int>{kCmdStatusGrey, kCmdStatusGreen, kCmdStatusRed, kCmdStatusYellow}));
  open_program_menu(10, 10);
  EXPECT_EQ(commands(), (std::vector<int>{kCmdCheckUpdate, kCmdChatSettings, kCmdAbout}));
  open_context_menu(kPanelDraftText, 900, 500, kMenuOpen);
  EXPECT_EQ(commands(), (std::vector<int>{kCmdCopyAll}));
  // Node menus depend on the node: tests/ui/board_commands_test.cpp checks them.
}

TEST_F(UiTest, RegionsWithoutItemsOpenNoMenu) {
  // A region with nothing to offer returns 0 items and leaves no menu open.
  EXPECT_EQ(open_context_menu(kPanelRules, 900, 500, kMenuOpen), 0);
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(open_context_menu(kHitGrip, 900, 500, kMenuOpen), 0);
  EXPECT_FALSE(menu_open());
}

TEST_F(UiTest, AskingForTheLinkCommandOpensNoMenu) {
  // kMenuAskLink only asks which link command the region would offer: a node gives kCmdLink,
  // regions without one give -1, and no menu is shown.
  EXPECT_EQ(open_context_menu(kHitNodeBase + 1, 900, 500, kMenuAskLink), kCmdLink);
  EXPECT_EQ(open_context_menu(kHitTopBar, 600, 40, kMenuAskLink), -1);
  EXPECT_EQ(open_context_menu(kHitBoard, 900, 500, kMenuAskLink), -1);
  EXPECT_FALSE(menu_open()) << "asking leaves no menu open";
}

TEST_F(UiTest, MenuPlacementKeepsItInsideTheWindow) {
  // Three items: 186 x 77.
  struct Case {
    // x and y are where the menu is asked for; the other four fields are the expected frame. For
    // example, y = kH - 20 = 930 would give bottom 1007, past 950, so the frame moves up to bottom
    // kH - 3 = 947 and top 870. A frame whose bottom lands exactly on kH stays where it is. On the
    // right, a frame that would pass kW is moved so that its right edge is kW.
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
    open_context_menu(kHitTopBar, c.x, c.y, kMenuOpen);
    const ContextMenu& m = mb()->menu;
    EXPECT_EQ(m.left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(m.top, c.top) << c.x << "," << c.y;
    EXPECT_EQ(m.right, c.right) << c.x << "," << c.y;
    EXPECT_EQ(m.bottom, c.bottom) << c.x << "," << c.y;
    // Rows start 3 pixels in from the left edge and 4 below the top, one 23-pixel row each, so
    // Lock, the second item, sits at top + 27. Width 3 + 180 + 3 = 186 and height 4 + 3 × 23 + 4 =
    // 77 give the frame size.
    EXPECT_EQ(m.item_x[kCmdWindowSize], m.left + 3);
    EXPECT_EQ(m.item_y[kCmdLock], m.top + 4 + 23);
  }
}

TEST_F(UiTest, AcceleratorIsCaseInsensitiveAndSkipsDisabledItems) {
  open_program_menu(10, 10);
  mb()->menu.enabled[kCmdAbout] = false;
  // With About disabled its key does nothing: the menu stays open and last_command stays -1.
  key_command('A');
  EXPECT_TRUE(menu_open()) << "a disabled item ignores its accelerator";
  EXPECT_EQ(g_ui.last_command, -1);
  mb()->menu.enabled[kCmdAbout] = true;
  // Once it is enabled the same key runs About, closes the menu and puts the About panel at the
  // top of the panel stack.
  key_command('A');
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, kCmdAbout);
  EXPECT_TRUE(panel_in_stack(kPanelAbout));
  EXPECT_EQ(topmost_panel(), kPanelAbout);
}

TEST_F(UiTest, UnknownAcceleratorKeepsTheMenuAndEscClosesIt) {
  open_context_menu(kHitTopBar, 600, 40, kMenuOpen);
  key_command('z');
  EXPECT_TRUE(menu_open());
  // 27 is Esc, which closes the menu without running anything.
  key_command(27);
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, -1);
}

TEST_F(UiTest, HoverHighlightsAndReleaseRunsTheItem) {
  input_push_mouse(MouseMessage{600, 40, kMouseUp, kButtonRight, 0});
  mouse_step();
  ASSERT_TRUE(menu_open());
  const ContextMenu& m = mb()->menu;
  int quit_y = m.item_y[kCmdQuit];
  // quit_y + 22 is the last row of Quit's 23-pixel band. quit_y + 23 is top + 73, below every item
  // but still above the frame's bottom at top + 77.
  move(m.left + 50, quit_y + 22);
  hover_step();
  EXPECT_TRUE(m.highlight[kCmdQuit]);
  EXPECT_FALSE(m.highlight[kCmdLock]);
  move(m.left + 50, quit_y + 23);  // past the last item, still inside the frame
  hover_step();
  EXPECT_FALSE(m.highlight[kCmdQuit]);
  move(m.left + 50, quit_y + 5);
  press(m.left + 50, quit_y + 5);
  // The press and the release only hand the click to the menu. The item runs in the following
  // hover_step, which closes the menu and sets run_state to kRunQuit.
  release(m.left + 50, quit_y + 5);
  EXPECT_TRUE(menu_open()) << "the hover step hands the release to the menu";
  hover_step();
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(g_ui.last_command, kCmdQuit);
  EXPECT_EQ(g_app.run_state, kRunQuit);
}

// The enabled flags are checked on the menu object without opening any menu: the first list must
// be on and the second off.
TEST_F(UiTest, EveryOfferedCommandIsEnabledAndSilentIdsAreNot) {
  for (int id : {kCmdNewFrame,
                 kCmdDeleteFrame,
                 kCmdRename,
                 kCmdNewNote,
                 kCmdDeleteNode,
                 kCmdLock,
                 kCmdWindowSize,
                 kCmdCopy,
                 kCmdPaste,
                 kCmdPin,
                 kCmdStatusGrey,
                 kCmdQuit,
                 kCmdLink,
                 kCmdJump,
                 kCmdLinkLoose,
                 kCmdArrangeCompact,
                 kCmdAbout,
                 kCmdCheckUpdate,
                 kCmdCopyAll,
                 kCmdDraftRewrite,
                 kCmdRewriteToJapanese,
                 kCmdListItem,
                 kCmdListItemLast})
    EXPECT_TRUE(mb()->menu.enabled[id]) << id;
  for (int id : {kCmdPasteNote, kCmdAddPin, kCmdDeletePin, kCmdExportPicture, kCmdDeleteLink,
                 kCmdOrganise, kCmdOrganiseToo, kCmdEditAlone, kCmdDeleteTask, kCmdMemoryReview,
                 kCmdRedeploy, kCmdAddResource, kCmdBoardReview, kCmdSubmit, kCmdSubmitToo})
    EXPECT_FALSE(mb()->menu.enabled[id]) << id;
}

TEST_F(UiTest, ItemPicturesExistForAllIds) {
  // Each id has two pictures, [0] normal and [1] highlighted, both 180 × 23, the row size used to
  // place items.
  for (int id = 0; id < kCommandCount; ++id) {
    for (int k = 0; k < 2; ++k) {
      IMAGE* p = mb()->menu.pictures[id][k];
      ASSERT_NE(p, nullptr) << id;
      EXPECT_EQ(imagewidth(p), 180);
      EXPECT_EQ(imageheight(p), 23);
    }
  }
  // Highlighted pictures are rounded with three normal-coloured pixels per corner.
  IMAGE* h = mb()->menu.pictures[kCmdLock][1];
  // The mask drops the alpha byte. At the top-left, the three pixels (0,0), (1,0) and (0,1) keep
  // the normal colour, while (1,1) already has the highlight colour.
  EXPECT_EQ(getpixel(0, 0, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(1, 0, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(0, 1, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_EQ(getpixel(1, 1, h) & 0xFFFFFF, 0xDDE3E7u);
  EXPECT_EQ(getpixel(179, 22, h) & 0xFFFFFF, 0xFCFCFCu);
  EXPECT_STREQ(command_text(kCmdLock), "锁定(L)");
  EXPECT_STREQ(command_text(kCmdRewriteToJapanese), "译：日文");
  // command_text returns nullptr both for list items and for the out-of-range id kCommandCount.
  EXPECT_EQ(command_text(kCmdListItem), nullptr) << "list items come from the left panel";
  EXPECT_EQ(command_text(kCommandCount), nullptr);
}

TEST_F(UiTest, RunCommandIgnoresUnknownIds) {
  // -1, kCommandCount and a key code are not command ids, so run_command records none of them.
  for (int id : {-1, int(kCommandCount), kKeyCtrl1}) run_command(id);
  EXPECT_EQ(g_ui.last_command, -1);
  // A known id with no action is still recorded as last_command, and it leaves run_state at 0.
  run_command(kCmdPasteNote);
  EXPECT_EQ(g_ui.last_command, kCmdPasteNote) << "a known id without an action runs as nothing";
  EXPECT_EQ(g_app.run_state, 0);
}
