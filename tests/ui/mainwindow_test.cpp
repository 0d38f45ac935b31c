// Main board object, top bar, tool strip, relayout and frame drawing.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "platform/window.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Masks off the top byte so pixels compare by colour alone; for example, 0xFF00FF00 and 0x0000FF00
// both give 0x00FF00.
uint32_t rgb(uint32_t c) { return c & 0xFFFFFF; }

// Reads from g_app.canvas, the picture that draw_frame paints, so the tests check what a frame
// actually shows.
uint32_t canvas_pixel(int x, int y) { return rgb(getpixel(x, y, g_app.canvas)); }

// Passes a u8 literal, which is char8_t in C++20, to functions taking const char*; the UTF-8 bytes
// are unchanged.
const char* U(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

// The grip sits 16 px in from the bottom-right corner, and the canvas is one row taller than the
// window. The close button starts 45 px from the right edge and the option button 80 px from it.
TEST_F(UiTest, ConstructionRaisesLimitsAndPublishesTheBoard) {
  ASSERT_NE(mb(), nullptr);
  EXPECT_EQ(g_app.limits.links_per_node, 70);
  EXPECT_EQ(g_app.limits.frames_per_section, 80);
  EXPECT_EQ(g_app.limits.nodes_per_frame, 80);
  EXPECT_EQ(g_app.limits.paragraphs_per_draft, 120);
  EXPECT_EQ(mb()->last_theme, kThemeWhite);
  EXPECT_EQ(mb()->grip_x, kW - 16);
  EXPECT_EQ(mb()->grip_y, kH - 16);
  EXPECT_EQ(imagewidth(g_app.canvas), kW);
  EXPECT_EQ(imageheight(g_app.canvas), kH + 1);
  EXPECT_EQ(mb()->top_bar.buttons[kTopClose].x, kW - 45);
  EXPECT_EQ(mb()->strip.buttons[kStripOption].x, kW - 80);
}

// Destroying the board writes the start frame and the three version numbers into the settings
// document as u32 values, then clears g_app.main_board.
TEST_F(UiTest, DestroyStoresFrameIndexAndVersion) {
  board_set_start_frame(7);
  mainboard_destroy();
  EXPECT_EQ(get_u32(g_settings.doc + kDocFrameIndexOffset), 7u);
  EXPECT_EQ(get_u32(g_settings.doc + kDocMajorOffset), uint32_t(kVersionMajor));
  EXPECT_EQ(get_u32(g_settings.doc + kDocMinorOffset), uint32_t(kVersionMinor));
  EXPECT_EQ(get_u32(g_settings.doc + kDocBuildOffset), uint32_t(kVersionBuild));
  EXPECT_EQ(g_app.main_board, nullptr);
}

// The fixture's board starts without the left panel; the test destroys the board, sets the option
// byte and creates it again, and only then does panel 5 appear in the stack.
TEST_F(UiTest, LeftPanelOptionAppendsPanelFive) {
  EXPECT_FALSE(panel_in_stack(kPanelLeft));
  mainboard_destroy();
  g_settings.doc[kDocLeftPanelOffset] = 1;
  mainboard_create();
  EXPECT_TRUE(panel_in_stack(kPanelLeft));
}

// Right-anchored controls follow the width: the lock button sits 238 px from the right edge, the
// search tab 184 px and the grip 16 px. The canvas keeps its extra row, so 700 becomes 701.
TEST_F(UiTest, RelayoutFollowsTheWindowWidth) {
  g_app.window_width = 1200;
  g_app.window_height = 700;
  mainboard_relayout();
  EXPECT_EQ(mb()->top_bar.buttons[kTopLock].x, 1200 - 238);
  EXPECT_EQ(mb()->strip.search_tab.x, 1200 - 184);
  EXPECT_EQ(mb()->grip_x, 1184);
  EXPECT_EQ(imagewidth(g_app.canvas), 1200);
  EXPECT_EQ(imageheight(g_app.canvas), 701);
  EXPECT_EQ(imagewidth(mb()->board_backdrop), 1200);
}

TEST_F(UiTest, RelayoutRebuildsThemedPicturesOnlyWhenTheThemeChanged) {
  // The menu's item pictures (and with them its flags) are themed: a
  // relayout with the same theme leaves them, a new theme remakes them.
  mb()->menu.enabled[kCmdAbout] = false;
  mainboard_relayout();
  EXPECT_FALSE(mb()->menu.enabled[kCmdAbout]);
  // Only a changed theme remakes the themed pictures, and that remake sets the About flag back to
  // true.
  g_settings.doc[kDocThemeOffset] = kThemeBlack;
  mainboard_relayout();
  EXPECT_EQ(mb()->last_theme, kThemeBlack);
  EXPECT_TRUE(mb()->menu.enabled[kCmdAbout]);
}

// The maximise hit box excludes its left and top edges. With the left edge at kW-90, x from kW-89
// to kW-46 (44 pixels) hits, as does y at 28. x = kW-90, x = kW-45 and y = 0 all miss.
TEST_F(UiTest, TopBarButtonLeftEdgeIsOutside) {
  int max_x = kW - 90;
  click(max_x, 10);
  EXPECT_FALSE(mb()->top_bar.maximised) << "a click on the left edge does nothing";
  EXPECT_EQ(topbar_button_at(max_x, 10), -1);
  EXPECT_EQ(topbar_button_at(max_x + 1, 10), kTopMax);
  EXPECT_EQ(topbar_button_at(max_x + 1, 0), -1) << "top edge";
  EXPECT_EQ(topbar_button_at(max_x + 44, 28), kTopMax);
  EXPECT_EQ(topbar_button_at(max_x + 45, 28), -1) << "right edge";
  click(max_x + 1, 10);
  EXPECT_TRUE(mb()->top_bar.maximised);
}

// The window is 1200 x 800 at (100, 50), and the same size is stored in the settings document.
// Maximising must remember the position, while restoring takes the size from the stored values.
TEST_F(UiTest, MaximiseThenRestoreReturnsToPositionAndStoredSize) {
  g_app.window_width = 1200;
  g_app.window_height = 800;
  g_app.window_x = 100;
  g_app.window_y = 50;
  g_app.keep_position = -1;
  put_u16(g_settings.doc + kDocWidthOffset, 1200);
  put_u16(g_settings.doc + kDocHeightOffset, 800);
  mainboard_relayout();

  // Maximising fills the work area, clears keep_position and asks the main loop for a relayout
  // through run_state.
  toggle_maximise();
  WindowRect wa = work_area();
  EXPECT_TRUE(mb()->top_bar.maximised);
  EXPECT_EQ(g_app.window_width, wa.width);
  EXPECT_EQ(g_app.window_height, wa.height);
  EXPECT_EQ(g_app.keep_position, 0);
  EXPECT_EQ(g_app.run_state, kRunRelayout);
  // The main loop places a window without a kept position at (0, 0).
  g_app.window_x = g_app.window_y = 0;
  // Resetting run_state means the restore's own relayout request is seen and not left over from
  // the maximise.
  g_app.run_state = kRunRunning;

  toggle_maximise();
  EXPECT_FALSE(mb()->top_bar.maximised);
  EXPECT_EQ(g_app.window_width, 1200);
  EXPECT_EQ(g_app.window_height, 800);
  EXPECT_EQ(g_app.window_x, 100);
  EXPECT_EQ(g_app.window_y, 50);
  EXPECT_NE(g_app.keep_position, 0);
  EXPECT_EQ(g_app.run_state, kRunRelayout);
}

// A press only arms close_request; a release off the button disarms it. draw_frame returns true
// only for the click that ends the program.
TEST_F(UiTest, CloseButtonEndsTheProgramOnlyWhenReleasedOnIt) {
  int cx = kW - 45 + 10;
  press(cx, 10);
  EXPECT_TRUE(mb()->top_bar.close_request);
  release(cx + 200, 10);
  EXPECT_FALSE(draw_frame()) << "released elsewhere: no quit";
  EXPECT_FALSE(mb()->top_bar.close_request);
  click(cx, 10);
  EXPECT_TRUE(draw_frame());
}

// The alpha starts at 184 on the first hover step and rises by 8 per step: 184, 192, 200. After 20
// more steps it would pass 255, so it stops there. Moving to another button starts again at 184,
// and leaving every button sets the tooltip to -1.
TEST_F(UiTest, TooltipFadesInFrom184By8) {
  const Button& b = mb()->strip.buttons[kStripCustom];
  int x = b.x + 5, y = b.y + 5;
  move(x, y);
  int expected[] = {184, 192, 200};
  for (int e : expected) {
    hover_step();
    EXPECT_EQ(mb()->strip.tooltip_button, kStripCustom);
    EXPECT_EQ(mb()->strip.tooltip_alpha, e);
  }
  for (int i = 0; i < 20; ++i) hover_step();
  EXPECT_EQ(mb()->strip.tooltip_alpha, 255) << "stops at full opacity";
  const Button& other = mb()->strip.buttons[kStripAddBoard];
  move(other.x + 5, other.y + 5);
  hover_step();
  EXPECT_EQ(mb()->strip.tooltip_button, kStripAddBoard);
  EXPECT_EQ(mb()->strip.tooltip_alpha, 184) << "a new button starts again";
  move(1000, 600);
  hover_step();
  EXPECT_EQ(mb()->strip.tooltip_button, -1);
}

// A click hides the button's tooltip, which would cover the panel the
// click opens under it, until the mouse leaves the button.
TEST_F(UiTest, AClickedButtonShowsNoTooltipUntilTheMouseLeavesIt) {
  const Button& b = mb()->strip.buttons[kStripCustom];
  int x = b.x + 5, y = b.y + 5;
  move(x, y);
  hover_step();
  ASSERT_EQ(mb()->strip.tooltip_button, kStripCustom);
  // From this click on, hover steps over the same button show no tooltip.
  click(x, y);
  for (int i = 0; i < 3; ++i) {
    hover_step();
    EXPECT_EQ(mb()->strip.tooltip_button, -1);
  }
  // (1000, 600) is off the strip, so the hover step there ends the suppression before the mouse
  // comes back.
  move(1000, 600);
  hover_step();
  move(x, y);
  hover_step();
  EXPECT_EQ(mb()->strip.tooltip_button, kStripCustom) << "back over the button";
}

// The badge shows limit minus used, clamped at zero: 80 - 79 gives 1, and 80 - 95 or 70 - 200
// gives 0.
TEST(CounterBadge, NeverNegative) {
  struct Case {
    int limit, used, shown;
  } cases[] = {{80, 0, 80}, {80, 79, 1}, {80, 80, 0}, {80, 95, 0}, {70, 200, 0}};
  for (const Case& c : cases) EXPECT_EQ(counter_badge_value(c.limit, c.used), c.shown) << c.used;
}

// The knob stands at the bar's right end at zoom 1 and at its left end at zoom 4. Zoom 0 reads as
// 1, so the right end is x 604; zoom 2 lands at 554.
TEST(ZoomKnob, SitsAtTheBarsRightEndAtZoomOne) {
  EXPECT_EQ(zoom_knob_x(1.0f), kZoomBarX + kZoomBarWidth);
  EXPECT_EQ(zoom_knob_x(2.0f), 554);
  EXPECT_EQ(zoom_knob_x(4.0f), kZoomBarX);
  EXPECT_EQ(zoom_knob_x(0.0f), 604) << "a broken zoom factor reads as 1";
}

// Monday is 0 and Sunday 6. 2023-12-31 (6) and 2024-1-1 (0) check the year boundary, and 1900-1-1
// checks a century year that has no 29 February.
TEST(Weekday, MondayIsZeroAndJanuaryCountsAsMonth13) {
  struct Case {
    int y, m, d, wd;
  } cases[] = {{2024, 1, 1, 0}, {2024, 2, 29, 3},  {2024, 3, 1, 4},
               {2000, 3, 1, 2}, {2023, 12, 31, 6}, {1900, 1, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(weekday_index(c.y, c.m, c.d), c.wd) << c.y << "-" << c.m << "-" << c.d;
}

// Paths come as they are on disk (UTF-8); the name is shown in GBK.
TEST(DisplayName, FileNameWithoutExtension) {
  struct Case {
    const char* path;
    int capacity;
    const char* shown;
  };
  // Built as a std::string so that its c_str stays valid for the whole loop.
  const std::string long_name = std::string("/x/") + U(u8"一二三四五六七八.qdx");
  // With capacity 6, the third character would need bytes 5 and 6 and leave no room for the
  // terminator, so the name stops at two double-byte characters. The last literal is split after
  // \x80 so that the hex escape does not swallow the b; each undecodable byte becomes one ?.
  const Case cases[] = {
      {U(u8"/home/u/workspace/案件甲.qdx"), 16, "案件甲"},
      {"plain", 16, "plain"},
      {"/a.b/noext", 16, "noext"},
      // Cut to the capacity without splitting a double-byte character.
      {long_name.c_str(), 6, "一二"},
      // An old name written in GBK is shown as it is.
      {"/x/旧案.qdx", 16, "旧案"},
      // Bytes that are neither UTF-8 nor GBK show as the replacement.
      {"/x/a\xFF\x80"
       "b.qdx",
       16, "a??b"},
      {nullptr, 16, ""},
  };
  for (const Case& c : cases) {
    // Sixteen bytes, the largest capacity any case passes.
    char out[16];
    document_display_name(c.path, out, c.capacity);
    EXPECT_STREQ(out, c.shown) << (c.path ? c.path : "null");
  }
}

// The top bar shows the name exactly as the graphics layer draws the GBK
// text: a name handed over as UTF-8 bytes would draw other glyphs.
TEST_F(UiTest, TopBarDrawsAChineseDocumentName) {
  // The board is rebuilt after the path changes, so the title is taken from the new path.
  mainboard_destroy();
  snprintf(g_settings.doc_path, sizeof g_settings.doc_path, "%s", U(u8"/w/案件甲.qdx"));
  mainboard_create();
  EXPECT_FALSE(draw_frame());

  const char* name = "案件甲";
  // The reference repeats the expected title drawing: the top-bar fill, the interface font, the
  // title colour and centring on (kW - tw) / 2.
  IMAGE* want = makeimage(kW, kTopBarHeight);
  fillcolor(theme_colour(kColourTopBar, kThemeWhite), want);
  fillbox(0, 0, kW, kTopBarHeight, want);
  backmode(kBackTransparent, want);
  usefont(-kTitleHeight, 0, kFontFaces[kFontInterface], want);
  pencolor(theme_colour(kColourTitleText, kThemeWhite), want);
  int tw = measurewidth(name, want);
  ASSERT_GT(tw, 0);
  textat((kW - tw) / 2, kTitleY, name, want);

  // inked proves the reference is not blank. differing counts canvas pixels that disagree with it
  // inside a box 4 px above and below and 20 px to each side of the text.
  int differing = 0, inked = 0;
  for (int y = kTitleY - 4; y < kTitleY + kTitleHeight + 4; ++y)
    for (int x = (kW - tw) / 2 - 20; x < (kW + tw) / 2 + 20; ++x) {
      uint32_t w = rgb(getpixel(x, y, want));
      if (w != rgb(theme_colour(kColourTopBar, kThemeWhite))) inked++;
      if (canvas_pixel(x, y) != w) differing++;
    }
  dropimage(want);
  EXPECT_GT(inked, 0) << "the reference must show the name";
  EXPECT_EQ(differing, 0);
}

TEST_F(UiTest, FrameShowsTopBarAndStripBand) {
  // draw_frame returns false while the program keeps running. (600, 40) lies in the top bar and
  // (1000, 138) in the tool strip band.
  EXPECT_FALSE(draw_frame());
  EXPECT_EQ(canvas_pixel(600, 40), rgb(theme_colour(kColourTopBar, kThemeWhite)));
  EXPECT_EQ(canvas_pixel(1000, 138), rgb(theme_colour(kColourBand, kThemeWhite)));
}

TEST_F(UiTest, LockScreenDrawsNothingButTheLockScreen) {
  // Copies pw with its terminator, so a password is set before locking. The search panel is
  // appended so that a panel is present beneath the lock screen.
  memcpy(g_settings.doc + kDocPasswordOffset, "pw", 3);
  append_panel(kPanelSearch);
  run_command(kCmdLock);
  EXPECT_EQ(mb()->locked, 1);
  draw_frame();
  EXPECT_EQ(canvas_pixel(600, 40), rgb(kBackdropColour)) << "no top bar while locked";
  EXPECT_EQ(canvas_pixel(1000, 138), rgb(kBackdropColour)) << "no tool strip while locked";
}

TEST_F(UiTest, SizeReadoutOutlinesTheWindow) {
  g_app.active_overlay = kOverlaySizeReadout;
  draw_frame();
  // The readout outlines the window at its left edge, and the top bar is still drawn.
  EXPECT_EQ(canvas_pixel(0, 500), rgb(theme_colour(kColourSizeReadout, kThemeWhite)));
  EXPECT_EQ(canvas_pixel(600, 40), rgb(theme_colour(kColourTopBar, kThemeWhite)));
}

TEST_F(UiTest, ResizeModeShowsTheHintFrame) {
  g_app.resize_mode = true;
  draw_frame();
  uint32_t hint = rgb(theme_colour(kColourResizeHint, kThemeWhite));
  // The hint frame is three pixels wide: x 0 to 2 take the hint colour and x 3 shows the window
  // background.
  EXPECT_EQ(canvas_pixel(0, 300), hint);
  EXPECT_EQ(canvas_pixel(2, 300), hint);
  EXPECT_EQ(canvas_pixel(3, 300), rgb(theme_colour(kColourWindowBackground, kThemeWhite)));
}

TEST_F(UiTest, StripButtonsToggleRulePanelAndSearchTab) {
  // The first click opens the rule panel on top of the stack; a second click on the same button
  // removes it.
  const Button& custom = mb()->strip.buttons[kStripCustom];
  click(custom.x + 10, custom.y + 10);
  EXPECT_TRUE(panel_in_stack(kPanelRules));
  EXPECT_EQ(topmost_panel(), kPanelRules);
  click(custom.x + 10, custom.y + 10);
  EXPECT_FALSE(panel_in_stack(kPanelRules));

  // The search tab's left and top edges belong to it.
  const Button& tab = mb()->strip.search_tab;
  EXPECT_TRUE(search_tab_hit(tab.x, tab.y));
  EXPECT_FALSE(search_tab_hit(tab.x + tab.width, tab.y));
  // A click on the tab's left edge opens search and records a 1 in the settings document.
  click(tab.x, tab.y + 1);
  EXPECT_TRUE(panel_in_stack(kPanelSearch));
  EXPECT_EQ(g_settings.doc[kDocSearchShownOffset], 1);
}

TEST_F(UiTest, NodeButtonsDoNothingWithoutASelectedNode) {
  const Button& link = mb()->strip.buttons[kStripLink];
  // With no node selected the click runs no command, so last_command stays -1. After node 3 is
  // selected, the same click runs kCmdLink.
  click(link.x + 5, link.y + 5);
  EXPECT_EQ(g_ui.last_command, -1);
  g_board.selected = 3;
  click(link.x + 5, link.y + 5);
  EXPECT_EQ(g_ui.last_command, kCmdLink);
}

// Run with --gtest_also_run_disabled_tests to look at a frame.
TEST_F(UiTest, DISABLED_WriteSampleFrame) {
  snprintf(mb()->title, sizeof mb()->title, "%s", "案情分析");
  g_board.selected = 0;
  // The context menu opens over the board, and the mouse is placed on its Set Password item so
  // that the hover highlight appears in the written picture.
  ASSERT_EQ(open_context_menu(kHitBoard, 900, 300, kMenuOpen), 3);
  mb()->mouse_x = mb()->menu.left + 40;
  mb()->mouse_y = mb()->menu.item_y[kCmdSetPassword] + 5;
  hover_step();
  clearimage(g_app.canvas);
  draw_frame();
  EXPECT_EQ(writepng(g_app.canvas, "/tmp/mainwindow_sample.png"), 0);
}

// The counter badges (remaining frames, notes, links) are drawn with the
// counters option on, and not at all with it off.
TEST_F(UiTest, CounterBadgesFollowTheCountersOption) {
  // Each badge is scanned as a 20 x 20 box at the button's badge offset, counting pixels in the
  // badge text colour. The canvas is cleared before each pass so that the off pass cannot see
  // pixels left by the on pass.
  const int kBadgeBox = 20;
  for (bool on : {true, false}) {
    set_option(kOptionCounters, on);
    clearimage(g_app.canvas);
    draw_frame();
    int badge_text = 0;
    for (int which : {kStripAddBoard, kStripAddCase}) {
      const Button& b = mb()->strip.buttons[which];
      for (int y = b.y + kBadgeDy; y < b.y + kBadgeDy + kBadgeBox; ++y)
        for (int x = b.x + kBadgeDx; x < b.x + kBadgeDx + kBadgeBox; ++x)
          if (canvas_pixel(x, y) == rgb(kBadgeTextColour)) badge_text++;
    }
    if (on)
      EXPECT_GT(badge_text, 0) << "no counter drawn with the option on";
    else
      EXPECT_EQ(badge_text, 0) << "a counter drawn with the option off";
  }
}
