/*
 * Tests for the drawing primitives: filled and outlined boxes, viewport clipping, background
 * recolouring, styled lines, circles, single pixels, flood fill and fill patterns. Each test
 * paints a small image white with paper(), draws on it, then compares pixels one by one or gathers
 * the points equal to kInk with inked() and compares sets. Pen, fill, line style, background mode
 * and viewport are all set per image through the calls, so a test sets them after paper() and
 * later draws use them. A viewport set by cliprect shifts drawing coordinates to its corner and,
 * when its clip flag is 1, also bounds the drawing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>

#include "gfx/gfx.h"
#include "gfx_test_util.h"

namespace {

// The pen colour is given as 0x0000FF but read back with an 0xFF alpha byte, so inked() counts
// only pixels drawn in exactly this colour.
constexpr uint32_t kInk = 0xFF0000FFu;  // drawn pixels are opaque
constexpr uint32_t kPaper = 0xFFFFFFFFu;

// Pen and fill both take the ink colour, so lines, outlines and fills all show up in inked().
ImagePtr paper(int w, int h) {
  ImagePtr im = make(w, h);
  fill_raw(im.get(), kPaper);
  pencolor(0x0000FF, im.get());
  fillcolor(0x0000FF, im.get());
  return im;
}

using Points = std::set<std::pair<int, int>>;

// A set ordered by (x, y), so comparisons ignore drawing order and pixels drawn twice.
Points inked(const IMAGE* im) {
  Points p;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x)
      if (raw(im, x, y) == kInk) p.insert({x, y});
  return p;
}

// Used only in failure messages, printing points as (x,y) in set order.
std::string show(const Points& p) {
  std::string s;
  for (auto [x, y] : p)
    s.append("(").append(std::to_string(x)).append(",").append(std::to_string(y)).append(")");
  return s;
}

// Right and bottom are exclusive: (0,0,10,10) fills columns and rows 0 to 9, and column and row 10
// stay white.
TEST(GfxFillbox, FillsRightAndBottomExclusive) {
  ImagePtr im = paper(12, 12);
  fillbox(0, 0, 10, 10, im.get());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(raw(im.get(), x, y), x < 10 && y < 10 ? kInk : kPaper) << x << "," << y;
}

// With clip 1 the huge box is cut to the viewport 2..7 by 3..6. With clip 0, -100..100 shifted by
// the origin (2,3) still covers the whole 10x9 image.
TEST(GfxFillbox, ClipsAtTheViewportOrOnlyAtTheImage) {
  struct Case {
    int clip;
    int x0, y0, x1, y1;  // expected absolute filled box
  };
  for (Case c : {Case{1, 2, 3, 8, 7}, Case{0, 0, 0, 10, 9}}) {
    ImagePtr im = paper(10, 9);
    cliprect(2, 3, 8, 7, c.clip, im.get());
    fillbox(-100, -100, 100, 100, im.get());
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 10; ++x) {
        bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        ASSERT_EQ(raw(im.get(), x, y), in ? kInk : kPaper) << x << "," << y << " clip " << c.clip;
      }
  }
}

// With the viewport corner at (3,2), the relative pixel (0,0) lands at absolute (3,2). The
// INT_MIN..INT_MAX box must survive the origin shift and fill the 5x6 viewport, 30 pixels.
TEST(GfxFillbox, CoordinatesAreRelativeToTheViewport) {
  ImagePtr im = paper(8, 8);
  cliprect(3, 2, 8, 8, 1, im.get());
  fillbox(0, 0, 1, 1, im.get());
  EXPECT_EQ(inked(im.get()), (Points{{3, 2}}));
  fillbox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, im.get());  // no overflow, all of the viewport
  EXPECT_EQ(inked(im.get()).size(), 5u * 6u);
}

// Negative left and top are raised to 0, and right and bottom are lowered to the image size 10x8.
TEST(GfxCliprect, LimitsRightBottomAndRaisesNegativeLeftTop) {
  ImagePtr im = paper(10, 8);
  cliprect(-4, -2, 50, 60, 1, im.get());
  EXPECT_EQ(im->viewport.left, 0);
  EXPECT_EQ(im->viewport.top, 0);
  EXPECT_EQ(im->viewport.right, 10);
  EXPECT_EQ(im->viewport.bottom, 8);
  // Right 2 is below left 6, so right becomes 6 and bottom becomes 5, giving an empty box; clip 0
  // reads back false.
  cliprect(6, 5, 2, 1, 0, im.get());  // inverted: empty, never negative
  EXPECT_EQ(im->viewport.right, 6);
  EXPECT_EQ(im->viewport.bottom, 5);
  EXPECT_FALSE(im->viewport.clip);
}

TEST(GfxBackcolor, OnAClearedImageRepaintsEverything) {
  ImagePtr im = make(5, 4);
  backcolor(0x102030, im.get());
  // After clearing, every pixel holds the old background, so a later backcolor call recolours all
  // 20 of them.
  clearimage(im.get());
  backcolor(0x405060, im.get());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(im->pixels[i], 0xFF405060u);
}

// Only pixels equal to the old background change; the 2x2 box filled at (1,1)-(3,3) keeps
// 0xFFAABBCC.
TEST(GfxBackcolor, OnADrawnImageRepaintsOnlyOldBackgroundPixels) {
  ImagePtr im = make(5, 4);
  backcolor(0x102030, im.get());
  clearimage(im.get());
  fillcolor(0xAABBCC, im.get());
  fillbox(1, 1, 3, 3, im.get());
  backcolor(0x405060, im.get());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      bool drawn = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(raw(im.get(), x, y), drawn ? 0xFFAABBCCu : 0xFF405060u) << x << "," << y;
    }
}

TEST(GfxDrawline, EndPointIsNotDrawn) {
  struct Case {
    int x1, y1, x2, y2;
    Points expect;
  };
  // Each case lists every pixel drawn; the second end point never appears. In 0,0 to 4,2 the y
  // values 0.5 at x=1 and 1.5 at x=3 become 1 and 2.
  const Case cases[] = {
      {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {5, 1, 1, 1, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
      {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
      {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},  // halves round away from the start
      {3, 3, 3, 3, {}},                                // zero length: nothing
  };
  for (const Case& c : cases) {
    ImagePtr im = paper(8, 8);
    drawline(c.x1, c.y1, c.x2, c.y2, im.get());
    EXPECT_EQ(inked(im.get()), c.expect)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " got " << show(inked(im.get()));
  }
}

TEST(GfxDrawline, DashedTwoPixelLineRepeatsSixOnTwoOff) {
  ImagePtr im = paper(40, 8);
  // Dashed with width 2: the pattern repeats every 8 pixels, 6 on and 2 off, so 32 pixels make
  // four whole periods.
  linestyle(kLineDashed, 0, 2, im.get());
  drawline(0, 4, 32, 4, im.get());
  for (int x = 0; x < 40; ++x) {
    // x stops at 31 because the end point 32 is excluded.
    bool on = x < 32 && x % 8 < 6;
    // A 2-pixel pen across the line: rows 3 and 4.
    EXPECT_EQ(raw(im.get(), x, 3), on ? kInk : kPaper) << x;
    EXPECT_EQ(raw(im.get(), x, 4), on ? kInk : kPaper) << x;
    EXPECT_EQ(raw(im.get(), x, 5), kPaper) << x;
  }
  // Back to a solid one-pixel line.
  linestyle(kLineSolid, 0, 1, im.get());
  fill_raw(im.get(), kPaper);
  drawline(0, 1, 10, 1, im.get());
  // Ten pixels, columns 0 to 9, since the end point at 10 is excluded.
  EXPECT_EQ(inked(im.get()).size(), 10u);
}

TEST(GfxDrawline, ClipsAtTheViewportWithoutWalkingHugeLines) {
  ImagePtr im = paper(10, 10);
  cliprect(2, 2, 8, 8, 1, im.get());
  // End points two billion pixels apart; exactly the six pixels inside the viewport, columns 2 to
  // 7 of row 3, must be inked.
  drawline(-1000000000, 1, 1000000000, 1, im.get());  // row 3 absolute
  Points row;
  for (int x = 2; x < 8; ++x) row.insert({x, 3});
  EXPECT_EQ(inked(im.get()), row);
  fill_raw(im.get(), kPaper);
  drawline(INT_MIN, INT_MIN, INT_MAX, INT_MAX, im.get());  // diagonal through the corner
  for (auto [x, y] : inked(im.get())) {
    EXPECT_GE(x, 2);
    EXPECT_LT(x, 8);
    EXPECT_GE(y, 2);
    EXPECT_LT(y, 8);
  }
  // A thick pen clips its stamps too.
  fill_raw(im.get(), kPaper);
  // From here every line is stamped with a 4-pixel pen.
  linestyle(kLineSolid, 0, 4, im.get());
  drawline(-3, -3, -3, 20, im.get());  // absolute column -1: the pen covers -3..0
  EXPECT_TRUE(inked(im.get()).empty());
  drawline(0, 0, 0, 2, im.get());  // absolute column 2: the pen covers 0..3, 2..3 inside
  EXPECT_EQ(inked(im.get()), (Points{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
}

TEST(GfxFramebox, OutlinesTheRectangleWithRightAndBottomExcluded) {
  ImagePtr im = paper(8, 7);
  fill_raw(im.get(), kPaper);
  // Outline of columns 1 and 5 and rows 1 and 4: right 6 and bottom 5 are excluded, as in fillbox.
  framebox(1, 1, 6, 5, im.get());
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      bool edge = (x == 1 || x == 5) && y >= 1 && y <= 4;
      edge = edge || ((y == 1 || y == 4) && x >= 1 && x <= 5);
      EXPECT_EQ(raw(im.get(), x, y), edge ? kInk : kPaper) << x << "," << y;
    }
}

TEST(GfxDrawcircle, OutlineIsSymmetricThinAndOnTheRadius) {
  ImagePtr im = paper(31, 31);
  drawcircle(15, 15, 10, im.get());
  Points p = inked(im.get());
  ASSERT_FALSE(p.empty());
  for (auto [x, y] : p) {
    int dx = x - 15, dy = y - 15;
    // Mirror images across the vertical and horizontal axes and across the diagonal, where x and y
    // offsets swap, must all be drawn.
    EXPECT_TRUE(p.count({15 - dx, y}) && p.count({x, 15 - dy}) && p.count({15 + dy, 15 + dx}))
        << x << "," << y;
    int d2 = dx * dx + dy * dy;
    // Squared distance between 81 and 121 keeps each pixel within 9 to 11 of the centre.
    EXPECT_GE(d2, 9 * 9);
    EXPECT_LE(d2, 11 * 11);
  }
  EXPECT_TRUE(p.count({25, 15}) && p.count({15, 5}));
  EXPECT_EQ(raw(im.get(), 15, 15), kPaper);
  // Each pixel of the outline touches two others (a closed thin curve).
  for (auto [x, y] : p) {
    int n = 0;
    for (int ddy = -1; ddy <= 1; ++ddy)
      for (int ddx = -1; ddx <= 1; ++ddx) n += (ddx || ddy) && p.count({x + ddx, y + ddy});
    EXPECT_GE(n, 2) << x << "," << y;
  }
}

TEST(GfxDrawcircle, ZeroRadiusDrawsNothingAndHugeCirclesClip) {
  ImagePtr im = paper(10, 10);
  drawcircle(5, 5, 0, im.get());
  drawcircle(5, 5, -3, im.get());
  EXPECT_TRUE(inked(im.get()).empty());
  // Centre far away: the visible arc is a vertical line at x = 9.
  drawcircle(9 - 1000000000, 5, 1000000000, im.get());
  Points p = inked(im.get());
  EXPECT_TRUE(p.count({9, 5}));
  for (auto [x, y] : p) EXPECT_GE(x, 8);
}

TEST(GfxSetpixel, IgnoresPointsOutsideTheViewport) {
  ImagePtr im = paper(6, 6);
  // Viewport corner (1,1): (0,0) lands at (1,1) and (2,2) at (3,3); (-1,0) falls left of it and
  // (3,0) lands at absolute 4, past the exclusive right edge.
  cliprect(1, 1, 4, 4, 1, im.get());
  setpixel(0, 0, 0x0000FF, im.get());
  setpixel(-1, 0, 0x0000FF, im.get());
  setpixel(3, 0, 0x0000FF, im.get());
  setpixel(2, 2, 0x0000FF, im.get());
  EXPECT_EQ(inked(im.get()), (Points{{1, 1}, {3, 3}}));
  // getpixel also reads relative to the viewport and gives the colour without its alpha byte; a
  // point outside gives 0.
  EXPECT_EQ(getpixel(0, 0, im.get()), 0x0000FFu);
  EXPECT_EQ(getpixel(100, 100, im.get()), 0u);
}

TEST(GfxFloodregion, FillsUpToTheBorderColour) {
  ImagePtr im = paper(9, 9);
  pencolor(0xFF0000, im.get());
  framebox(1, 1, 7, 7, im.get());
  fillcolor(0x00FF00, im.get());
  // The border is named without alpha yet matches the 0xFFFF0000 frame pixels, so the green fill
  // stops inside the frame.
  floodregion(3, 3, 0xFF0000, im.get());
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      bool border = (x == 1 || x == 6) && y >= 1 && y <= 6;
      border = border || ((y == 1 || y == 6) && x >= 1 && x <= 6);
      bool inner = x > 1 && x < 6 && y > 1 && y < 6;
      uint32_t want = border ? 0xFFFF0000u : inner ? 0xFF00FF00u : kPaper;
      ASSERT_EQ(raw(im.get(), x, y), want) << x << "," << y;
    }
  // Starting on the border does nothing; filling with the colour already
  // there ends.
  floodregion(1, 1, 0xFF0000, im.get());
  fillcolor(0xFFFFFF, im.get());
  // Starting outside the frame in white with a white fill leaves the outer region unchanged.
  floodregion(0, 0, 0xFF0000, im.get());
  EXPECT_EQ(raw(im.get(), 8, 8), kPaper);
  EXPECT_EQ(raw(im.get(), 3, 3), 0xFF00FF00u);
}

TEST(GfxFloodregion, StaysInsideTheViewport) {
  ImagePtr im = paper(8, 8);
  cliprect(2, 2, 5, 5, 1, im.get());
  // (0,0) is the viewport corner, absolute (2,2); the fill covers the 3x3 viewport, 9 pixels, in
  // the ink fill colour set by paper().
  floodregion(0, 0, 0x123456, im.get());
  Points p = inked(im.get());
  EXPECT_EQ(p.size(), 9u);
  for (auto [x, y] : p) EXPECT_TRUE(x >= 2 && x < 5 && y >= 2 && y < 5);
}

TEST(GfxFillpattern, HatchesLeaveGapsAndSolidIsTheDefault) {
  ImagePtr im = paper(8, 8);
  // In transparent mode the gaps between hatch lines keep the paper colour.
  backmode(kBackTransparent, im.get());
  fillpattern(2, 0x0000FF, im.get());  // horizontal hatch
  fillbox(0, 0, 8, 8, im.get());
  // The hatch inks 8 of the 64 pixels; pattern 1 then covers all of them.
  EXPECT_EQ(inked(im.get()).size(), 8u);
  fillpattern(1, 0x0000FF, im.get());
  fillbox(0, 0, 8, 8, im.get());
  EXPECT_EQ(inked(im.get()).size(), 64u);
}

}  // namespace
