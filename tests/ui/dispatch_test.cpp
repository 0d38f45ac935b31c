// Keyboard step, key dispatch, hit-testing, the mouse step and gestures.
#include "platform/window.h"
#include "tests/ui/ui_fixture.h"

namespace {

// A point on the top bar that is no button, right of the left panel.
constexpr int kBarX = 600, kBarY = 40;

}  // namespace

TEST_F(UiTest, HitTestOrderAndStrictEdges) {
  set_panel_rect(kPanelSearch, 1000, 300, 1300, 600);
  append_panel(kPanelSearch);
  set_panel_rect(kPanelAsk, 1200, 500, 1500, 800);
  append_panel(kPanelAsk);
  struct Case {
    int x, y, hit;
  } cases[] = {
      {338, 76, kHitTopBar},        {338, 77, kHitBoard},         {100, 20, kHitTopBar},  // y < 77
      {kW - 15, kH - 15, kHitGrip}, {kW - 16, kH - 1, kHitBoard}, {359, 100, kHitStrip},
      {358, 100, kHitBoard},        {kW - 21, 141, kHitStrip},    {kW - 20, 141, kHitBoard},
      {500, 142, kHitBoard},        {1000, 400, kHitBoard},       {1001, 400, kPanelSearch},
      {1250, 550, kPanelSearch},    {1400, 700, kPanelAsk},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_test(c.x, c.y), c.hit) << c.x << "," << c.y;
  raise_panel(kPanelAsk);
  EXPECT_EQ(hit_test(1250, 550), kPanelAsk) << "the first panel in stack order wins";
}

TEST_F(UiTest, PanelsWithoutAnOwnerLetTheMousePassToTheBoard) {
  // Only this folder's panels have owners. The rule panel, whose owner
  // lives above, sits in the stack over what shows as board.
  panel_table_clear();
  ui_register_panels();
  set_panel_rect(kPanelRules, 400, 200, 840, kH);
  append_panel(kPanelRules);
  set_panel_rect(kPanelAbout, 500, 300, 800, 500);
  append_panel(kPanelAbout);
  EXPECT_EQ(hit_test(600, 600), kHitBoard);
  EXPECT_EQ(hit_test(600, 400), kPanelAbout);
  register_panel(kPanelRules, PanelEntry{});  // its owner lands
  EXPECT_EQ(hit_test(600, 600), kPanelRules);
}

TEST_F(UiTest, DoubleClickOnTopBarNeedsLessThanPointThreeSeconds) {
  struct Case {
    double gap_ms;
    bool maximised;
  } cases[] = {{290, true}, {310, false}, {0, true}};
  for (const Case& c : cases) {
    mainboard_destroy();
    mainboard_create();
    g_ui.now_ms = [] { return g_fake_now_ms; };
    g_app.run_state = kRunRunning;
    g_fake_now_ms = 5000;
    click(kBarX, kBarY);
    g_fake_now_ms += c.gap_ms;
    click(kBarX, kBarY);
    EXPECT_EQ(mb()->top_bar.maximised, c.maximised) << c.gap_ms;
    EXPECT_EQ(g_app.run_state == kRunRelayout, c.maximised) << c.gap_ms;
  }
}

TEST_F(UiTest, ThirdQuickPressIsNotASecondDoubleClick) {
  click(kBarX, kBarY);
  g_fake_now_ms += 100;
  click(kBarX, kBarY);
  EXPECT_TRUE(mb()->top_bar.maximised);
  g_fake_now_ms += 100;
  click(kBarX, kBarY);
  EXPECT_TRUE(mb()->top_bar.maximised);
}

TEST_F(UiTest, QuickPressesOnDifferentRegionsAreNoDoubleClick) {
  click(1000, 600);  // board
  g_fake_now_ms += 100;
  click(kBarX, kBarY);
  EXPECT_FALSE(mb()->top_bar.maximised);
}

