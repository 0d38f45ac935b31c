// The top bar and the tool strip at every window width the program allows:
// the rectangles the relayout places (buttons, the title, the status
// filter, the zoom label) lie inside their band and never overlap.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialogs.h"

namespace {

// Two widths per height class are covered: 800 is run with height 600 and the others with 950, so
// the smallest allowed window and several wide ones are all checked.
constexpr int kWidths[] = {800, 1024, 1366, 1800, 2560};

// The comparisons are strict, so rectangles that only share an edge do not count as overlapping:
// with a.right = 100 and b.left = 100, the test b.left < a.right is false.
bool overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const LayoutRect& r) {
  char text[128];
  // snprintf cuts the text at 127 characters, so a long name shortens the message rather than
  // overrunning the buffer.
  snprintf(text, sizeof text, "%s [%d,%d - %d,%d]", r.name, r.left, r.top, r.right, r.bottom);
  return text;
}

class LayoutFitTest : public UiTest {
 protected:
  // Every rectangle must lie within the band, with its edges allowed to touch the band's edges.
  // Each pair is compared once (i < j), and the width w is only used in the failure messages.
  void check_band(const std::vector<LayoutRect>& rects, int left, int top, int right, int bottom,
                  int w) {
    for (size_t i = 0; i < rects.size(); ++i) {
      const LayoutRect& a = rects[i];
      EXPECT_GE(a.left, left) << describe(a) << " at width " << w;
      EXPECT_LE(a.right, right) << describe(a) << " at width " << w;
      EXPECT_GE(a.top, top) << describe(a) << " at width " << w;
      EXPECT_LE(a.bottom, bottom) << describe(a) << " at width " << w;
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(overlap(a, rects[j]))
            << describe(a) << " overlaps " << describe(rects[j]) << " at width " << w;
    }
  }
  std::vector<LayoutRect> top_bar() {
    LayoutRect r[32];
    // The layout call fills at most 32 entries and returns how many it wrote. The vector takes
    // just that many.
    return std::vector<LayoutRect>(r, r + topbar_layout_rects(r, 32));
  }
  std::vector<LayoutRect> strip() {
    LayoutRect r[32];
    return std::vector<LayoutRect>(r, r + strip_layout_rects(r, 32));
  }
  void at_width(int w, int h) {
    // The window size fields are set before relayout, so any code that reads them during the
    // layout sees the new size.
    g_app.window_width = w;
    g_app.window_height = h;
    relayout(w, h);
  }
};

TEST_F(LayoutFitTest, NothingOverlapsOnTheTopBarOrTheStripAtAnyWidth) {
  // A short title and a very long one test whether the title rectangle gives way to the buttons
  // instead of running into them.
  const char* titles[] = {"案件", "二〇二六年春季调查 · 第三稿 · 证人与物证的关联整理"};
  for (const char* title : titles) {
    snprintf(mb()->title, kTitleCapacity, "%s", title);
    for (int w : kWidths) {
      at_width(w, w == 800 ? 600 : 950);
      check_band(top_bar(), kTopBarLeft, 0, w, kTopBarHeight, w);
      // The strip's band ends kStripRightInset short of the window's right edge.
      check_band(strip(), kStripLeft, kStripTop, w - kStripRightInset, kStripBottom, w);
    }
  }
}

TEST_F(LayoutFitTest, WideWindowsKeepEveryButtonNarrowOnesKeepTheEssentials) {
  for (int w : kWidths) {
    at_width(w, 950);
    std::vector<LayoutRect> rects = strip();
    auto has = [&](const std::string& name) {
      for (const LayoutRect& r : rects)
        if (name == r.name) return true;
      return false;
    };
    for (const char* name :
         {"add board", "add case", "trim", "zoom bar", "status", "show", "pin", "link", "options"})
      EXPECT_TRUE(has(name)) << name << " missing at width " << w;
    // From 1024 on nothing is left out.
    if (w >= 1024) {
      for (const char* name : {"rules", "password", "search tab", "zoom text"})
        EXPECT_TRUE(has(name)) << name << " missing at width " << w;
    }
  }
  // The full strip's own places where it fits.
  at_width(1800, 950);
  // These are fixed expected positions at width 1800, where every strip button fits.
  EXPECT_EQ(mb()->strip.buttons[kStripCustom].x, 818);
  EXPECT_EQ(mb()->strip.search_tab.x, 1800 - kSearchTabFromRight);
  EXPECT_EQ(zoom_knob_x(1.0f), kZoomBarX + kZoomBarWidth);
}

TEST_F(LayoutFitTest, AButtonLeftOutIsNeitherDrawnNorHit) {
  at_width(800, 600);
  const Button& pw = mb()->strip.buttons[kStripPasswd];
  // A left-out button keeps a width of 0; the rest of the test depends on that.
  ASSERT_EQ(pw.width, 0) << "the password button fits at 800 after all?";
  // The strip is sampled every third pixel in both directions.
  for (int x = kStripLeft; x < 800; x += 3)
    for (int y = kStripTop; y < kStripBottom; y += 3) {
      int b = strip_button_at(x, y);
      EXPECT_NE(b, kStripPasswd);
      // A result in this range names a strip button, and that button must have a positive width,
      // so no left-out button can be hit.
      if (b >= 0 && b < kStripButtonCount) {
        EXPECT_GT(mb()->strip.buttons[b].width, 0);
      }
    }
  // The zoom knob follows the packed bar.
  const Button& bar = mb()->strip.buttons[kStripZoom];
  // After packing, zoom 1.0 puts the knob at the bar's right end and zoom 4.0 puts it at the left
  // end.
  EXPECT_EQ(zoom_knob_x(1.0f), bar.x + bar.width);
  EXPECT_EQ(zoom_knob_x(4.0f), bar.x);
}

