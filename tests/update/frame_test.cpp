// The updater window's frame, drawn headless into an image: the bar's
// extent for each progress, the percentage text, and status lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "update/update.h"

namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    make_frame_images(&images_);
    frame_ = makeimage(kWindowWidth, kWindowHeight);
  }
  void TearDown() override {
    drop_frame_images(&images_);
    dropimage(frame_);
  }
  // The stored pixel, alpha included.
  uint32_t raw(int x, int y) const { return frame_->pixels[y * kWindowWidth + x]; }
  // Colour only: copies keep the destination's alpha byte.
  uint32_t at(int x, int y) const { return getpixel(x, y, frame_) | 0xff000000u; }
  // Whether any pixel of the box differs between the two images.
  static bool differ(IMAGE* a, IMAGE* b, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (getpixel(x, y, a) != getpixel(x, y, b)) return true;
    return false;
  }

  UpdateFrameImages images_{};
  IMAGE* frame_ = nullptr;
};

TEST_F(Frame, BarReachesFourPixelsPerPercent) {
  struct Case {
    int progress;
    int last_green;  // -1: no bar
  } cases[] = {{100, 429}, {99, 425}, {50, 229}, {1, 33}, {0, -1}, {250, 429}, {-5, -1}};
  for (const Case& c : cases) {
    draw_update_frame(frame_, images_, "", c.progress);
    for (int y : {120, 135, 149}) {
      if (c.last_green < 0) {
        EXPECT_EQ(at(30, y), kTrackColour) << c.progress;
        continue;
      }
      EXPECT_EQ(at(30, y), kBarColour) << c.progress << " y " << y;
      EXPECT_EQ(at(c.last_green, y), kBarColour) << c.progress << " y " << y;
      EXPECT_EQ(at(c.last_green + 1, y), c.last_green == 429 ? kBackgroundColour : kTrackColour)
          << c.progress << " y " << y;
    }
    // Thirty rows exactly: the rows just outside are background.
    EXPECT_EQ(at(60, 119), kBackgroundColour) << c.progress;
    EXPECT_EQ(at(60, 150), kBackgroundColour) << c.progress;
    EXPECT_EQ(at(29, 130), kBackgroundColour) << c.progress;
  }
}

TEST_F(Frame, FullBarCoversTheTrackExactly) {
  draw_update_frame(frame_, images_, "", 100);
  EXPECT_EQ(raw(30, 120), 0xff00a800u);
  EXPECT_EQ(raw(429, 149), 0xff00a800u);
  EXPECT_EQ(at(430, 120), 0xff151515u);  // the track ends where the bar ends
}

TEST_F(Frame, PercentageIsDrawnBesideTheTrack) {
  // The frame at 0 and at 100 differ beside the track only by the text;
  // at 0 it reads "0%": the same pixels as that text drawn on its own.
  draw_update_frame(frame_, images_, "", 0);
  IMAGE* expected = makeimage(kWindowWidth, kWindowHeight);
  drawto(expected);
  putimage(0, 0, images_.background);
  putimage(kTrackX, kTrackY, images_.track);
  drawto(nullptr);
  EXPECT_TRUE(differ(frame_, expected, 0, 0, kWindowWidth, kWindowHeight)) << "no percentage drawn";
  backmode(kBackTransparent, expected);
  pencolor(kTextColour, expected);
  usefont(kPercentFontHeight, 0, kFontFace, expected);
  textat(kPercentX, kPercentY, "0%", expected);
  EXPECT_FALSE(differ(frame_, expected, 0, 0, kWindowWidth, kWindowHeight));
  int text_pixels = 0;
  for (int y = kPercentY; y < kPercentY + 20; ++y)
    for (int x = kPercentX; x < kWindowWidth; ++x) text_pixels += at(x, y) != kBackgroundColour;
  EXPECT_GT(text_pixels, 5);
  dropimage(expected);
}

TEST_F(Frame, StatusLineBreaksDrawNothingThemselves) {
  IMAGE* plain = makeimage(kWindowWidth, kWindowHeight);
  draw_update_frame(plain, images_, "没有新版本, 当前为 3.3.300", 0);
  draw_update_frame(frame_, images_, "没有新版本, 当前为 3.3.300\n\n", 0);
  EXPECT_FALSE(differ(frame_, plain, 0, 0, kWindowWidth, kWindowHeight));
  // The text is there, in the status line's place.
  int text_pixels = 0, brightest = 0;
  for (int y = kStatusY; y < kStatusY + 24; ++y)
    for (int x = kStatusX; x < kWindowWidth; ++x) {
      uint32_t p = at(x, y);
      text_pixels += p != kBackgroundColour;
      brightest = std::max(brightest, static_cast<int>(p & 0xff));
    }
  EXPECT_GT(text_pixels, 50);
  EXPECT_EQ(brightest, 0xfc);  // glyph cores in the text colour
  // A second line goes below the first rather than over it.
  draw_update_frame(plain, images_, "更新错误，请重试。\n3.3.301", 0);
  EXPECT_TRUE(differ(plain, frame_, kStatusX, kStatusY + 24, kWindowWidth, kTrackY));
  dropimage(plain);
}

TEST_F(Frame, DrawingLeavesTheCurrentTargetAlone) {
  IMAGE* other = makeimage(10, 10);
  drawto(other);
  draw_update_frame(frame_, images_, "x", 40);
  EXPECT_EQ(currenttarget(), other);
  drawto(nullptr);
  dropimage(other);
}

}  // namespace