// Printable text waiting goes in with its frame; a control character or
// key code has a frame of its own.
TEST_F(UiTest, ControlKeysOnePerFramePrintableTextInOneRun) {
  type('a');
  type('b');
  type('\r');
  type('c');
  type(27);
  keyboard_step();
  EXPECT_EQ(queued_keys(), 3);  // "ab" went in; Enter waits
  EXPECT_FALSE(g_app.no_key);
  EXPECT_EQ(g_app.rate_mode, kRateKey);
  keyboard_step();  // Enter alone
  EXPECT_EQ(queued_keys(), 2);
  keyboard_step();  // "c", which stops before Esc
  EXPECT_EQ(queued_keys(), 1);
  keyboard_step();
  EXPECT_EQ(queued_keys(), 0);
  keyboard_step();
  EXPECT_TRUE(g_app.no_key);
}

TEST_F(UiTest, KeyIsHandledBeforeMouseInOneFrame) {
  // The top bar's menu offers 7 "锁定(L)" with accelerator l. A key and a
  // press outside the menu arrive in the same frame: the key still finds
  // the menu open.
  memcpy(g_settings.doc + kDocPasswordOffset, "pw", 3);  // locking needs one
  input_push_mouse(MouseMessage{kBarX, kBarY, kMouseUp, kButtonRight, 0});
  mouse_step();
  ASSERT_TRUE(menu_open());
  type('l');
  input_push_mouse(MouseMessage{1000, 600, kMouseDown, kButtonLeft, 0});
  frame();
  EXPECT_EQ(g_ui.last_command, 7);
  EXPECT_EQ(mb()->locked, 1);
  EXPECT_FALSE(menu_open());
}

TEST_F(UiTest, CtrlTwoArrangesEvenWhileATextAreaHasFocus) {
  append_panel(kPanelAsk);
  set_focus(kPanelAsk);
  input_key_event(VK_CONTROL, true);
  input_key_event(VK_0 + 2, true);
  keyboard_step();
  EXPECT_TRUE(g_ui.ctrl_held);
  EXPECT_EQ(g_ui.last_command, 100);
  input_key_event(VK_0 + 2, false);
  input_key_event(VK_0 + 3, true);
  keyboard_step();
  EXPECT_EQ(g_ui.last_command, 101);
}

TEST_F(UiTest, CtrlSampledOnlyInTheForeground) {
  input_key_event(VK_CONTROL, true);
  input_key_event(VK_0 + 2, true);
  g_ui.foreground = [] { return false; };
  keyboard_step();
  EXPECT_FALSE(g_ui.ctrl_held);
  EXPECT_EQ(g_ui.last_command, -1);
}

TEST_F(UiTest, KeyDownTranslationAndIgnoredKeys) {
  // A dialog-free window with the about box on top: Esc closes it, other
  // keys (translated or not) leave it open.
  append_panel(kPanelAbout);
  input_push_key(KeyMessage{VK_INSERT, kKeyDown, 0});
  input_push_key(KeyMessage{VK_ESCAPE, kKeyUp, 0});
  input_push_key(KeyMessage{VK_DELETE, kKeyDown, 0});
  for (int i = 0; i < 3; ++i) keyboard_step();
  EXPECT_TRUE(panel_in_stack(kPanelAbout));
  type(27);
  keyboard_step();
  EXPECT_FALSE(panel_in_stack(kPanelAbout));
}

TEST_F(UiTest, GlobalShortcuts) {
  key_command(kKeyCtrlF);
  EXPECT_TRUE(panel_in_stack(kPanelSearch));
  key_command(kKeyCtrlF);
  EXPECT_FALSE(panel_in_stack(kPanelSearch));
  key_command(kKeyCtrl1);
  EXPECT_EQ(g_ui.last_command, 99);
  memcpy(g_settings.doc + kDocPasswordOffset, "pw", 3);  // locking needs one
  key_command(kKeyCtrlL);
  EXPECT_EQ(g_ui.last_command, 7);
  EXPECT_EQ(mb()->locked, 1);
  // Locked: shortcuts no longer reach the window.
  key_command(kKeyCtrlF);
  EXPECT_FALSE(panel_in_stack(kPanelSearch));
}