// A tooltip never covers an open menu: while one is open none is drawn.
TEST_F(LayoutFitTest, NoTooltipWhileAMenuIsOpen) {
  const Button& b = mb()->strip.buttons[kStripAddBoard];
  move(b.x + 5, b.y + 5);
  // Forty steps of 50 ms give 2000 ms of hovering, so the tooltip has time to appear.
  for (int i = 0; i < 40; ++i) {
    g_fake_now_ms += 50;
    hover_step();
  }
  draw_frame();
  std::vector<uint32_t> with_tip;
  // A 120 by 40 pixel area just below the button is captured; this is where the tooltip is drawn.
  for (int y = b.y + b.height; y < b.y + b.height + 40; ++y)
    for (int x = b.x; x < b.x + 120; ++x) with_tip.push_back(getpixel(x, y, g_app.canvas));
  open_context_menu(kHitBoard, 1200, 600, kMenuOpen);
  ASSERT_TRUE(menu_open());
  draw_frame();
  std::vector<uint32_t> with_menu;
  for (int y = b.y + b.height; y < b.y + b.height + 40; ++y)
    for (int x = b.x; x < b.x + 120; ++x) with_menu.push_back(getpixel(x, y, g_app.canvas));
  close_context_menu();
  move(1200, 700);  // off the button: its tooltip goes
  hover_step();
  draw_frame();
  std::vector<uint32_t> plain;
  for (int y = b.y + b.height; y < b.y + b.height + 40; ++y)
    for (int x = b.x; x < b.x + 120; ++x) plain.push_back(getpixel(x, y, g_app.canvas));
  // The first comparison checks that the tooltip really changed the area. Without it, the second
  // comparison would pass even if no tooltip was ever drawn.
  EXPECT_NE(with_tip, with_menu) << "no tooltip was shown to begin with";
  EXPECT_EQ(with_menu, plain) << "the tooltip shows while the menu is open";
}

}  // namespace

namespace {

// The resize grip shows in its corner at every width.
TEST_F(LayoutFitTest, TheResizeGripIsDrawnInItsCorner) {
  for (int w : kWidths) {
    int h = w == 800 ? 600 : 950;
    at_width(w, h);
    // The canvas is resized to the new size so that the frame is drawn all the way to the corner.
    resize(g_app.canvas, w, h);
    draw_frame();
    int dark = 0;
    // Counts the pixels in the kGripSize square at the bottom-right corner that have the grip
    // colour.
    for (int y = h - kGripSize; y < h; ++y)
      for (int x = w - kGripSize; x < w; ++x)
        if ((getpixel(x, y, g_app.canvas) & 0xFFFFFF) == 0x56616E) ++dark;
    EXPECT_GE(dark, 3 * 6) << "no grip at width " << w;
  }
}

}  // namespace

namespace {

double luminance(uint32_t c) {
  double v[3];
  for (int i = 0; i < 3; ++i) {
    // With i = 0 the channel comes from bits 16 to 23, then bits 8 to 15, then bits 0 to 7. Each 0
    // to 255 value is linearised; for example 0xFF gives 1.0.
    double x = ((c >> (16 - 8 * i)) & 0xFF) / 255.0;
    v[i] = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
}

double contrast(uint32_t a, uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  // The ratio runs from 1 to 21; white against black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A switched-off row shows its switch outlined at 4.5:1 or more against the
// panel, in every theme.
TEST_F(LayoutFitTest, SwitchedOffRowsAreReadable) {
  for (int theme = 0; theme < kThemeCount; ++theme) {
    g_settings.doc[kDocThemeOffset] = static_cast<uint8_t>(theme);
    relayout(kW, kH);
    // Turning off the first row's option makes its switch draw in the off state that is under
    // test.
    set_option(kOptionSingleClick, false);  // the first row's option
    box_open(kBoxOptions, 0, kBoxNoAnchor, kBoxNoAnchor);
    ASSERT_EQ(box_type(), kBoxOptions);
    // Marking the options as dirty makes draw_frame repaint the box for this theme.
    g_box.options_dirty = true;
    draw_frame();
    int y = option_row_y(0);
    // The panel colour is sampled 20 pixels left of the switch, outside it.
    uint32_t ground = getpixel(kSwitchX - 20, y + 5, g_app.canvas) & 0xFFFFFF;
    double best = 0;
    // The bounds are inclusive, and the best contrast over the whole switch area is kept, so one
    // outline pixel at 4.5 or more is enough to pass.
    for (int x = kSwitchX; x <= kSwitchX + kSwitchWidth; ++x)
      for (int yy = y; yy <= y + kSwitchHeight; ++yy)
        best = std::max(best, contrast(getpixel(x, yy, g_app.canvas) & 0xFFFFFF, ground));
    EXPECT_GE(best, 4.5) << "theme " << theme;
    box_close();
  }
}

}  // namespace
