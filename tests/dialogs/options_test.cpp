// The options panel: its six rows write the options record at once, the
// hidden options keep their values, a release right of the panel closes it.
#include "core/settings.h"
#include "core/state.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

// The options button is measured 80 pixels in from the right edge of the 1800-wide window, plus
// 25.
constexpr int kOptionButtonX = 1800 - 80 + 25, kStripButtonY = 109;

class OptionsTest : public DialogTest {
 protected:
  void open_panel() {
    click_at(kOptionButtonX, kStripButtonY);
    ASSERT_EQ(box_type(), kBoxOptions);
  }
};

}  // namespace

TEST_F(OptionsTest, EachRowFlipsItsOptionInTheFileAtOnce) {
  open_panel();
  // The rows start at y 60 and are 87 pixels apart. Each row's option number differs from its row
  // index: row 0 is option 1 and row 5 is option 2.
  struct Row {
    int y, option;
  } rows[] = {{60, 1}, {147, 0}, {234, 7}, {321, 4}, {408, 8}, {495, 2}};
  for (const Row& r : rows) {
    int before = stored_option_on_disk(r.option);
    ASSERT_GE(before, 0);
    click_at(kSwitchX + 20, r.y + 10);
    EXPECT_EQ(stored_option_on_disk(r.option), before ? 0 : 1) << "option " << r.option;
    EXPECT_EQ(option_on(r.option), before == 0) << "option " << r.option;
    // The open panel keeps its own copy of each option, and a click updates that copy along with
    // the file.
    EXPECT_EQ(g_box.option_copies[r.option], before ? 0 : 1) << "option " << r.option;
    EXPECT_EQ(box_type(), kBoxOptions) << "the panel stays open";
  }
  // High frame rate (option 2) is mirrored for the loop.
  EXPECT_EQ(g_app.high_rate_option, option_on(kOptionHighRate));
}

TEST_F(OptionsTest, OptionsWithoutARowKeepTheirStoredValues) {
  set_option(kOptionGlobalCoords, true);
  set_option(kOptionIntelMode, false);
  set_option(kOptionDepth, true);
  open_panel();
  // Clicking every 7 pixels down the switch column may flip the six rows several times, but
  // options with no row must keep the values set above.
  for (int y = 0; y < kH; y += 7) click_at(kSwitchX + 20, y);
  EXPECT_EQ(stored_option_on_disk(kOptionGlobalCoords), 1);
  EXPECT_EQ(stored_option_on_disk(kOptionIntelMode), 0);
  EXPECT_EQ(stored_option_on_disk(kOptionDepth), 1);
}

TEST_F(OptionsTest, SwitchHitTestIsStrict) {
  struct Case {
    int x, y, row;
  } cases[] = {
      {311, 61, 0},  {353, 79, 0},  {310, 70, -1}, {354, 70, -1},
      {320, 60, -1}, {320, 80, -1}, {320, 148, 1}, {320, 514, 5},
  };
  // Row 0's switch takes x 311 to 353 and y 61 to 79, with its edges excluded. Rows 1 and 5 are
  // hit at y 148 and 514, inside their own bands.
  for (const Case& c : cases) EXPECT_EQ(options_switch_at(c.x, c.y), c.row) << c.x << "," << c.y;
  open_panel();
  int before = stored_option_on_disk(1);
  click_at(310, 70);
  EXPECT_EQ(stored_option_on_disk(1), before) << "on the switch's left edge: nothing";
}

TEST_F(OptionsTest, ReleaseRightOfThePanelClosesIt) {
  open_panel();
  click_at(200, 300);
  EXPECT_EQ(box_type(), kBoxOptions) << "inside the panel, off the switches";
  // The panel ends at column 440, so only a release at x 441 or beyond counts as right of it.
  click_at(440, 300);
  EXPECT_EQ(box_type(), kBoxOptions) << "x 440 is not right of the panel";
  click_at(441, 300);
  EXPECT_FALSE(box_is_open());
  open_panel();
  key(kKeyEsc);
  EXPECT_FALSE(box_is_open());
}

TEST_F(OptionsTest, HoveredRowShowsItsSwitchAtFullStrength) {
  open_panel();
  move(600, 600);
  hover_step();
  draw_frame();
  // The same switch pixel is sampled with the mouse far away at (600, 600) and then over row 0 at
  // (200, 70).
  uint32_t idle = getpixel(kSwitchX + 33, 60 + 10, g_app.canvas) & 0xFFFFFF;
  move(200, 70);
  hover_step();
  EXPECT_EQ(g_box.options_hover_row, 0);
  draw_frame();
  uint32_t lit = getpixel(kSwitchX + 33, 60 + 10, g_app.canvas) & 0xFFFFFF;
  EXPECT_NE(idle, lit);
  // The panel is drawn in the panel colour over the board.
  EXPECT_EQ(getpixel(5, 700, g_app.canvas) & 0xFFFFFF,
            theme_colour(kColourBand, kThemeWhite) & 0xFFFFFF);
}