TEST(ResizeAxis, StepStartsAtOneAndGrowsByHalf) {
  int last = 0;
  double step = 0;
  int size = 1000;
  int expected[] = {1001, 1002, 1004, 1007, 1012, 1019, 1030};
  for (int e : expected) {
    size = resize_axis(size, +1, &last, &step, 800, 2560);
    EXPECT_EQ(size, e);
  }
  size = resize_axis(size, -1, &last, &step, 800, 2560);
  EXPECT_EQ(size, 1029) << "a reversal starts again at 1";
  resize_axis(size, 0, &last, &step, 800, 2560);
  EXPECT_EQ(resize_axis(size, -1, &last, &step, 800, 2560), 1028) << "so does a new start";
}

TEST_F(UiTest, KeyboardResizeStaysWithinItsClamps) {
  struct Case {
    int vk;
    int limit;
    bool width;
  } cases[] = {
      {VK_RIGHT, 2560, true}, {VK_LEFT, 800, true}, {VK_DOWN, 1440, false}, {VK_UP, 600, false}};
  for (const Case& c : cases) {
    input_key_event(c.vk, true);
    for (int i = 0; i < 40; ++i) {
      resize_step();
      int size = c.width ? g_app.window_width : g_app.window_height;
      ASSERT_GE(size, c.width ? 800 : 600);
      ASSERT_LE(size, c.width ? 2560 : 1440);
    }
    EXPECT_EQ(c.width ? g_app.window_width : g_app.window_height, c.limit);
    input_key_event(c.vk, false);
  }
  EXPECT_TRUE(g_app.relayout_pending);
}

TEST_F(UiTest, CtrlAltArrowEntersResizeModeAndReleasingEndsIt) {
  input_key_event(VK_CONTROL, true);
  input_key_event(VK_MENU, true);
  input_key_event(VK_LEFT, true);
  for (int i = 0; i < 3; ++i) keyboard_step();  // Ctrl, Alt, Left key-downs
  EXPECT_TRUE(g_app.resize_mode);
  EXPECT_EQ(g_app.window_width, kW - 1) << "the arrow's message ran one step";
  type('x');
  keyboard_step();
  EXPECT_EQ(g_app.window_width, kW - 2) << "every code runs the resize step";
  input_key_event(VK_MENU, false);
  input_clear();
  keyboard_step();
  EXPECT_FALSE(g_app.resize_mode);
  EXPECT_TRUE(g_app.relayout_pending);
}

TEST_F(UiTest, WindowDragMovesOnEveryFourthMessageOnly) {
  g_app.window_x = 100;
  g_app.window_y = 60;
  g_app.keep_position = -1;
  press(400, 30);
  int expected_x[] = {100, 100, 100, 104, 104, 104, 104, 112};
  for (int k = 1; k <= 8; ++k) {
    move(400 + k, 30);
    EXPECT_EQ(g_app.active_overlay, kOverlayWindowDrag);
    EXPECT_EQ(g_app.window_x, expected_x[k - 1]) << "move " << k;
    EXPECT_EQ(g_app.window_y, 60);
  }
  release(408, 30);
  EXPECT_EQ(g_app.active_overlay, kOverlayNone);
}

TEST_F(UiTest, DragRightOfTheLockButtonIsNoWindowDrag) {
  int lock_x = mb()->top_bar.buttons[kTopLock].x;
  press(lock_x + 30, 50);
  move(lock_x + 40, 50);
  EXPECT_EQ(g_app.active_overlay, kOverlayNone);
  release(lock_x + 40, 50);
}

