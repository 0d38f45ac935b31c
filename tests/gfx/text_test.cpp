/*
 * Tests text drawing and measuring on white pages made by page. page sets black ink and a
 * transparent background, so any non-white pixel is ink or a background the test switched on. The
 * tests compare what textat draws with measurewidth and measureheight. They cover fixed cell
 * widths, alignment, font heights, underline, strike-out, bold and unknown faces, and they feed in
 * broken double-byte input and absurd sizes. changed returns an Extent with exclusive right and
 * bottom edges, and same_pixels compares whole images.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/gfx.h"
#include "gfx_test_util.h"

namespace {

// Opaque white, the colour page fills every pixel with.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Fills the page before setting ink and mode, so every test built on it knows that unchanged
// pixels equal kWhite.
ImagePtr page(int w, int h) {
  ImagePtr im = make(w, h);
  fill_raw(im.get(), kWhite);
  pencolor(0x000000, im.get());
  backmode(kBackTransparent, im.get());
  return im;
}

// Columns and rows that differ from white: the drawn extent.
struct Extent {
  // The start values lie far outside any image, so the first changed pixel sets all four edges. If
  // nothing changed, left stays 1<<30 and right stays -1.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right/bottom exclusive
  int count = 0;
};

// Scans every pixel. except defaults to white, the colour that page fills with.
Extent changed(const IMAGE* im, uint32_t except = kWhite) {
  Extent e;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x)
      if (raw(im, x, y) != except) {
        e.left = std::min(e.left, x), e.right = std::max(e.right, x + 1);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y + 1);
        ++e.count;
      }
  return e;
}

// The size check comes first so memcmp never runs on images of different sizes.
bool same_pixels(const IMAGE* a, const IMAGE* b) {
  return a->width == b->width && a->height == b->height &&
         memcmp(a->pixels, b->pixels, sizeof(uint32_t) * a->width * a->height) == 0;
}

TEST(GfxText, ForcedWidthGivesFixedCellsForSingleAndDoubleByteCharacters) {
  struct Case {
    const char* text;
    int width;
  };
  // With width 7, every face gives 7 per single-byte character and 14 per double-byte one. So
  // "abc" is 3*7=21, "中文" is 2*14=28, "a中b" is 7+14+7=28, and the empty string is 0.
  const Case cases[] = {{"abc", 21},  {"iiii", 28}, {"WWW", 21}, {"中文", 28},
                        {"a中b", 28}, {"，。", 28}, {"", 0}};
  for (const char* face : {"宋体", "微软雅黑", "Consolas", "Tahoma"}) {
    ImagePtr im = page(10, 10);
    usefont(-14, 7, face, im.get());
    for (const Case& c : cases)
      EXPECT_EQ(measurewidth(c.text, im.get()), c.width) << face << " " << c.text;
  }
}

TEST(GfxText, DrawingAStringEqualsDrawingItsPiecesAtMeasuredOffsets) {
  const char* text = "Ab中文,xy测试Q";
  // Width 0 uses the face's own advances, and 7 forces fixed cells. The piecewise drawing must
  // match in both cases.
  for (int width : {0, 7}) {
    ImagePtr whole = page(220, 30), pieces = page(220, 30);
    for (IMAGE* im : {whole.get(), pieces.get()}) usefont(-16, width, "宋体", im);
    textat(3, 4, text, whole.get());
    int x = 3;
    for (int i = 0; text[i];) {
      // A byte of 0x81 or more starts a two-byte character, so each piece is a whole character and
      // never half of one.
      int len = (static_cast<unsigned char>(text[i]) >= 0x81) ? 2 : 1;
      textatn(x, 4, text + i, len, pieces.get());
      // Each piece starts at the measured width of the piece before it, which is where the whole
      // string would place it.
      x += measurewidthn(text + i, len, pieces.get());
      i += len;
    }
    // The summed piece widths must equal the width of the whole string, and the pixels must match
    // exactly.
    EXPECT_EQ(x - 3, measurewidth(text, whole.get()));
    EXPECT_TRUE(same_pixels(whole.get(), pieces.get())) << "width " << width;
  }
}

TEST(GfxText, OpaqueBackgroundCoversExactlyTheMeasuredCell) {
  // The list includes a face name that no font has, and the cell rule must hold for it too.
  for (const char* face : {"宋体", "微软雅黑", "黑体", "Consolas", "Tahoma", "NoSuchFace"}) {
    ImagePtr im = page(300, 60);
    usefont(-18, 0, face, im.get());
    backmode(kBackOpaque, im.get());
    textbackcolor(0x00FF00, im.get());
    pencolor(0xFF0000, im.get());
    const char* text = "Mixed 中文 text!";
    textat(5, 7, text, im.get());
    int w = measurewidth(text, im.get()), h = measureheight(text, im.get());
    Extent bg;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 300; ++x)
        if (raw(im.get(), x, y) == 0xFF00FF00u) {
          bg.left = std::min(bg.left, x), bg.right = std::max(bg.right, x + 1);
          bg.top = std::min(bg.top, y), bg.bottom = std::max(bg.bottom, y + 1);
        }
    // The green box must span exactly (5,7) to (5+w,7+h), with exclusive right and bottom.
    EXPECT_EQ(bg.left, 5) << face;
    EXPECT_EQ(bg.top, 7) << face;
    EXPECT_EQ(bg.right, 5 + w) << face;
    EXPECT_EQ(bg.bottom, 7 + h) << face;
    // Glyphs lie in the cell (a pixel of slack for antialiased edges).
    Extent ink = changed(im.get());
    // Ink may reach one pixel past the cell on either side.
    EXPECT_GE(ink.left, 5 - 1) << face;
    EXPECT_LE(ink.right, 5 + w + 1) << face;
  }
}

TEST(GfxText, InkIsTheLineColourBlendedOverTheBackground) {
  ImagePtr im = page(200, 50);
  // At size 32 the strokes are wide enough to give many fully inked pixels.
  usefont(-32, 0, "黑体", im.get());
  pencolor(0xFF0000, im.get());
  textat(2, 2, "中H", im.get());
  int full = 0, partial = 0;
  for (int i = 0; i < 200 * 50; ++i) {
    uint32_t p = im->pixels[i];
    if (p == kWhite) continue;
    // Between white and red: red stays full, green and blue fall together.
    ASSERT_EQ((p >> 16) & 0xFF, 0xFFu) << std::hex << p;
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF) << std::hex << p;
    if (p == 0xFFFF0000u)
      ++full;
    else
      ++partial;
  }
  // More than 50 pure red pixels and at least one mixed pixel show both solid strokes and
  // antialiased edges.
  EXPECT_GT(full, 50);
  EXPECT_GT(partial, 0);  // antialiased edges
}

TEST(GfxText, TransparentModeLeavesTheBackgroundAlone) {
  ImagePtr im = page(100, 30);
  usefont(-16, 0, "宋体", im.get());
  textbackcolor(0x00FF00, im.get());
  // Only spaces and a dot are drawn. In transparent mode the green set by textbackcolor must
  // appear nowhere.
  textat(0, 0, "  .  ", im.get());
  for (int i = 0; i < 100 * 30; ++i) ASSERT_NE(im->pixels[i], 0xFF00FF00u);
}

TEST(GfxText, AlignmentMovesTheCellAroundTheAnchor) {
  struct Case {
    int h, v;
    int dx_in_widths2, dy_in_heights2;  // offset of the cell from the anchor, halves
  };
  // Offsets are in half widths and half heights. Centre moves the cell left by w/2 and right moves
  // it left by w. Middle moves it up by h/2 and bottom moves it up by h.
  const Case cases[] = {{kAlignLeft, kAlignTop, 0, 0},     {kAlignCentre, kAlignTop, -1, 0},
                        {kAlignRight, kAlignTop, -2, 0},   {kAlignLeft, kAlignBottom, 0, -2},
                        {kAlignLeft, kAlignMiddle, 0, -1}, {kAlignRight, kAlignBottom, -2, -2}};
  for (const Case& c : cases) {
    ImagePtr im = page(200, 80);
    usefont(-20, 10, "宋体", im.get());
    backmode(kBackOpaque, im.get());
    textbackcolor(0x0000FF, im.get());
    textalign(c.h, c.v, im.get());
    // Width 10 gives 10 for each single-byte character and 20 for each double-byte one: a, b and 中
    // make 10+10+20=40.
    textat(100, 40, "ab中", im.get());  // 40 wide
    int w = measurewidth("ab中", im.get()), h = measureheight("ab中", im.get());
    ASSERT_EQ(w, 40);
    Extent e = changed(im.get());
    // The opaque blue background makes the changed extent equal the cell, so its left and top show
    // where the alignment placed it.
    EXPECT_EQ(e.left, 100 + c.dx_in_widths2 * w / 2) << c.h << "," << c.v;
    EXPECT_EQ(e.top, 40 + c.dy_in_heights2 * h / 2) << c.h << "," << c.v;
    EXPECT_EQ(e.right - e.left, w);
  }
}

// In LOGFONT terms a positive height is a cell height and a negative one a character height. A
// face whose cell is taller than its characters therefore measures more for the negative value:
// 微软雅黑 at -16 gives 21, while at 30 it gives 30.
TEST(GfxText, HeightFollowsTheLogfontRules) {
  struct Case {
    const char* face;
    int height, expect;
  };
  const Case cases[] = {
      {"宋体", -16, 16}, {"宋体", 16, 16},      {"SimSun", -12, 12},  {"黑体", -20, 20},
      {"宋体", 25, 25},  {"微软雅黑", -16, 21}, {"微软雅黑", 30, 30}, {"Consolas", 19, 19},
  };
  for (const Case& c : cases) {
    ImagePtr im = page(4, 4);
    usefont(c.height, 0, c.face, im.get());
    EXPECT_EQ(measureheight("x", im.get()), c.expect) << c.face << " " << c.height;
  }
}

TEST(GfxText, UnderlineAndStrikeOutSpanTheWholeText) {
  ImagePtr plain = page(120, 30), lines = page(120, 30);
  // Width 8 makes "ab cd" 5*8=40 wide, which is the span 10..50 that the row loops check.
  usefontex(-16, 8, "宋体", 0, 0, kFontWeightNormal, false, false, false, plain.get());
  usefontex(-16, 8, "宋体", 0, 0, kFontWeightNormal, false, true, true, lines.get());
  textat(10, 5, "ab cd", plain.get());
  textat(10, 5, "ab cd", lines.get());
  // Rows that are fully inked across the text in `lines` only.
  int full_rows = 0;
  for (int y = 0; y < 30; ++y) {
    bool full = true;
    // A row counts when every pixel from x=10 to x=49 is black in lines but not in plain. Two such
    // rows are expected, one for the underline and one for the strike-out.
    for (int x = 10; x < 10 + 40; ++x) full = full && raw(lines.get(), x, y) == 0xFF000000u;
    bool plain_full = true;
    for (int x = 10; x < 10 + 40; ++x)
      plain_full = plain_full && raw(plain.get(), x, y) == 0xFF000000u;
    if (full && !plain_full) ++full_rows;
  }
  EXPECT_EQ(full_rows, 2);
  // The lines stay within the text: left is 10 and the exclusive right is 50.
  EXPECT_EQ(changed(lines.get()).left, 10);
  EXPECT_EQ(changed(lines.get()).right, 50);
}

TEST(GfxText, BoldAddsInkButKeepsAdvances) {
  ImagePtr normal = page(200, 40), bold = page(200, 40);
  usefontex(-20, 0, "宋体", 0, 0, kFontWeightNormal, false, false, false, normal.get());
  usefontex(-20, 0, "宋体", 0, 0, kFontWeightBold, false, false, false, bold.get());
  // Bold must not change the advances, so both fonts measure the same string the same.
  EXPECT_EQ(measurewidth("中文abc", normal.get()), measurewidth("中文abc", bold.get()));
  textat(2, 2, "中文abc", normal.get());
  textat(2, 2, "中文abc", bold.get());
  // Bold must add more than 10% to the count of changed pixels.
  EXPECT_GT(changed(bold.get()).count, changed(normal.get()).count * 11 / 10);
}

TEST(GfxText, UnknownFacesStillDrawChineseAndTheFontReadsBack) {
  ImagePtr im = page(100, 30);
  // A face no font supplies must still draw the Chinese characters, over 20 pixels of them.
  // currentfont must return the name and height exactly as given.
  usefont(-16, 0, "楷体_GB2312", im.get());
  textat(0, 0, "中文", im.get());
  EXPECT_GT(changed(im.get()).count, 20);
  LOGFONTA lf;
  currentfont(&lf, im.get());
  EXPECT_STREQ(lf.lfFaceName, "楷体_GB2312");
  EXPECT_EQ(lf.lfHeight, -16);
  // usefontrecord selects exactly the record.
  lf.lfWidth = 9;
  usefontrecord(&lf, im.get());
  EXPECT_EQ(measurewidth("ab", im.get()), 18);
}

TEST(GfxText, BrokenAndOversizedInputIsDrawnWithoutHarm) {
  ImagePtr im = page(50, 20);
  usefont(-12, 6, "宋体", im.get());
  // A lone lead byte at the end, and a lead byte before an invalid trail.
  const char broken[] = {'a', static_cast<char>(0xD6), 0};
  EXPECT_EQ(measurewidth(broken, im.get()), 12);
  const char bad_trail[] = {static_cast<char>(0x81), 0x20, 0};
  EXPECT_EQ(measurewidth(bad_trail, im.get()), 12);
  textat(0, 0, broken, im.get());
  // Coordinates near the int limits must draw without a crash.
  textat(-1000000000, 1000000000, "far away", im.get());
  std::string long_text(65536, 'W');
  // The 65536-character string must measure 65536*6=393216 and then draw partly off the left edge.
  EXPECT_EQ(measurewidth(long_text.c_str(), im.get()), 65536 * 6);
  textat(-5, 0, long_text.c_str(), im.get());
  // Absurd sizes are capped, not rendered at that size.
  usefont(-100000, 100000, "宋体", im.get());
  textat(0, 0, "中", im.get());
  EXPECT_GT(measureheight("x", im.get()), 0);
}

TEST(GfxText, ManyFontSizesReuseSlotsWithoutMixingGlyphs) {
  ImagePtr im = page(80, 40);
  usefont(-20, 0, "宋体", im.get());
  textat(0, 0, "中a", im.get());
  std::vector<uint32_t> first(im->pixels, im->pixels + 80 * 40);
  int width = measurewidth("中a", im.get());
  // More distinct fonts than the font table holds.
  for (int h = 5; h < 400; ++h) {
    // Heights 5 to 399 make 395 distinct fonts, more than the table holds, so slots must be
    // reused.
    usefont(-h, 0, "宋体", im.get());
    measurewidth("中a", im.get());
  }
  fill_raw(im.get(), kWhite);
  usefont(-20, 0, "宋体", im.get());
  textat(0, 0, "中a", im.get());
  EXPECT_EQ(measurewidth("中a", im.get()), width);
  // Redrawing at -20 on a refilled page must give the same width and pixels as the first draw, so
  // a reused slot never serves glyphs of another size.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), im->pixels));
}

}  // namespace
