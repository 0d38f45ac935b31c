#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gfx/gfx.h"
#include "gfx_test_util.h"

namespace {

// The formula channel by channel, with C's truncating division.
uint32_t reference_blend(uint32_t d, uint32_t s, int a) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
    out |= static_cast<uint32_t>(dc + ((sc - dc) * a) / 256) << shift;
  }
  return out;
}

TEST(GfxBlendPixel, PackedLanesEqualThePerChannelFormulaForEveryChannelPair) {
  // Every (d, s) pair in each lane at once, with different pairs in the
  // three lanes so that a borrow or carry between lanes shows.
  for (int a = 0; a <= 256; ++a) {
    for (uint32_t i = 0; i < 256; ++i) {
      for (uint32_t j = 0; j < 256; ++j) {
        uint32_t d = 0x5A000000u | (i << 16) | (j << 8) | (255 - i);
        uint32_t s = 0xC3000000u | (j << 16) | (i << 8) | j;
        uint32_t got = blend_pixel(d, s, static_cast<uint32_t>(a));
        if (got != reference_blend(d, s, a)) {
          FAIL() << std::hex << "d=" << d << " s=" << s << " a=" << std::dec << a << " got "
                 << std::hex << got << " want " << reference_blend(d, s, a);
        }
      }
    }
  }
}

TEST(GfxBlendPixel, RandomPixelsKeepTheDestinationAlpha) {
  std::mt19937 rng(7);
  for (int n = 0; n < 200000; ++n) {
    uint32_t d = rng(), s = rng(), a = rng() % 257;
    ASSERT_EQ(blend_pixel(d, s, a), reference_blend(d, s, static_cast<int>(a)));
    ASSERT_EQ(blend_pixel(d, s, a) >> 24, d >> 24);
  }
}

TEST(GfxBlendPixel, NegativeDifferencesRoundTowardZero) {
  // d=10, s=9, a=128: (-128)/256 is 0, not -1.
  EXPECT_EQ(blend_pixel(0x0A0A0A, 0x090909, 128), 0x0A0A0Au);
  EXPECT_EQ(blend_pixel(0x000000, 0xFFFFFF, 256), 0xFFFFFFu);
  EXPECT_EQ(blend_pixel(0xFFFFFF, 0x000000, 255), 0x010101u);
}

// A copy operation under test and the per-pixel result it should have.
struct CopyOp {
  const char* name;
  std::function<void(IMAGE* dest, const IMAGE* src, int x, int y, int sx, int sy, int w, int h)>
      run;
  std::function<uint32_t(uint32_t d, uint32_t s)> expect;
};

const uint32_t kKey = 0x00FF00;

std::vector<CopyOp> copy_ops() {
  return {
      {"putimage",
       [](IMAGE* d, const IMAGE* s, int x, int y, int sx, int sy, int w, int h) {
         // The plain copy takes the whole source; cut it with a sub-image.
         (void)sx, (void)sy, (void)w, (void)h;
         drawto(d);
         putimage(x, y, s);
         drawto(nullptr);
       },
       [](uint32_t, uint32_t s) { return s; }},
      {"transparent",
       [](IMAGE* d, const IMAGE* s, int x, int y, int sx, int sy, int w, int h) {
         putimage_transparent(d, s, x, y, kKey, sx, sy, w, h);
       },
       [](uint32_t d, uint32_t s) {
         return (s & 0xFFFFFF) == kKey ? d : (d & 0xFF000000u) | (s & 0xFFFFFF);
       }},
      {"alphablend",
       [](IMAGE* d, const IMAGE* s, int x, int y, int sx, int sy, int w, int h) {
         putimage_alphablend(d, s, x, y, 100, sx, sy, w, h);
       },
       [](uint32_t d, uint32_t s) { return reference_blend(d, s, 100); }},
      {"keyblend",
       [](IMAGE* d, const IMAGE* s, int x, int y, int sx, int sy, int w, int h) {
         putimage_keyblend(d, s, x, y, kKey, 200, sx, sy, w, h);
       },
       [](uint32_t d, uint32_t s) {
         return (s & 0xFFFFFF) == kKey ? d : reference_blend(d, s, 200);
       }},
      {"pixelalpha",
       [](IMAGE* d, const IMAGE* s, int x, int y, int sx, int sy, int w, int h) {
         putimage_pixelalpha(d, s, x, y, sx, sy, w, h);
       },
       [](uint32_t d, uint32_t s) { return reference_blend(d, s, static_cast<int>(s >> 24)); }},
  };
}