TEST_F(UiTest, GripDragShowsReadoutAndCommitsOnRelease) {
  press(kW - 5, kH - 5);
  move(kW - 4, kH - 4);  // first move: remembers the offsets
  EXPECT_EQ(g_app.active_overlay, kOverlaySizeReadout);
  EXPECT_EQ(g_app.window_width, kW);
  move(kW - 104, kH - 54);
  EXPECT_EQ(g_app.window_width, kW - 100);
  EXPECT_EQ(g_app.window_height, kH - 50);
  EXPECT_EQ(g_app.run_state, kRunNewSize);
  EXPECT_EQ(get_u16(g_settings.doc + kDocWidthOffset), kW - 100);
  move(-5000, -5000);
  EXPECT_EQ(g_app.window_width, kResizeMinWidth) << "never below the smallest window";
  EXPECT_EQ(g_app.window_height, kResizeMinHeight);
  release(-5000, -5000);
  EXPECT_EQ(g_app.active_overlay, kOverlayNone);
  EXPECT_EQ(g_app.run_state, kRunRelayout);
}

// Every new size of a grip drag resizes the canvas the frame is drawn on:
// an old-size canvas copied onto the larger window leaves a black strip.
TEST_F(UiTest, GripDragResizesTheCanvasOnEveryNewSize) {
  press(kW - 5, kH - 5);
  move(kW - 4, kH - 4);
  const int grow[][2] = {{120, 80}, {300, 10}, {-200, -150}};
  for (const auto& g : grow) {
    move(kW - 4 + g[0], kH - 4 + g[1]);
    ASSERT_EQ(g_app.run_state, kRunNewSize);
    mainboard_reset_geometry();  // what the frame loop runs for a new size
    EXPECT_EQ(imagewidth(g_app.canvas), kW + g[0]);
    EXPECT_EQ(imageheight(g_app.canvas), kH + g[1] + 1);
    EXPECT_FALSE(draw_frame());
    // The read-out frame reaches the new right and bottom edges.
    uint32_t edge = theme_colour(kColourSizeReadout, kThemeWhite) & 0xFFFFFF;
    EXPECT_EQ(getpixel(kW + g[0] - 1, 300, g_app.canvas) & 0xFFFFFF, edge);
    EXPECT_EQ(getpixel(300, kH + g[1] - 1, g_app.canvas) & 0xFFFFFF, edge);
  }
  release(kW - 4 + grow[2][0], kH - 4 + grow[2][1]);
}

TEST_F(UiTest, PressRaisesAndFocusesThePanel) {
  set_panel_rect(kPanelSearch, 1000, 300, 1300, 600);
  set_panel_rect(kPanelAsk, 1100, 400, 1400, 700);
  append_panel(kPanelAsk);
  append_panel(kPanelSearch);
  press(1050, 350);
  EXPECT_EQ(topmost_panel(), kPanelSearch);
  EXPECT_EQ(g_ui.focus, kPanelSearch);
  release(1050, 350);
  press(1350, 650);
  EXPECT_EQ(topmost_panel(), kPanelAsk);
  EXPECT_EQ(g_ui.focus, kPanelAsk);
  EXPECT_EQ(g_ui.previous_focus, kPanelSearch);
  release(1350, 650);
}

TEST_F(UiTest, PressOutsideAnOpenMenuOnlyClosesIt) {
  input_push_mouse(MouseMessage{1000, 600, kMouseUp, kButtonRight, 0});
  mouse_step();
  ASSERT_TRUE(menu_open());
  set_panel_rect(kPanelAsk, 100, 100, 300, 300);
  append_panel(kPanelAsk);
  click(200, 200);
  EXPECT_FALSE(menu_open());
  EXPECT_NE(g_ui.focus, kPanelAsk) << "the closing press acts on nothing else";
}

TEST_F(UiTest, QuickClicksOnAButtonStayClicks) {
  // Two quick clicks on the rule-panel button open and close the panel;
  // two quick clicks on the top bar's lock button do not maximise.
  const Button& custom = mb()->strip.buttons[kStripCustom];
  click(custom.x + 10, custom.y + 10);
  g_fake_now_ms += 50;
  click(custom.x + 10, custom.y + 10);
  EXPECT_FALSE(panel_in_stack(kPanelRules));
  int min_x = mb()->top_bar.buttons[kTopRewin].x + 5;
  click(min_x, 10);
  g_fake_now_ms += 50;
  click(min_x, 10);
  EXPECT_FALSE(mb()->top_bar.maximised);
}
