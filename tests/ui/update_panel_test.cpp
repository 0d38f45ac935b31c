// The update panel in a main window: its texts with and without a newer
// build, the three hit areas and what a click on each does, the colours of
// the link and the button, and the badge on the left panel's menu button.
#include <cstring>
#include <string>

#include "net/version.h"
#include "tests/ui/ui_fixture.h"
#include "ui/leftpanel.h"
#include "ui/update_panel.h"

namespace {

std::string g_opened;
// Replaces open_url so the link test can read the address that would have been opened.
int record_url(const char* url) {
  g_opened = url;
  return 0;
}

class UpdatePanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    version_reset();
    update_register_panel();
    g_update_panel.open_url = record_url;
    g_opened.clear();
    // The panel is opened through its command, and its position is read once so that every offset
    // below is relative to it.
    run_command(kCmdCheckUpdate);
    ASSERT_TRUE(panel_in_stack(kPanelUpdate));
    left_ = g_update_panel.left;
    top_ = g_update_panel.top;
  }
  void TearDown() override {
    g_left_host.menu_badge = nullptr;
    UiTest::TearDown();
  }

  // What the check publishes after a reply offering major.minor.build.
  void offer(int32_t major, int32_t minor, int32_t build, int32_t summary) {
    g_version.major = major;
    g_version.minor = minor;
    g_version.build = build;
    g_version.summary = summary;
    // The flag is set only when version_number is above 3030300. In the cases below, 3.3.300
    // counts as current and 3.3.301 as newer.
    g_version.update_available = version_number(major, minor, build) > 3030300 ? 1 : 0;
    g_version.state = kVersionChecked;
  }

  // head and summary each call update_panel_texts and keep one of its two outputs.
  std::string head() {
    char h[128], s[128];
    update_panel_texts(h, sizeof h, s, sizeof s);
    return h;
  }
  std::string summary() {
    char h[128], s[128];
    update_panel_texts(h, sizeof h, s, sizeof s);
    return s;
  }

  void click_at(int dx, int dy) {
    move(left_ + dx, top_ + dy);
    click(left_ + dx, top_ + dy);
  }

  int left_ = 0, top_ = 0;
};

TEST_F(UpdatePanelTest, TextsWithAndWithoutANewerBuild) {
  struct Case {
    int32_t major, minor, build, summary;
    const char* head;
    const char* summary_text;
  };
  // The build number and summary code pick the texts. 3.4 with build 12 is shown as "beta 12"
  // while build 150 is shown plainly, and each summary code selects a different sentence.
  const Case cases[] = {
      {3, 3, 300, 0, "已是最新版本。3.3.300", ""},
      {3, 3, 301, 0, "发现新版本！3.3.301", "简要：小错误修复, 小优化。"},
      {3, 4, 150, 2, "发现新版本！3.4.150", "简要：修复了严重错误。"},
      {3, 4, 12, 13, "发现新版本！3.4 beta 12", "简要：增加了重要的新功能。"},
  };
  EXPECT_EQ(head(), "已是最新版本。3.3.300") << "before the check ends";
  for (const Case& c : cases) {
    offer(c.major, c.minor, c.build, c.summary);
    EXPECT_EQ(head(), c.head);
    EXPECT_EQ(summary(), c.summary_text);
  }
}