// Source pixels all different, some of them the key colour.
ImagePtr patterned_source(int w, int h) {
  ImagePtr s = make(w, h);
  for (int i = 0; i < w * h; ++i)
    s->pixels[i] = i % 5 == 2 ? (0x40000000u | kKey)
                              : ((static_cast<uint32_t>(i) * 0x9E3779B1u) | 0x01000000u);
  return s;
}

// Checks every destination pixel against a naive model: inside the clip
// box and the source rectangle it is expect(d, s), elsewhere unchanged.
void check_copy(const CopyOp& op, int x, int y, int sx, int sy, int w, int h, int src_w, int src_h,
                bool clip) {
  ImagePtr dest = make(9, 7);
  fill_raw(dest.get(), 0xFF808080u);
  for (int i = 0; i < 63; ++i) dest->pixels[i] ^= static_cast<uint32_t>(i) * 0x010203u;
  cliprect(1, 2, 8, 6, clip ? 1 : 0, dest.get());
  ImagePtr src = patterned_source(src_w, src_h);
  std::vector<uint32_t> before(dest->pixels, dest->pixels + 63);
  op.run(dest.get(), src.get(), x, y, sx, sy, w, h);
  bool whole = std::string(op.name) == "putimage";
  int rw = whole ? src_w : (w ? w : src_w - sx), rh = whole ? src_h : (h ? h : src_h - sy);
  int rsx = whole ? 0 : sx, rsy = whole ? 0 : sy;
  for (int py = 0; py < 7; ++py) {
    for (int px = 0; px < 9; ++px) {
      uint32_t d = before[py * 9 + px];
      int ox = px - 1 - x, oy = py - 2 - y;  // offset into the source rectangle
      int s_x = rsx + ox, s_y = rsy + oy;
      bool in_clip = !clip || (px >= 1 && px < 8 && py >= 2 && py < 6);
      bool in_src = ox >= 0 && oy >= 0 && ox < rw && oy < rh && s_x >= 0 && s_y >= 0 &&
                    s_x < src_w && s_y < src_h;
      uint32_t want = in_clip && in_src ? op.expect(d, raw(src.get(), s_x, s_y)) : d;
      ASSERT_EQ(raw(dest.get(), px, py), want)
          << op.name << " at " << px << "," << py << " pos " << x << "," << y << " src " << sx
          << "," << sy << " " << w << "x" << h << " clip " << clip;
    }
  }
}

TEST(GfxCopies, EveryCopyClipsToSourceAndViewport) {
  struct Case {
    int x, y, sx, sy, w, h, src_w, src_h;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 4, 3},      // inside
      {-2, -1, 0, 0, 0, 0, 4, 3},    // negative position
      {5, 2, 0, 0, 0, 0, 4, 3},      // past the right and bottom edges
      {20, 20, 0, 0, 0, 0, 4, 3},    // entirely outside
      {-3, -2, 0, 0, 0, 0, 14, 11},  // source larger than the destination
      {1, 1, 1, 1, 2, 2, 4, 3},      // sub-rectangle
      {1, 0, -1, -1, 3, 3, 4, 3},    // sub-rectangle starting before the source
      {0, 0, 2, 1, 9, 9, 4, 3},      // sub-rectangle larger than the source
  };
  for (const CopyOp& op : copy_ops())
    for (const Case& c : cases)
      for (bool clip : {true, false})
        check_copy(op, c.x, c.y, c.sx, c.sy, c.w, c.h, c.src_w, c.src_h, clip);
}

TEST(GfxCopies, KeyblendWithBlackKeyKeepsDestinationUnderBlackEvenAtFullAlpha) {
  ImagePtr dest = make(3, 1), src = make(3, 1);
  fill_raw(dest.get(), 0xFF405060u);
  src->pixels[0] = 0xFF000000u;  // black, opaque alpha byte
  src->pixels[1] = 0x00000000u;  // black, zero alpha byte
  src->pixels[2] = 0xFFFFFFFFu;
  putimage_keyblend(dest.get(), src.get(), 0, 0, 0x000000, 255);
  EXPECT_EQ(raw(dest.get(), 0, 0), 0xFF405060u);
  EXPECT_EQ(raw(dest.get(), 1, 0), 0xFF405060u);
  EXPECT_EQ(raw(dest.get(), 2, 0), reference_blend(0xFF405060u, 0xFFFFFFFFu, 255));
}

