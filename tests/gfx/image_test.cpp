/*
 * Checks the image layer with no window: making and resizing images, their starting drawing state,
 * clearing, choosing a target with drawto, copying rectangles, random numbers, and the exit on a
 * foreign image. Every test uses the GfxImageTest fixture. SetUp empties both the global target
 * and the window image, so a call given a null image has nothing to act on until the test calls
 * drawto. TearDown clears the target again so no test inherits another's target. Images are held
 * in ImagePtr so dropimage runs when a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gfx/gfx.h"
#include "gfx_test_util.h"

namespace {

// Every test starts without a window and without a chosen target.
class GfxImageTest : public ::testing::Test {
 protected:
  // Both globals are reset because calls given a null image use the current target. With both
  // null, the calls in NullImageWithoutWindowDoesNothing have no image to act on.
  void SetUp() override {
    g_gfx.target = nullptr;
    g_gfx.window_image = nullptr;
  }
  void TearDown() override { g_gfx.target = nullptr; }
};

TEST_F(GfxImageTest, MakeimageClampsSizesToOneAndStartsZeroed) {
  struct Case {
    int w, h, expect_w, expect_h;
  };
  // Each case gives the requested size and the expected one. A value below 1 becomes 1 on its own
  // axis, so -5x3 gives 1x3 and 4x0 gives 4x1, while 3x2 stays as asked.
  const Case cases[] = {{0, 0, 1, 1}, {-5, 3, 1, 3}, {4, 0, 4, 1}, {3, 2, 3, 2}, {-1, -1, 1, 1}};
  for (const Case& c : cases) {
    ImagePtr im = make(c.w, c.h);
    EXPECT_EQ(imagewidth(im.get()), c.expect_w) << c.w << "x" << c.h;
    EXPECT_EQ(imageheight(im.get()), c.expect_h) << c.w << "x" << c.h;
    // Only the expected_w * expected_h pixels exist, and every one must start at 0.
    for (int i = 0; i < c.expect_w * c.expect_h; ++i) EXPECT_EQ(im->pixels[i], 0u);
  }
  // makeimage with no arguments must also give a 1x1 image.
  ImagePtr none(makeimage());
  EXPECT_EQ(none->width, 1);
  EXPECT_EQ(none->height, 1);
}

TEST_F(GfxImageTest, NewImageHasTheDocumentedDrawingState) {
  ImagePtr im = make(5, 4);
  EXPECT_EQ(im->tag, kImageValidTag);
  EXPECT_EQ(im->line_colour, 0xA8A8A8u);
  EXPECT_EQ(im->back_colour, 0x000000u);
  EXPECT_EQ(im->back_mode, kBackOpaque);
  EXPECT_EQ(im->fill_colour, 0x000000u);
  EXPECT_EQ(im->line_style, kLineSolid);
  EXPECT_EQ(im->line_thickness, 1);
  EXPECT_EQ(im->align_h, kAlignLeft);
  EXPECT_EQ(im->align_v, kAlignTop);
  EXPECT_STREQ(im->font.lfFaceName, "SimSun");
  EXPECT_EQ(im->font.lfHeight, 16);
  // The viewport starts as the whole image with clipping on. Right and bottom equal width and
  // height, so they are exclusive edges.
  EXPECT_EQ(im->viewport.left, 0);
  EXPECT_EQ(im->viewport.top, 0);
  EXPECT_EQ(im->viewport.right, 5);
  EXPECT_EQ(im->viewport.bottom, 4);
  EXPECT_TRUE(im->viewport.clip);
}

TEST_F(GfxImageTest, ResizeToSameSizeKeepsPixelsAndResetsViewport) {
  ImagePtr im = make(4, 3);
  fill_raw(im.get(), 0xFF123456);
  // The viewport is narrowed first so the test can see resize restore it to the full image, even
  // when the size does not change.
  cliprect(1, 1, 3, 2, 1, im.get());
  resize(im.get(), 4, 3);
  // The bottom-right pixel keeps its fill, so a resize to the same size does not clear the pixels.
  EXPECT_EQ(raw(im.get(), 3, 2), 0xFF123456u);
  EXPECT_EQ(im->viewport.left, 0);
  EXPECT_EQ(im->viewport.right, 4);
  EXPECT_EQ(im->viewport.bottom, 3);
}

TEST_F(GfxImageTest, ResizeToOtherSizeZeroesPixelsAndResetsViewport) {
  ImagePtr im = make(4, 3);
  fill_raw(im.get(), 0xFF123456);
  cliprect(1, 1, 3, 2, 1, im.get());
  resize(im.get(), 6, 2);
  ASSERT_EQ(im->width, 6);
  ASSERT_EQ(im->height, 2);
  // The new 6x2 image has 12 pixels, and all of them are zero after a real change of size.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(im->pixels[i], 0u);
  EXPECT_EQ(im->viewport.right, 6);
  EXPECT_EQ(im->viewport.bottom, 2);
  EXPECT_EQ(im->viewport.left, 0);
}

TEST_F(GfxImageTest, ResizeWithNegativeSizesGivesTheSmallestImage) {
  ImagePtr im = make(4, 3);
  // -7 is clamped to 1 while the valid 5 is kept. This is the same per-axis rule as makeimage.
  resize(im.get(), -7, 5);
  EXPECT_EQ(im->width, 1);
  EXPECT_EQ(im->height, 5);
  resize(im.get(), -1, -1);
  EXPECT_EQ(im->width, 1);
  EXPECT_EQ(im->height, 1);
}

TEST_F(GfxImageTest, ClearimageFillsWithOpaqueBackground) {
  ImagePtr im = make(3, 2);
  // The colour is given with alpha 0, but clearimage writes it opaque: 0x00336699 becomes
  // 0xFF336699.
  backcolor(0x00336699, im.get());
  clearimage(im.get());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(im->pixels[i], 0xFF336699u);
}

TEST_F(GfxImageTest, DrawtoChoosesTheTargetOfNullArguments) {
  ImagePtr a = make(2, 2), b = make(3, 3);
  // After drawto, every call without an image argument acts on a, and b stays zero.
  drawto(a.get());
  EXPECT_EQ(currenttarget(), a.get());
  EXPECT_EQ(imagewidth(), 2);
  backcolor(0xFF0000);
  clearimage();
  EXPECT_EQ(raw(a.get(), 1, 1), 0xFFFF0000u);
  EXPECT_EQ(raw(b.get(), 1, 1), 0u);
  drawto(nullptr);
  EXPECT_EQ(currenttarget(), nullptr);
}

TEST_F(GfxImageTest, DroppingTheTargetFallsBackToTheWindow) {
  IMAGE* a = makeimage(2, 2);
  drawto(a);
  // Dropping the image that is the current target resets the target to null, so the target never
  // points at the freed image.
  dropimage(a);
  EXPECT_EQ(currenttarget(), nullptr);
  dropimage(nullptr);  // ignored
}

// Without a window and without a target, null-image operations do nothing.
TEST_F(GfxImageTest, NullImageWithoutWindowDoesNothing) {
  ImagePtr src = make(2, 2);
  // Each call here falls back to the current target, which SetUp left null, so each must return
  // without drawing.
  clearimage();
  fillbox(0, 0, 5, 5);
  framebox(0, 0, 5, 5);
  drawline(0, 0, 5, 5);
  drawcircle(2, 2, 2);
  setpixel(0, 0, 1);
  floodregion(0, 0, 0);
  pencolor(1);
  backcolor(1);
  cliprect(0, 0, 1, 1, 1);
  textat(0, 0, "x");
  usefont(-12, 0, "SimSun");
  putimage(0, 0, src.get());
  putimage(0, 0, 4, 4, src.get(), 0, 0, 2, 2);
  putimage_alphablend(nullptr, src.get(), 0, 0, 100);
  imagefilter_blurring(nullptr, 100, 256);
  resize(nullptr, 3, 3);
  // Queries report zero sizes and pixel 0, and loads and writes report kLoadFailed.
  EXPECT_EQ(imagewidth(), 0);
  EXPECT_EQ(imageheight(), 0);
  EXPECT_EQ(measurewidth("abc"), 0);
  EXPECT_EQ(measureheight("abc"), 0);
  EXPECT_EQ(getpixel(0, 0), 0u);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(getimage_bytes(nullptr, bytes, 4), kLoadFailed);
  EXPECT_EQ(writepng(nullptr, "/tmp/never.png"), kLoadFailed);
}

TEST_F(GfxImageTest, GetimageCopiesARectangleOfTheTargetWithOutsideZero) {
  ImagePtr screen = make(4, 3);
  // Pixel i holds i+1 with opaque alpha, so each copied value names where it came from: source
  // (x,y) holds y*4+x+1.
  for (int i = 0; i < 12; ++i) screen->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  drawto(screen.get());
  ImagePtr copy = make(1, 1);
  // The 3x3 rectangle at (2,1) makes copy 3x3. Its first row reads (2,1)=7 and (3,1)=8, then 0 for
  // x=4, which lies past width 4. The last row is y=3, past height 3, and reads all 0.
  getimage(copy.get(), 2, 1, 3, 3);
  ASSERT_EQ(copy->width, 3);
  ASSERT_EQ(copy->height, 3);
  const uint32_t expect[9] = {0xFF000007, 0xFF000008, 0, 0xFF00000B, 0xFF00000C, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(copy->pixels[i], expect[i]) << i;
  // Negative corner: the missing part is zero, the rest lines up.
  getimage(copy.get(), -1, -1, 2, 2);
  EXPECT_EQ(copy->pixels[0], 0u);
  EXPECT_EQ(copy->pixels[3], 0xFF000001u);
}

TEST_F(GfxImageTest, RandomNumbersStayInRangeAndCoverIt) {
  std::set<int> seen;
  // 2000 draws make it all but certain that each of the ten values 0..9 appears at least once.
  for (int i = 0; i < 2000; ++i) {
    int v = randomint(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    seen.insert(v);
    double u = randomunit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  EXPECT_EQ(seen.size(), 10u);
  // A bound of 0, a negative bound and a bound of 1 all give 0.
  EXPECT_EQ(randomint(0), 0);
  EXPECT_EQ(randomint(-4), 0);
  EXPECT_EQ(randomint(1), 0);
}

TEST_F(GfxImageTest, AForeignImageEndsTheProcessWithMinusEleven) {
  // A zero-initialised IMAGE lacks kImageValidTag, so these calls end the process. EXPECT_EXIT
  // runs each call in a child process. It expects exit status 245, the low byte of -11, and a
  // message naming the method.
  IMAGE fake{};
  ImagePtr src = make(2, 2);
  EXPECT_EXIT(putimage_alphablend(&fake, src.get(), 0, 0, 10), ::testing::ExitedWithCode(245),
              "IMAGE::putimage_alphablend");
  EXPECT_EXIT(resize(&fake, 3, 3), ::testing::ExitedWithCode(245), "IMAGE::resize");
}

}  // namespace