TEST_F(UpdatePanelTest, HitAreasAreStrictlyInside) {
  struct Case {
    int dx, dy;
    int want;
  };
  // Hit areas exclude their left and right edges: kUpdateButtonX itself is no hit while X + 1 is.
  // X + width - 1 still hits and X + width does not, and the close box and link have their own
  // bounds.
  const Case cases[] = {
      {kUpdateButtonX + 1, kUpdateButtonY + 1, kUpdateHitButton},
      {kUpdateButtonX, kUpdateButtonY + 5, kUpdateHitNone},
      {kUpdateButtonX + kUpdateButtonWidth - 1, kUpdateButtonY + kUpdateButtonHeight - 1,
       kUpdateHitButton},
      {kUpdateButtonX + kUpdateButtonWidth, kUpdateButtonY + 5, kUpdateHitNone},
      {kUpdatePanelWidth - 10, 10, kUpdateHitClose},
      {kUpdatePanelWidth - 10, kUpdateCloseHeight, kUpdateHitNone},
      {kUpdateLinkX + 30, kUpdateLinkY + 9, kUpdateHitLink},
      {kUpdateLinkX + 30, kUpdateLinkY + kUpdateButtonHeight, kUpdateHitNone},
      {100, 50, kUpdateHitNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(update_panel_hit(left_ + c.dx, top_ + c.dy), c.want) << c.dx << "," << c.dy;
}

TEST_F(UpdatePanelTest, TheButtonEndsTheProgramForTheUpdateOnlyWithAnOffer) {
  click_at(kUpdateButtonX + 30, kUpdateButtonY + 9);
  // Before any offer a click on the button leaves run_state unchanged.
  EXPECT_NE(g_app.run_state.load(), kRunQuitAndUpdate) << "no offer: the button does nothing";
  offer(3, 3, 301, 0);
  click_at(kUpdateButtonX + 30, kUpdateButtonY + 9);
  EXPECT_EQ(g_app.run_state.load(), kRunQuitAndUpdate);
}

TEST_F(UpdatePanelTest, TheLinkOpensTheUpdatePageAndTheCloseBoxCloses) {
  click_at(kUpdateLinkX + 30, kUpdateLinkY + 9);
  EXPECT_EQ(g_opened, "") << "no offer: the link does nothing";
  offer(3, 4, 0, 0);
  click_at(kUpdateLinkX + 30, kUpdateLinkY + 9);
  // After an offer the link opens the site's /update/ page, read back through record_url.
  EXPECT_EQ(g_opened, std::string(BREVIX_SITE_URL) + "/update/");
  click_at(kUpdatePanelWidth - 10, 10);
  EXPECT_FALSE(panel_in_stack(kPanelUpdate));
}

// Pixels of exactly this colour inside the panel's rectangle on the canvas.
int count_colour(uint32_t colour, int l, int t, int r, int b) {
  // Compares the low 24 bits over the half-open rectangle [l, r) × [t, b).
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      n += (getpixel(x, y, g_app.canvas) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST_F(UpdatePanelTest, LinkAndButtonTakeTheHotColourUnderTheMouse) {
  offer(3, 3, 301, 7);
  int bl = left_ + kUpdateButtonX, bt = top_ + kUpdateButtonY;
  // (100, 50) is inside the panel but on no hit area, so the button is drawn only in the cold
  // colour.
  move(left_ + 100, top_ + 50);
  draw_frame();
  int cold =
      count_colour(kUpdateColdColour, bl, bt, bl + kUpdateButtonWidth, bt + kUpdateButtonHeight);
  int hot =
      count_colour(kUpdateHotColour, bl, bt, bl + kUpdateButtonWidth, bt + kUpdateButtonHeight);
  EXPECT_GT(cold, 0);
  EXPECT_EQ(hot, 0);
  move(bl + 30, bt + 9);
  // The hot colour shows only after hover_step has seen the mouse over the button and a new frame
  // has been drawn.
  hover_step();
  draw_frame();
  hot = count_colour(kUpdateHotColour, bl, bt, bl + kUpdateButtonWidth, bt + kUpdateButtonHeight);
  EXPECT_GT(hot, 0);
}

TEST_F(UpdatePanelTest, TheMenuButtonBadgeShowsOnlyWithAnOffer) {
  ASSERT_NE(g_left_host.menu_badge, nullptr);
  // The badge hook exists from setup: it returns nullptr with no offer and non-null once an offer
  // is published, through the left panel and through the panel table alike.
  EXPECT_EQ(g_left_host.menu_badge(), nullptr);
  offer(3, 3, 301, 0);
  EXPECT_NE(g_left_host.menu_badge(), nullptr);
  EXPECT_NE(panel_entry(kPanelUpdate).menu_badge(), nullptr);
}

}  // namespace