TEST(GfxCopies, PutimageOntoItselfMovesRowsLikeACopy) {
  ImagePtr im = make(6, 3);
  for (int i = 0; i < 18; ++i) im->pixels[i] = static_cast<uint32_t>(i);
  drawto(im.get());
  putimage(2, 1, im.get());
  drawto(nullptr);
  // Rows 1-2 columns 2-5 now hold the old rows 0-1 columns 0-3.
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 6; ++x)
      EXPECT_EQ(raw(im.get(), x, y), static_cast<uint32_t>((y - 1) * 6 + x - 2));
  EXPECT_EQ(raw(im.get(), 1, 1), 7u);
}

TEST(GfxCopies, StretchScalesByNearestPixelAndClips) {
  ImagePtr src = make(2, 2);
  src->pixels[0] = 1, src->pixels[1] = 2, src->pixels[2] = 3, src->pixels[3] = 4;
  ImagePtr dest = make(6, 5);
  drawto(dest.get());
  putimage(1, 1, 4, 4, src.get(), 0, 0, 2, 2);
  const uint32_t grown[5][6] = {{0, 0, 0, 0, 0, 0},
                                {0, 1, 1, 2, 2, 0},
                                {0, 1, 1, 2, 2, 0},
                                {0, 3, 3, 4, 4, 0},
                                {0, 3, 3, 4, 4, 0}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(raw(dest.get(), x, y), grown[y][x]) << x << "," << y;

  // Shrinking picks every other pixel; the viewport cuts the right column.
  ImagePtr big = make(4, 4);
  for (int i = 0; i < 16; ++i) big->pixels[i] = static_cast<uint32_t>(i + 10);
  fill_raw(dest.get(), 0);
  cliprect(0, 0, 1, 5, 1, dest.get());
  putimage(0, 0, 2, 2, big.get(), 0, 0, 4, 4);
  EXPECT_EQ(raw(dest.get(), 0, 0), 10u);
  EXPECT_EQ(raw(dest.get(), 0, 1), 18u);
  EXPECT_EQ(raw(dest.get(), 1, 0), 0u);  // clipped
  drawto(nullptr);
}

TEST(GfxBlur, UniformAreasStayUniformAndBrightnessScales) {
  for (int intensity : {0, 40, 128, 129, 255}) {
    ImagePtr im = make(6, 5);
    fill_raw(im.get(), 0xFF648CC8u);
    imagefilter_blurring(im.get(), intensity, 256);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(im->pixels[i], 0xFF648CC8u) << intensity;
    imagefilter_blurring(im.get(), intensity, 128);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(im->pixels[i], 0xFF324664u) << intensity;
    // Out-of-range brightness keeps it.
    imagefilter_blurring(im.get(), intensity, 999);
    EXPECT_EQ(im->pixels[0], 0xFF324664u);
  }
}

TEST(GfxBlur, SpreadsAPointOnlyInsideTheRectangle) {
  ImagePtr im = make(7, 7);
  fill_raw(im.get(), 0xFF000000u);
  im->pixels[3 * 7 + 3] = 0xFFFFFFFFu;
  imagefilter_blurring(im.get(), 0, 256);  // strength 0: unchanged
  EXPECT_EQ(raw(im.get(), 3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(raw(im.get(), 2, 3), 0xFF000000u);

  ImagePtr light = make(7, 7), heavy = make(7, 7);
  for (IMAGE* p : {light.get(), heavy.get()}) {
    fill_raw(p, 0xFF000000u);
    p->pixels[3 * 7 + 3] = 0xFFFFFFFFu;
  }
  imagefilter_blurring(light.get(), 64, 256, 2, 2, 3, 3);
  imagefilter_blurring(heavy.get(), 255, 256, 2, 2, 3, 3);
  // Light: the centre loses half its value, direct neighbours gain.
  EXPECT_EQ(raw(light.get(), 3, 3) & 0xFF, 128u);
  EXPECT_GT(raw(light.get(), 2, 3) & 0xFF, 0u);
  EXPECT_EQ(raw(light.get(), 2, 2) & 0xFF, 0u);  // diagonal: not a light neighbour
  // Heavy reaches the diagonals too.
  EXPECT_GT(raw(heavy.get(), 2, 2) & 0xFF, 0u);
  // Nothing outside the rectangle changes.
  for (IMAGE* p : {light.get(), heavy.get()})
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (x < 2 || x > 4 || y < 2 || y > 4) {
          EXPECT_EQ(raw(p, x, y), 0xFF000000u);
        }
}

}  // namespace
